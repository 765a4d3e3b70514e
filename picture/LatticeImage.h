#pragma once
// The lattice as the window shows it, as an opaque RGB image on the CPU (for PNG files): the
// composed cells of a CellPicture laid out exactly as a view of scale x iMax by scale x jMax
// points draws them.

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
/// black grid, so that a picture is exactly what a view of its size shows.
constexpr int MinImageScale = 1;
constexpr int MaxImageScale = static_cast<int>(CellGeometry::GridThreshold);

/// Draws `cells` as a view of cells.width x scale by cells.height x scale points shows them, one
/// pixel a point: each cell `scale` pixels wide and high reaching CellGeometry::Overlap pixels
/// into its right and upper neighbours, which are drawn after it (columns from the left, rows
/// from the bottom), every layer laid over the earlier ones with premultiplied "over", the whole
/// over black. `out` is resized to fit (nothing is allocated when it already fits). A scale
/// outside MinImageScale..MaxImageScale or an empty picture gives an empty image.
void drawLatticeImage(const CellPicture& cells, int scale, RgbImage& out);

}  // namespace quorlith
