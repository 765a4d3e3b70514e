/*
 * Turns a view's size into whole square cells, then caps the longer side and rescales the other
 * from the view's proportions.
 */
#include "ui/LatticeSize.h"

namespace quorlith {

LatticeSize latticeSizeForView(double width, double height, int resolution) {
    const double cell = ReferenceViewWidth / resolution;
    LatticeSize size{static_cast<int>(width / cell), static_cast<int>(height / cell)};
    // A 502 x 251 view at resolution 300 exceeds the cap, so it gets 254 x 127 sites.
    if (size.iMax >= LargestLatticeSide) {
        size.iMax = LargestLatticeSide;
        size.jMax = static_cast<int>(LargestLatticeSide * (height / width));
    }
    if (size.jMax >= LargestLatticeSide) {
        size.jMax = LargestLatticeSide;
        size.iMax = static_cast<int>(LargestLatticeSide * (width / height));
    }
    return size;
}

}  // namespace quorlith
