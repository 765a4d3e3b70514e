#pragma once
// PNG files of lattice pictures, through libpng. No Qt, no GL, no display.

#include <string>

#include "picture/LatticeImage.h"

namespace quorlith {

/// The bytes of a PNG file, or why there are none.
struct PngBytes {
    std::string bytes;  ///< a whole PNG file when `fault` is empty
    std::string fault;
};

/// Encodes `image` as an 8-bit RGB PNG (no time stamp: the same image gives the same bytes).
/// `fast` trades file size for speed, for frames of a movie. Any thread.
PngBytes encodePng(const RgbImage& image, bool fast);

}  // namespace quorlith
