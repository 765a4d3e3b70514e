#pragma once
// The lattice picture without Qt or GL: a snapshot of what a frame draws, the colour of every
// cell composed from it, and the picture of a whole view, pixel by pixel.
//
// A cell's colour is its pixel types laid over each other in type order, each in its colour with
// alpha = history / history maximum x opacity, every component clamped to 0..1 as a GL colour is.
// Every layer uses "over" blending, so the stack of one cell collapses into one premultiplied
// colour and one coverage: colour = what shows of the layers, coverage = 1 - product of (1 -
// alpha). Over black that colour is the picture; the coverage lays one cell's stack over another's
// where cells overlap.
//
// In a view, cells stand on a pitch of s = view width / iMax points from the left and the bottom,
// rows repeating the lattice upward to the top. Cells wider than 8 points leave a black line
// 2 points wide to their left and below; narrower ones reach 1 point into their right and upper
// neighbours, which are drawn after them, so where a neighbour is not opaque the earlier cell
// shows through. A pixel shows the cells whose area holds its centre, in drawing order (columns
// from the left, and in a column rows from the bottom).

#include <cstdint>
#include <vector>

#include "model/LatticeModel.h"

namespace quorlith {

/// What one frame draws, copied from the model in one go (the caller holds the model's lock).
/// Reusing one snapshot for every frame allocates nothing once it has held the largest lattice.
struct LatticeSnapshot {
    int state = ModelStateNone;
    int iMax = 0;
    int jMax = 0;
    int numTypes = 0;
    double color[MaxPixelTypes][3] = {};  // red, green, blue: any value, drawn clamped to 0..1
    double opacity[MaxPixelTypes] = {};
    double historyMax[MaxPixelTypes] = {};
    std::vector<double> history;  // [t][i][j], numTypes x iMax x jMax, j fastest

    double historyAt(int t, int i, int j) const {
        return history[(static_cast<size_t>(t) * iMax + i) * jMax + j];
    }

    /// Copies the model's fields that drawing reads; sizes beyond the arrays are cut to them.
    void capture(int modelState, int latticeI, int latticeJ, int types,
                 const double (&siteColor)[MaxPixelTypes][3],
                 const double (&siteAlpha)[MaxPixelTypes],
                 const double (&mobileHistory)[MaxPixelTypes][MaxLatticeSide][MaxLatticeSide],
                 const double (&mobileHistoryMax)[MaxPixelTypes]);

    /// Copies what a frame draws from `model`, under one hold of its lock. Any thread.
    void captureFrom(const LatticeModel& model);
};

/// The composed stack of every cell: premultiplied red, green, blue and coverage, 0..1. Cell
/// (i, j) is at (j * width + i) * 4.
struct CellColors {
    int width = 0;   // iMax
    int height = 0;  // jMax
    std::vector<float> rgba;

    const float* at(int i, int j) const { return &rgba[(static_cast<size_t>(j) * width + i) * 4]; }
};

/// Composes every site of the snapshot's lattice into `out` (resized to fit; nothing is allocated
/// when it already fits). A snapshot without a lattice gives no cells.
void composeCells(const LatticeSnapshot& snapshot, CellColors& out);

/// Where the cells stand in a view `viewWidth` x `viewHeight` points for a lattice iMax wide.
struct CellGeometry {
    /// Cells wider than this show a black grid between them; narrower ones overlap.
    static constexpr double GridThreshold = 8.0;  // points
    /// Width of the black grid line to the left of and below every cell (spacing > threshold).
    static constexpr double GridGap = 2.0;  // points
    /// How far a cell reaches into its right and upper neighbours (spacing <= threshold), so
    /// that rounding never opens a gap between cells.
    static constexpr double Overlap = 1.0;  // points

    double spacing = 0.0;
    bool grid = false;
    /// Offset of a cell's corner from its pitch origin, and the cell's side.
    double startOffset = 0.0;
    double side = 0.0;
    /// View rows drawn: every row whose origin lies inside the view, the first always; row k
    /// shows the lattice row k mod jMax.
    int rows = 0;

    static CellGeometry forView(double viewWidth, double viewHeight, int iMax);
};

/// The picture of a view `viewWidth` x `viewHeight` points, `pixelWidth` x `pixelHeight` pixels
/// (pixels per point alike on both axes), as opaque RGBA bytes with the bottom row first (as GL
/// textures run). `out` is resized to fit. Without cells the picture is black.
///
/// Cells narrower than their 1-point reach (a lattice wider in sites than the view in points)
/// lie several deep over a pixel, and the pixel shows all of them laid over each other.
void renderView(const CellColors& cells, double viewWidth, double viewHeight, int pixelWidth,
                int pixelHeight, std::vector<uint8_t>& out);

}  // namespace quorlith
