#include "picture/LatticeImage.h"

namespace quorlith {
namespace {

/// `over` laid on `under` with premultiplied "over" blending, 8 bits, rounded once.
void layOver(const uint8_t* over, uint8_t* under) {
    const int clear = 255 - over[3];
    for (int c = 0; c < 4; ++c) {
        under[c] = static_cast<uint8_t>(over[c] + (under[c] * clear + 127) / 255);
    }
}

}  // namespace

void drawLatticeImage(const CellPicture& cells, int scale, RgbImage& out) {
    if (scale < MinImageScale || scale > MaxImageScale || cells.width <= 0 || cells.height <= 0) {
        out = RgbImage{};
        return;
    }
    static_assert(CellGeometry::Overlap == 1.0, "the reach is one pixel at every scale");
    const int width = cells.width * scale;
    const int height = cells.height * scale;
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<size_t>(width) * height * 3);
    const auto texel = [&cells](int i, int j) {
        return &cells.rgba[(static_cast<size_t>(j) * cells.width + i) * 4];
    };
    for (int y = 0; y < height; ++y) {
        const int j = y / scale;
        // The first pixel row of every cell row but the lowest is also reached by the row below.
        const bool lowerReaches = y % scale == 0 && j > 0;
        uint8_t* row = &out.rgb[static_cast<size_t>(height - 1 - y) * width * 3];
        for (int x = 0; x < width; ++x) {
            const int i = x / scale;
            const bool leftReaches = x % scale == 0 && i > 0;
            uint8_t pixel[4] = {0, 0, 0, 0};
            // Drawing order: column i-1 before column i, within a column the lower row first.
            if (leftReaches && lowerReaches) {
                layOver(texel(i - 1, j - 1), pixel);
            }
            if (leftReaches) {
                layOver(texel(i - 1, j), pixel);
            }
            if (lowerReaches) {
                layOver(texel(i, j - 1), pixel);
            }
            layOver(texel(i, j), pixel);
            row[x * 3] = pixel[0];
            row[x * 3 + 1] = pixel[1];
            row[x * 3 + 2] = pixel[2];
        }
    }
}

}  // namespace quorlith
