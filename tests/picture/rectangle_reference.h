#pragma once
// The lattice picture drawn the literal way, one rectangle per pixel type and cell in drawing
// order, each laid over what is there in proportion to its alpha, rasterised on the CPU in double
// precision: a pixel belongs to a rectangle when its centre lies inside [x0, x1) x [y0, y1).

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "model/LatticeModel.h"

namespace quorlith::testing {

/// What the literal drawing reads, as the model holds it.
struct ReferenceInput {
    int state = ModelStateNone;
    int iMax = 0;
    int jMax = 0;
    int numTypes = 0;
    const double (*color)[3] = nullptr;
    const double* opacity = nullptr;
    const double (*history)[MaxLatticeSide][MaxLatticeSide] = nullptr;
    const double* historyMax = nullptr;
};

/// The model's fields that drawing reads, laid out as the model holds them: the history in blocks
/// of the full capacity (about 5 MB, so on the heap).
struct DrawnFields {
    double color[MaxPixelTypes][3] = {};
    double alpha[MaxPixelTypes] = {};
    double history[MaxPixelTypes][MaxLatticeSide][MaxLatticeSide] = {};
    double historyMax[MaxPixelTypes] = {};

    /// Random colours from a fixed seed. Translucent: opacities 0.3..1, maxima 1..3 and histories
    /// 0 at about 30% of the sites, else up to the maximum. Otherwise every site is held by one
    /// type at full strength, opaque.
    void fillRandom(int types, int iMax, int jMax, bool translucent);
    /// What the literal drawing reads of these fields, in `state`.
    ReferenceInput reference(int state, int types, int iMax, int jMax) const;
};

struct ReferencePicture {
    int width = 0;            // pixels
    int height = 0;           // pixels
    std::vector<double> rgb;  // bottom row first, 0..1
    /// Pixels whose centre lies on a rectangle's edge: which rectangle a rasteriser gives them
    /// is a matter of rounding, so comparisons leave them out.
    std::vector<bool> onEdge;

    const double* at(int x, int yFromBottom) const {
        return &rgb[(static_cast<size_t>(yFromBottom) * width + x) * 3];
    }
    bool isOnEdge(int x, int yFromBottom) const {
        return onEdge[static_cast<size_t>(yFromBottom) * width + x];
    }
};

/// The view is width x height points, drawn at `pixelsPerPoint` pixels a point.
ReferencePicture drawRectangles(const ReferenceInput& in, int width, int height,
                                int pixelsPerPoint = 1);

/// Red, green, blue (0..255) of the pixel at (x, y), y counted from the bottom.
using PixelReader = std::function<std::array<int, 3>(int x, int yFromBottom)>;

/// Whether every pixel away from rectangle edges is within `tolerance` (out of 255, per channel)
/// of the literal drawing; the failure names how many differ and the first few.
::testing::AssertionResult matchesReference(const ReferencePicture& want, int width, int height,
                                            const PixelReader& pixelAt, int tolerance);

}  // namespace quorlith::testing
