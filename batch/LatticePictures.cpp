/*
 * Draws the lattice as PNG pictures and writes numbered frames while the sweeps go on.
 * TrailRecorder copies the sites after a sweep and queues them; its own thread updates the history
 * of the trails and composes the cells of each frame that is due. The encoding is done by that
 * thread or, when there are FrameEncoders, by theirs, and FrameSequence names and writes the
 * files. Both queues are bounded, so a slow disk holds the sweeps back instead of filling memory.
 * The first fault is kept and comes back from a later call; flush has to be called before the end,
 * since the destructors drop what is still queued.
 */
#include "batch/LatticePictures.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "batch/OutputTarget.h"
#include "batch/PathIdentity.h"
#include "engine/ByteRows.h"
#include "engine/f_LMlattice.h"
#include "files/AtomicFileWrite.h"
#include "model/HistoryFade.h"
#include "model/LatticeModel.h"

namespace quorlith::batch {
namespace {

constexpr const char* kFramePrefix = "frame-";
constexpr const char* kFrameSuffix = ".png";
constexpr int kMinFrameDigits = 6;

// The part between prefix and suffix is not examined: "frame-old.png" counts as a frame, while
// "frame-.png", with nothing between, does not.
bool isFrameName(const std::string& name) {
    const std::string prefix = kFramePrefix;
    const std::string suffix = kFrameSuffix;
    return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix);
}

}  // namespace

// ---- PictureWriter ----

PngBytes PictureWriter::png(const LatticeSnapshot& snapshot, PngCompression compression) {
    composeCells(snapshot, cells_);
    return png(cells_, compression);
}

// Draws through the members view_ and image_, so one writer must not serve two threads at once;
// each encoder thread makes its own.
PngBytes PictureWriter::png(const CellColors& cells, PngCompression compression) {
    drawLatticeImage(cells, scale_, view_, image_);
    return encodePng(image_, compression);
}

// ---- FrameSequence ----

FrameSequence::FrameSequence(std::filesystem::path folder, long long every, long long sweeps)
    : folder_(std::move(folder)),
      every_(std::max(1LL, every)),
      sweeps_(std::max(0LL, sweeps)),
      digits_(
          std::max(kMinFrameDigits, static_cast<int>(std::to_string(sweeps_ / every_).size()))) {}

FrameSequence::~FrameSequence() {
    if (lock_ >= 0) {
        ::close(lock_);  // and with it the lock
    }
}

// The order matters: links are followed, the folder is made if it is missing, then locked, and
// only then searched for frames. An empty text in the result means that the folder is ready, and
// the lock stays with this object until it is destroyed. The added `true` marks the one refusal
// caused by another run.
FrameSequence::Refusal FrameSequence::prepare() {
    std::string fault;
    const std::filesystem::path folder = followLinks(folder_, fault);
    if (!fault.empty()) {
        return {fault};
    }
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(folder, ec);
    // Tested before ec, because a missing path may set ec as well and is no fault here.
    if (status.type() == std::filesystem::file_type::not_found) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            return {"cannot make the folder " + folder.string() + ": " + ec.message()};
        }
    } else if (ec) {
        return {"cannot use the folder " + folder_.string() + ": " + ec.message()};
    } else if (!std::filesystem::is_directory(status)) {
        return {folder_.string() + " is not a folder"};
    }
    // Taken before it is searched for frames: of two runs started on one new folder, one waits
    // for nothing and the other is refused.
    lock_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0) {
        return {"cannot open the folder " + folder_.string() + ": " +
                std::generic_category().message(errno)};
    }
    // LOCK_NB makes a taken folder show at once as EWOULDBLOCK instead of waiting for the other
    // run to end.
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        ::close(std::exchange(lock_, -1));
        if (error == EWOULDBLOCK) {
            return {folder_.string() +
                        " is taken by another run writing frames there; give each "
                        "run a folder of its own",
                    true};
        }
        return {"cannot lock the folder " + folder_.string() + ": " +
                std::generic_category().message(error)};
    }
    // An error while reading ends the loop just as the last entry does; the return below tells the
    // two apart by ec.
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (isFrameName(it->path().filename().string())) {
            return {folder_.string() + " already holds frames (" + it->path().filename().string() +
                    "); give each run a folder of its own"};
        }
    }
    return {ec ? "cannot read the folder " + folder_.string() + ": " + ec.message() : ""};
}

std::filesystem::path FrameSequence::framePath(long long index) const {
    std::string number = std::to_string(index);
    // digits_ is at least six and grows with the highest frame number of the run, so that names
    // sort in the order of the frames: index 42 gives frame-000042.png, and a run of 2500000
    // sweeps with a frame after each uses seven digits.
    if (static_cast<int>(number.size()) < digits_) {
        number.insert(0, static_cast<size_t>(digits_) - number.size(), '0');
    }
    return folder_ / (kFramePrefix + number + kFrameSuffix);
}

