#pragma once
// Pictures of a batch run as PNG files: the final lattice, and numbered frames for a movie, drawn
// from the run's history kept on a thread beside the sweeps.

#include <condition_variable>
#include <cstdint>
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

    /// The picture of a snapshot as a PNG file.
    PngBytes png(const LatticeSnapshot& snapshot, PngCompression compression);

private:
    int scale_;
    CellColors cells_;
    std::vector<uint8_t> view_;  // the view's RGBA rows
    RgbImage image_;
};

/// The frames of a run: frame k shows the lattice after sweep k x every (frame 0 before the first
/// sweep), in DIR/frame-000000.png, DIR/frame-000001.png and so on, consecutive as movie encoders
/// want them; more digits when a run has a million frames or more.
class FrameSequence {
public:
    FrameSequence(std::filesystem::path folder, long long every, long long sweeps);
    /// Gives the folder back to other runs.
    ~FrameSequence();
    FrameSequence(const FrameSequence&) = delete;
    FrameSequence& operator=(const FrameSequence&) = delete;

    /// Why a folder cannot take the frames of this run.
    struct Refusal {
        std::string fault;               ///< empty when the folder is this run's
        bool takenByAnotherRun = false;  ///< another run writes its frames there
    };
    /// Before the run: makes the folder if it is missing (a symbolic link is followed, as for
    /// the other outputs) and takes it for this run until this ends (a lock on the folder, so
    /// that a movie never mixes two runs). Refused when the path is not a folder, cannot be made,
    /// is another run's, or already holds frames.
    Refusal prepare();
    /// Whether the lattice after `sweep` is a frame.
    bool due(long long sweep) const { return sweep % every_ == 0; }
    /// Writes the frame of the lattice after `sweep` (a due one) in one step, its temporary file
    /// removed on a fatal signal, without waiting for the disk. Empty on success, else why not.
    /// Any one thread.
    std::string write(const PngBytes& frame, long long sweep) const;
    /// The file of frame `index`.
    std::filesystem::path framePath(long long index) const;
    /// How many frames the whole run writes.
    long long frameCount() const { return sweeps_ / every_ + 1; }

private:
    std::filesystem::path folder_;
    int lock_ = -1;  // the folder, open and locked while this run writes there
    long long every_;
    long long sweeps_;
    int digits_;
};

/// The mobile history of a batch run and the pictures drawn from it, on a thread of its own.
///
/// The run sweeps without updating the model's history; after each sweep it hands a copy of the
/// lattice (64 KB at most) to this thread, which updates its own copy of the history exactly as
/// the model's sweep would (fadeHistoryOfType, bit for bit) and composes, encodes and writes the
/// frames that are due. The sweeps so wait only for the lattice's copy. Lattices handed over wait
/// in a queue of kMostPending; when it is full (frames slower than sweeps), afterSweep waits.
class TrailRecorder {
public:
    /// Starts from the model's history as it is now. `frames` (may be null) must outlive this.
    /// Calling thread: the one that sweeps.
    TrailRecorder(const LatticeModel& model, const FrameSequence* frames, int scale);
    /// Stops the thread after the lattice it is on; lattices still waiting are dropped.
    ~TrailRecorder();
    TrailRecorder(const TrailRecorder&) = delete;
    TrailRecorder& operator=(const TrailRecorder&) = delete;

    /// Frame 0, of the history as it stands now (before the first sweep).
    std::string startFrames();
    /// After sweep `sweep` (1, 2, ...): copies the lattice for the history and for the frame, if
    /// one is due. Returns the fault of an earlier frame, if one failed (the run should stop).
    std::string afterSweep(const LatticeModel& model, long long sweep);
    /// Waits until everything handed over is done; returns the first fault, or empty.
    std::string flush();
    /// After flush(): the picture of the history as it stands (the final lattice).
    PngBytes png(bool fast);

private:
    /// One sweep's lattice, rows of jMax sites, one byte each (types are 0..9): a quarter of
    /// the model's ints to write while the sweeps wait. Empty for frame 0, which updates nothing.
    struct Sweep {
        std::vector<uint8_t> sites;
        long long sweep = 0;
    };
    static constexpr size_t kMostPending = 64;  // 4 MB at most

    std::string hand(std::unique_ptr<Sweep> sweep);
    void work();
    std::string record(const Sweep& sweep);

    const FrameSequence* frames_;
    // The thread's own while it runs; the calling thread's after flush():
    LatticeSnapshot trails_;  // colours, opacities and the history as the window would hold it
    double persistence_[MaxPixelTypes] = {};
    std::vector<int> sites_;  // the lattice being recorded, as the history's update reads it
    PictureWriter pictures_;

    std::mutex mutex_;
    std::condition_variable changed_;  // a lattice handed over, one done, or stop
    // Guarded by mutex_:
    std::vector<std::unique_ptr<Sweep>> queue_;  // oldest first
    std::vector<std::unique_ptr<Sweep>> spare_;  // done, ready for reuse
    size_t pending_ = 0;                         // queued or being recorded
    bool stop_ = false;
    std::string fault_;   // the first that failed
    std::thread thread_;  // started by the first hand-over; only the calling thread touches it
};

}  // namespace quorlith::batch
