#pragma once
// PNG files read back by libpng, for tests of the pictures that the system writes.

#include <filesystem>
#include <string>

#include "picture/LatticeImage.h"

namespace quorlith {
class LatticeModel;
}

namespace quorlith::testing {

/// The pixels of the PNG file held in `bytes`, as RGB; an empty image when they are no PNG.
RgbImage decodePng(const std::string& bytes);

/// The pixels of the PNG file at `path`; an empty image when it cannot be read or is no PNG.
RgbImage readPngFile(const std::filesystem::path& path);

/// The picture of `model` as the window draws it, `scale` pixels a site: what the PNG files the
/// system writes of it must decode to.
RgbImage pictureOf(const LatticeModel& model, int scale);

}  // namespace quorlith::testing
