#pragma once
// PNG files of lattice pictures: 8-bit RGB, compressed by zlib. No Qt, no GL, no display.

#include <string>

#include "picture/LatticeImage.h"

namespace quorlith {

/// The bytes of a PNG file, or why there are none.
struct PngBytes {
    std::string bytes;  ///< a whole PNG file when `fault` is empty
    std::string fault;
};

/// How each row is predicted before compression (PNG's filter types 0, 1 and 2).
enum class PngFilter {
    None,  ///< the bytes as they are
    Sub,   ///< each byte less the same channel of the pixel to its left
    Up,    ///< each byte less the one above it
    /// Up for a row that repeats the one above (all zeros then), else None: lattice pictures
    /// repeat each row of sites scale times, and their few colours compress best unfiltered.
    NoneOrUp,
};

/// The zlib level (0 stores, 1 fastest, 9 smallest) and the filter of every row.
struct PngCompression {
    int level = 9;
    PngFilter filter = PngFilter::NoneOrUp;
};

/// Frames of a movie: many, and read once by a movie encoder, so speed before size.
inline constexpr PngCompression kFramePng{1, PngFilter::NoneOrUp};
/// A single picture: zlib's default level, a file within a fifth of the smallest at about a
/// twentieth of level 9's time.
inline constexpr PngCompression kPicturePng{6, PngFilter::NoneOrUp};

/// Encodes `image` as an 8-bit RGB PNG, one IDAT chunk, no time stamp: the same image and
/// compression give the same bytes. A level outside 0..9 is taken as the nearest. Any thread.
PngBytes encodePng(const RgbImage& image, PngCompression compression);

}  // namespace quorlith