// The frame's number is the sweep divided by the interval: with every_ 10, sweep 30 becomes frame
// 3. A sweep between two frames would round down to the earlier one's name, so callers ask due()
// first or pass the start.
std::string FrameSequence::write(const PngBytes& frame, long long sweep) const {
    if (!frame.fault.empty()) {
        return frame.fault;
    }
    std::string fault;
    const std::unique_ptr<AtomicFileReplacement> replacement =
        startGuardedReplacement(framePath(sweep / every_), fault);
    if (!replacement) {
        return fault;
    }
    const std::filesystem::path temporary = replacement->temporaryPath();
    // A frame lost in a crash is made again by running again: no wait for the disk per frame.
    fault = replacement->commit(frame.bytes, AtomicFileReplacement::Durability::Visible);
    keepOnFatalSignal(temporary);
    return fault;
}

// ---- FrameEncoders ----

FrameEncoders::FrameEncoders(const FrameSequence& frames, int scale, int threads)
    : frames_(frames), mostPending_(2 * static_cast<size_t>(std::max(1, threads))) {
    for (int k = 0; k < std::max(1, threads); ++k) {
        threads_.emplace_back([this, scale] { work(scale); });
    }
}

// Threads leave as soon as they see stop_, even with frames waiting. Setting it under the mutex
// keeps a thread from missing the change between its test and its wait.
FrameEncoders::~FrameEncoders() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

// Takes the cells by swapping, so the caller gets back the buffers of a used or new frame and must
// fill them again. It blocks while mostPending_ frames are unfinished, 6 with three threads. The
// lock is released between that wait and the count, so the limit holds for one calling thread.
void FrameEncoders::hand(CellColors& cells, long long sweep) {
    std::unique_ptr<Frame> frame;
    {
        std::unique_lock<std::mutex> hold(mutex_);
        changed_.wait(hold, [this] { return pending_ < mostPending_; });
        if (!spare_.empty()) {
            frame = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!frame) {
        frame = std::make_unique<Frame>();
    }
    std::swap(frame->cells, cells);
    frame->sweep = sweep;
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        frame->order = handed_++;
        waiting_.push_back(std::move(frame));
        ++pending_;
    }
    changed_.notify_all();
}

// pending_ also counts frames being encoded or waiting for their turn, so at 0 the files are
// written or dropped after a fault.
std::string FrameEncoders::flush() {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [this] { return pending_ == 0; });
    return fault_;
}

std::string FrameEncoders::fault() {
    const std::lock_guard<std::mutex> hold(mutex_);
    return fault_;
}

void FrameEncoders::work(int scale) {
    blockFatalSignalsInThisThread();
    PictureWriter pictures(scale);
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        changed_.wait(hold, [this] { return stop_ || !waiting_.empty(); });
        if (stop_) {
            return;
        }
        std::unique_ptr<Frame> frame = std::move(waiting_.front());
        waiting_.pop_front();
        const bool failedBefore = !fault_.empty();
        hold.unlock();
        // After a failure nothing more is written: frames still to come are dropped.
        const PngBytes png = failedBefore ? PngBytes{} : pictures.png(frame->cells, kFramePng);
        hold.lock();
        // Encoding runs in parallel, but writing keeps the order of handing over: if frame 1 is
        // encoded before frame 0, its thread waits here until written_ is 1.
        changed_.wait(hold, [this, &frame] { return stop_ || written_ == frame->order; });
        if (stop_) {
            return;
        }
        // Tested again, since another frame may have failed during the encoding. A fault is never
        // cleared, so the empty picture made after a failure cannot reach write.
        if (fault_.empty()) {
            // Its turn: the others wait for written_ to move on.
            hold.unlock();
            const std::string fault = frames_.write(png, frame->sweep);
            hold.lock();
            fault_ = fault;
        }
        // Counted for a dropped frame too; otherwise the threads holding later frames would wait
        // for their turn without end.
        ++written_;
        spare_.push_back(std::move(frame));
        --pending_;
        changed_.notify_all();
    }
}

// Returns 0 when the encoding should stay on the trails' thread, also when the cores cannot be
// read. Two cores give 0, three give 2, four or more give 3.
int frameEncodersForThisMachine() {
    constexpr int kMostEncoders = 3;
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) != 0) {
        return 0;
    }
    // One core sweeps. On one more, an encoder would only share it with the trails' thread;
    // beyond that the trails' thread, which only updates the history and composes, shares a core
    // with an encoder.
    const int count = CPU_COUNT(&cores);
    return count <= 2 ? 0 : std::min(count - 1, kMostEncoders);
}

// ---- TrailRecorder ----

TrailRecorder::TrailRecorder(const LatticeModel& model, const FrameSequence* frames, int scale,
                             int encoders)
    : frames_(frames), pictures_(scale) {
    if (frames_ != nullptr && encoders > 0) {
        encoders_ = std::make_unique<FrameEncoders>(*frames_, scale, encoders);
    }
    // Captures the lattice as it stands now, with its size, names of colours aside, as the base on
    // which later sweeps build; record and afterSweep take iMax and jMax from here.
    model.readDrawingFields([this](const LatticeModel::DrawingFields& f) {
        trails_.capture(f.state, f.iMax, f.jMax, f.numTypes, f.color, f.alpha, f.history,
                        f.historyMax);
        std::copy(f.persistence, f.persistence + MaxPixelTypes, persistence_);
    });
}

