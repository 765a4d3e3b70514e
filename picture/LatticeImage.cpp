#include "picture/LatticeImage.h"

namespace quorlith {

void drawLatticeImage(const CellColors& cells, int scale, std::vector<uint8_t>& scratch,
                      RgbImage& out) {
    if (scale < MinImageScale || scale > MaxImageScale || cells.width <= 0 || cells.height <= 0) {
        out = RgbImage{};
        return;
    }
    const int width = cells.width * scale;
    const int height = cells.height * scale;
    renderView(cells, width, height, width, height, scratch);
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

}  // namespace quorlith
