#pragma once
// Pictures of a batch run as PNG files: the final lattice, and numbered frames for a movie.

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "picture/LatticeImage.h"
#include "picture/LatticePicture.h"
#include "picture/PngFile.h"

namespace quorlith {
class LatticeModel;
}

namespace quorlith::batch {

/// Makes the lattice's picture as the window draws it, `scale` pixels per site; reuses its
/// buffers, so a picture allocates nothing once the first is made.
class PictureWriter {
public:
    /// scale: MinImageScale..MaxImageScale.
    explicit PictureWriter(int scale) : scale_(scale) {}

    /// The model's picture as a PNG file; `fast` for frames (see encodePng). Holds the model's
    /// lock only while it copies the arrays.
    PngBytes png(const LatticeModel& model, bool fast);
    /// The picture of a snapshot taken earlier.
    PngBytes png(const LatticeSnapshot& snapshot, bool fast);

private:
    int scale_;
    LatticeSnapshot snapshot_;
    CellPicture cells_;
    RgbImage image_;
};

/// The frames of a run: frame k shows the lattice after sweep k x every (frame 0 before the first
/// sweep), in DIR/frame-000000.png, DIR/frame-000001.png and so on, consecutive as movie encoders
/// want them; more digits when a run has a million frames or more.
///
/// The sweeps only wait for a copy of what a frame draws: composing, encoding and writing it
/// happen on a thread of the sequence's own, one frame at a time, in order, while the next frame's
/// copy may wait beside it. When frames come faster than they are written, write() waits.
class FrameSequence {
public:
    FrameSequence(std::filesystem::path folder, long long every, long long sweeps, int scale);
    /// Stops the frame thread after the frame it is writing; frames still waiting are dropped.
    ~FrameSequence();
    FrameSequence(const FrameSequence&) = delete;
    FrameSequence& operator=(const FrameSequence&) = delete;

    /// Before the run: makes the folder if it is missing. A fault when the path is not a folder,
    /// cannot be made, or already holds frames (a movie must not mix two runs).
    std::string prepare() const;
    /// Whether the lattice after `sweep` is a frame.
    bool due(long long sweep) const { return sweep % every_ == 0; }
    /// Copies the lattice after `sweep` (a due one) for its frame, which the frame thread then
    /// writes in one step, its temporary file removed on a fatal signal. Returns the fault of an
    /// earlier frame, if one failed (the run should stop), else empty. One calling thread.
    std::string write(const LatticeModel& model, long long sweep);
    /// Waits until every frame handed to write() is on disk; returns the first fault, or empty.
    std::string flush();
    /// The file of frame `index`.
    std::filesystem::path framePath(long long index) const;
    /// How many frames the whole run writes.
    long long frameCount() const { return sweeps_ / every_ + 1; }

private:
    /// A frame's copy of the model, waiting for the frame thread or being written by it.
    struct Pending {
        LatticeSnapshot snapshot;
        long long index = 0;
    };
    /// Frames copied but not yet written: one being written, one waiting. Each holds up to 5 MB.
    static constexpr size_t kMostPending = 2;

    void writeFrames();
    std::string writeFrame(const Pending& frame);

    std::filesystem::path folder_;
    long long every_;
    long long sweeps_;
    int digits_;
    PictureWriter pictures_;  // the frame thread's

    std::mutex mutex_;
    std::condition_variable changed_;  // a frame queued, a frame written, or stop
    // Guarded by mutex_:
    std::vector<std::unique_ptr<Pending>> queue_;  // oldest first
    std::vector<std::unique_ptr<Pending>> spare_;  // written, ready for reuse
    size_t pending_ = 0;                           // queued or being written
    bool stop_ = false;
    std::string fault_;  // the first frame that failed
    std::thread thread_;  // started with the first frame; only the calling thread touches it
};

}  // namespace quorlith::batch
