#pragma once
// Pictures of a batch run as PNG files: the final lattice, and numbered frames for a movie, drawn
// from the run's history kept on a thread beside the sweeps.

#include <condition_variable>
#include <cstdint>
#include <deque>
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
    /// The picture of composed cells as a PNG file.
    PngBytes png(const CellColors& cells, PngCompression compression);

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

/// Frames drawn, encoded and written on threads of their own, several at once: each frame's
/// file is written whole, and the files in the order the frames were handed over, so that the
/// names and bytes do not depend on how many threads there are or how they are scheduled.
/// After a frame has failed, no later frame is written.
class FrameEncoders {
public:
    /// `frames` must outlive this; scale: MinImageScale..MaxImageScale; threads: 1 or more.
    FrameEncoders(const FrameSequence& frames, int scale, int threads);
    /// Stops after the frames being encoded; frames still waiting are dropped.
    ~FrameEncoders();
    FrameEncoders(const FrameEncoders&) = delete;
    FrameEncoders& operator=(const FrameEncoders&) = delete;

    /// Hands over the cells of the frame after `sweep`, swapping `cells` with a spare buffer;
    /// waits while 2 frames a thread wait or are being encoded. One thread hands over.
    void hand(CellColors& cells, long long sweep);
    /// Waits until every frame handed over is written or dropped; returns the first fault.
    std::string flush();
    /// The first fault so far, or empty.
    std::string fault();

private:
    struct Frame {
        CellColors cells;
        long long sweep = 0;
        long long order = 0;  // 0, 1, ... as handed over
    };

    void work(int scale);

    const FrameSequence& frames_;
    size_t mostPending_;
    std::mutex mutex_;
    std::condition_variable changed_;  // a frame handed over, one written, or stop
    // Guarded by mutex_:
    std::deque<std::unique_ptr<Frame>> waiting_;  // oldest first
    std::vector<std::unique_ptr<Frame>> spare_;
    long long handed_ = 0;   // frames handed over so far
    long long written_ = 0;  // frames whose turn to be written has passed
    size_t pending_ = 0;     // waiting, being encoded, or waiting for their turn
    bool stop_ = false;
    std::string fault_;
    std::vector<std::thread> threads_;
};

/// How many frame encoders to run beside the sweeps and the trails' thread: none on one or two
/// cores (of those this process may run on), else one a core beside the sweeps' own, at most 3
/// (each holds a picture and its file).
int frameEncodersForThisMachine();

/// The mobile history of a batch run and the pictures drawn from it, on a thread of its own.
///
/// The run sweeps without updating the model's history; after each sweep it hands a copy of the
/// lattice (64 KB at most) to this thread, which updates its own copy of the history exactly as
/// the model's sweep would (fadeHistoryOfType, bit for bit) and composes the frames that are due;
/// it draws, encodes and writes them itself, or hands them to `encoders` FrameEncoders. The sweeps
/// so wait only for the lattice's copy. Lattices handed over wait in a queue of kMostPending; when
/// it is full (frames slower than sweeps), afterSweep waits.
class TrailRecorder {
public:
    /// Starts from the model's history as it is now. `frames` (may be null) must outlive this.
    /// Calling thread: the one that sweeps.
    TrailRecorder(const LatticeModel& model, const FrameSequence* frames, int scale,
                  int encoders = frameEncodersForThisMachine());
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
    /// After flush(): the picture of the history as it stands (the final lattice), compressed as
    /// a single picture.
    PngBytes png();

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
    CellColors cells_;                         // a frame composed for the encoders
    std::unique_ptr<FrameEncoders> encoders_;  // none: this thread encodes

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
