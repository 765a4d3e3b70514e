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
    composeCells(snapshot_, cells_);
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
    // Frames are many and read once by an encoder: fast compression.
    const PngBytes frame = pictures_.png(model, true);
    if (!frame.fault.empty()) {
        return frame.fault;
    }
    const std::filesystem::path target = framePath(sweep / every_);
    AtomicFileReplacement replacement(target);
    if (!replacement.fault().empty()) {
        return replacement.fault();
    }
    removeOnFatalSignal(replacement.temporaryPath());
    const std::string fault = replacement.commit(frame.bytes);
    keepOnFatalSignal(replacement.temporaryPath());
    return fault;
}

}  // namespace quorlith::batch