TrailRecorder::~TrailRecorder() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

// A Sweep without sites makes record skip the history and draw the lattice as captured by the
// constructor. It has to be called before the first afterSweep, which would change the trails.
std::string TrailRecorder::startFrames() {
    return hand(std::make_unique<Sweep>());
}

std::string TrailRecorder::afterSweep(const LatticeModel& model, long long sweep) {
    if (encoders_) {
        if (std::string fault = encoders_->fault(); !fault.empty()) {
            return fault;
        }
    }
    std::unique_ptr<Sweep> next;
    {
        std::unique_lock<std::mutex> hold(mutex_);
        // A fault ends the wait too, so that the run learns of it without waiting for room in the
        // queue.
        changed_.wait(hold, [this] { return pending_ < kMostPending || !fault_.empty(); });
        if (!fault_.empty()) {
            return fault_;
        }
        if (!spare_.empty()) {
            next = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!next) {
        next = std::make_unique<Sweep>();
    }
    // The copy of the lattice is all that the sweeps wait for.
    const int iMax = trails_.iMax;
    const int jMax = trails_.jMax;
    next->sites.resize(static_cast<size_t>(iMax) * jMax);
    model.readDrawingFields([&next, iMax, jMax](const LatticeModel::DrawingFields& f) {
        uint8_t* to = next->sites.data();
        for (int i = 0; i < iMax; ++i, to += jMax) {
            narrowRow(f.sites[i], to, jMax);
        }
    });
    next->sweep = sweep;
    return hand(std::move(next));
}

// The thread starts with the first sweep handed over. The sweep is queued before that, so the new
// thread finds it without needing the notification.
std::string TrailRecorder::hand(std::unique_ptr<Sweep> sweep) {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (!fault_.empty()) {
            return fault_;
        }
        queue_.push_back(std::move(sweep));
        ++pending_;
    }
    changed_.notify_all();
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { work(); });
    }
    return {};
}

// The own queue is emptied first because record hands frames on to the encoders; asked in the
// other order, they could report being done with frames still to come.
std::string TrailRecorder::flush() {
    std::string fault;
    {
        std::unique_lock<std::mutex> hold(mutex_);
        changed_.wait(hold, [this] { return pending_ == 0; });
        fault = fault_;
    }
    if (fault.empty() && encoders_) {
        fault = encoders_->flush();
    }
    return fault;
}

// Uses trails_ and pictures_ without a lock, and the thread uses them as well, so call it after
// flush and before another sweep is handed over.
PngBytes TrailRecorder::png() {
    return pictures_.png(trails_, kPicturePng);
}

void TrailRecorder::work() {
    blockFatalSignalsInThisThread();
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        changed_.wait(hold, [this] { return stop_ || !queue_.empty(); });
        if (stop_) {
            return;
        }
        // One thread takes the sweeps strictly in order, which the trails need: each fade starts
        // from the history left by the sweep before.
        std::unique_ptr<Sweep> sweep = std::move(queue_.front());
        queue_.erase(queue_.begin());
        const bool failedBefore = !fault_.empty();
        hold.unlock();
        // After a failure the run stops: what is still queued is dropped.
        const std::string fault = failedBefore ? std::string() : record(*sweep);
        hold.lock();
        if (fault_.empty()) {
            fault_ = fault;
        }
        spare_.push_back(std::move(sweep));
        --pending_;
        changed_.notify_all();
    }
}

std::string TrailRecorder::record(const Sweep& sweep) {
    const int iMax = trails_.iMax;
    const int jMax = trails_.jMax;
    if (!sweep.sites.empty()) {
        sites_.assign(sweep.sites.begin(), sweep.sites.end());
        for (int t = 0; t < trails_.numTypes; ++t) {
            // The histories of the types lie one after another in a single array: with 100 by 200
            // sites, type 2 starts at 40000. This runs for each sweep, also when no frame is due,
            // as a skipped one would be missing from the trails.
            trails_.historyMax[t] =
                fadeHistoryOfType(&trails_.history[static_cast<size_t>(t) * iMax * jMax], jMax,
                                  sites_.data(), jMax, iMax, jMax, t, persistence_[t]);
        }
    }
    if (frames_ == nullptr || !frames_->due(sweep.sweep)) {
        return {};
    }
    if (encoders_) {
        // The encoders get composed cells and not the trails, so this thread can change the trails
        // for the next sweep while they work. The fault returned may belong to an earlier frame.
        composeCells(trails_, cells_);
        encoders_->hand(cells_, sweep.sweep);
        return encoders_->fault();
    }
    return frames_->write(pictures_.png(trails_, kFramePng), sweep.sweep);
}

}  // namespace quorlith::batch
