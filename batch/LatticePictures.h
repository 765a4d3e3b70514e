#pragma once
// Pictures of a batch run as PNG files: the final lattice, and numbered frames for a movie.

#include <filesystem>
#include <string>

#include "picture/LatticeImage.h"
#include "picture/LatticePicture.h"
#include "picture/PngFile.h"

namespace quorlith {
class LatticeModel;
}

namespace quorlith::batch {

/// Writes the lattice as the window draws it, `scale` pixels per site; reuses its buffers, so a
/// frame allocates nothing once the first is made.
class PictureWriter {
public:
    /// scale: MinImageScale..MaxImageScale.
    explicit PictureWriter(int scale) : scale_(scale) {}

    /// The model's picture as a PNG file; `fast` for frames (see encodePng). Holds the model's
    /// lock only while it copies the arrays.
    PngBytes png(const LatticeModel& model, bool fast);

private:
    int scale_;
    LatticeSnapshot snapshot_;
    CellPicture cells_;
    RgbImage image_;
};

/// The frames of a run: frame k shows the lattice after sweep k x every (frame 0 before the first
/// sweep), in DIR/frame-000000.png, DIR/frame-000001.png and so on, consecutive as movie encoders
/// want them; more digits when a run has a million frames or more.
class FrameSequence {
public:
    FrameSequence(std::filesystem::path folder, long long every, long long sweeps, int scale);

    /// Before the run: makes the folder if it is missing. A fault when the path is not a folder,
    /// cannot be made, or already holds frames (a movie must not mix two runs).
    std::string prepare() const;
    /// Whether the lattice after `sweep` is a frame.
    bool due(long long sweep) const { return sweep % every_ == 0; }
    /// Writes the frame of the lattice after `sweep` (a due one) in one step, its temporary file
    /// removed on a fatal signal. Empty on success, else why not. Main thread.
    std::string write(const LatticeModel& model, long long sweep);
    /// The file of frame `index`.
    std::filesystem::path framePath(long long index) const;
    /// How many frames the whole run writes.
    long long frameCount() const { return sweeps_ / every_ + 1; }

private:
    std::filesystem::path folder_;
    long long every_;
    long long sweeps_;
    int digits_;
    PictureWriter pictures_;
};

}  // namespace quorlith::batch
