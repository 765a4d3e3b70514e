#include "LatticePictures.h"

#include <algorithm>
#include <system_error>

#include "OutputTarget.h"
#include "files/AtomicFileWrite.h"

namespace quorlith::batch {
namespace {

constexpr const char* kFramePrefix = "frame-";
constexpr const char* kFrameSuffix = ".png";
constexpr int kMinFrameDigits = 6;

bool isFrameName(const std::string& name) {
    const std::string prefix = kFramePrefix;
    const std::string suffix = kFrameSuffix;
    return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix);
}

}  // namespace

PngBytes PictureWriter::png(const LatticeModel& model, bool fast) {
    snapshot_.captureFrom(model);
    return png(snapshot_, fast);
}

PngBytes PictureWriter::png(const LatticeSnapshot& snapshot, bool fast) {
    composeCells(snapshot, cells_);
    drawLatticeImage(cells_, scale_, image_);
    return encodePng(image_, fast);
}

FrameSequence::FrameSequence(std::filesystem::path folder, long long every, long long sweeps,
                             int scale)
    : folder_(std::move(folder)),
      every_(std::max(1LL, every)),
      sweeps_(std::max(0LL, sweeps)),
      digits_(std::max(kMinFrameDigits,
                       static_cast<int>(std::to_string(sweeps_ / every_).size()))),
      pictures_(scale) {}

FrameSequence::~FrameSequence() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string FrameSequence::prepare() const {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(folder_, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        std::filesystem::create_directories(folder_, ec);
        return ec ? "cannot make the folder " + folder_.string() + ": " + ec.message() : "";
    }
    if (ec) {
        return "cannot use the folder " + folder_.string() + ": " + ec.message();
    }
    if (!std::filesystem::is_directory(status)) {
        return folder_.string() + " is not a folder";
    }
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (isFrameName(it->path().filename().string())) {
            return folder_.string() + " already holds frames (" +
                   it->path().filename().string() + "); give each run a folder of its own";
        }
    }
    return ec ? "cannot read the folder " + folder_.string() + ": " + ec.message() : "";
}

std::filesystem::path FrameSequence::framePath(long long index) const {
    std::string number = std::to_string(index);
    if (static_cast<int>(number.size()) < digits_) {
        number.insert(0, static_cast<size_t>(digits_) - number.size(), '0');
    }
    return folder_ / (kFramePrefix + number + kFrameSuffix);
}

std::string FrameSequence::write(const LatticeModel& model, long long sweep) {
    std::unique_ptr<Pending> frame;
    {
        std::unique_lock<std::mutex> hold(mutex_);
        changed_.wait(hold, [this] { return pending_ < kMostPending || !fault_.empty(); });
        if (!fault_.empty()) {
            return fault_;
        }
        if (!spare_.empty()) {
            frame = std::move(spare_.back());
            spare_.pop_back();
        }
        ++pending_;
    }
    if (!frame) {
        frame = std::make_unique<Pending>();
    }
    // The copy is the only part of a frame that the sweeps wait for.
    frame->snapshot.captureFrom(model);
    frame->index = sweep / every_;
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        queue_.push_back(std::move(frame));
    }
    changed_.notify_all();
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { writeFrames(); });
    }
    return {};
}

std::string FrameSequence::flush() {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [this] { return pending_ == 0; });
    return fault_;
}

void FrameSequence::writeFrames() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        changed_.wait(hold, [this] { return stop_ || !queue_.empty(); });
        if (stop_) {
            return;
        }
        std::unique_ptr<Pending> frame = std::move(queue_.front());
        queue_.erase(queue_.begin());
        const bool failedBefore = !fault_.empty();
        hold.unlock();
        // After a failure the run stops: the frames still queued are dropped.
        const std::string fault = failedBefore ? std::string() : writeFrame(*frame);
        hold.lock();
        if (fault_.empty()) {
            fault_ = fault;
        }
        spare_.push_back(std::move(frame));
        --pending_;
        changed_.notify_all();
    }
}

std::string FrameSequence::writeFrame(const Pending& frame) {
    // Frames are many and read once by an encoder: fast compression.
    const PngBytes png = pictures_.png(frame.snapshot, true);
    if (!png.fault.empty()) {
        return png.fault;
    }
    AtomicFileReplacement replacement(framePath(frame.index));
    if (!replacement.fault().empty()) {
        return replacement.fault();
    }
    removeOnFatalSignal(replacement.temporaryPath());
    const std::string fault = replacement.commit(png.bytes);
    keepOnFatalSignal(replacement.temporaryPath());
    return fault;
}

}  // namespace quorlith::batch
