#include "picture/LatticeImage.h"

#include <algorithm>

namespace quorlith {

namespace {

/// Renders `cells` at `scale` into `scratch` (bottom row first) and gives the picture's size;
/// false for a scale or cells that give no picture.
bool renderAtScale(const CellColors& cells, int scale, std::vector<uint8_t>& scratch, int& width,
                   int& height) {
    if (scale < MinImageScale || scale > MaxImageScale || cells.width <= 0 || cells.height <= 0) {
        return false;
    }
    width = cells.width * scale;
    height = cells.height * scale;
    renderView(cells, width, height, width, height, scratch);
    return true;
}

}  // namespace

void drawLatticeImage(const CellColors& cells, int scale, std::vector<uint8_t>& scratch,
                      RgbImage& out) {
    int width = 0;
    int height = 0;
    if (!renderAtScale(cells, scale, scratch, width, height)) {
        out = RgbImage{};
        return;
    }
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<size_t>(width) * height * 3);
    // The view's rows run from the bottom and carry an opaque alpha: PNG rows run from the top.
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = &scratch[static_cast<size_t>(height - 1 - y) * width * 4];
        uint8_t* to = &out.rgb[static_cast<size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            to[x * 3] = from[x * 4];
            to[x * 3 + 1] = from[x * 4 + 1];
            to[x * 3 + 2] = from[x * 4 + 2];
        }
    }
}

void drawLatticeRgba(const CellColors& cells, int scale, std::vector<uint8_t>& scratch,
                     RgbaImage& out) {
    int width = 0;
    int height = 0;
    if (!renderAtScale(cells, scale, scratch, width, height)) {
        out = RgbaImage{};
        return;
    }
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<size_t>(width) * height * 4);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::copy_n(&scratch[static_cast<size_t>(height - 1 - y) * rowBytes], rowBytes,
                    &out.rgba[static_cast<size_t>(y) * rowBytes]);
    }
}

}  // namespace quorlith
