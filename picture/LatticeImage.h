#pragma once
// The lattice as the window shows it, as an opaque RGB image for PNG files: the picture of a view
// of scale x iMax by scale x jMax points at one pixel a point (renderView, the view's own).

#include <cstdint>
#include <vector>

#include "picture/LatticePicture.h"

namespace quorlith {

/// An opaque image, 8 bits per channel, red, green and blue, top row first (as PNG stores it).
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

/// Pixels per site for pictures: 1 up to the widest cell that the window draws without its
/// black grid, so that a picture is exactly what a view of its size shows, with no grid.
constexpr int MinImageScale = 1;
constexpr int MaxImageScale = static_cast<int>(CellGeometry::GridThreshold);

/// Draws `cells` as a view of cells.width x scale by cells.height x scale points shows them, one
/// pixel a point. `out` (and `scratch`, the view's RGBA rows) are resized to fit; nothing is
/// allocated when they already fit. A scale outside MinImageScale..MaxImageScale or no cells
/// give an empty image.
void drawLatticeImage(const CellColors& cells, int scale, std::vector<uint8_t>& scratch,
                      RgbImage& out);

/// drawLatticeImage's picture with its opaque alpha kept, 4 bytes a pixel, top row first (for a
/// canvas or an array). `rgba` is resized to fit; a scale it refuses gives an empty image.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};
void drawLatticeRgba(const CellColors& cells, int scale, std::vector<uint8_t>& scratch,
                     RgbaImage& out);

}  // namespace quorlith
