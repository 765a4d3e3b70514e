/*
 * Yields an RgbImage by two routes that tests can compare: PNG bytes decoded by libpng, and a
 * model's snapshot coloured and drawn directly without any encoding.
 */
#include "tests/support/png_reading.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "picture/LatticePicture.h"

namespace quorlith::testing {

RgbImage decodePng(const std::string& bytes) {
    png_image header;
    std::memset(&header, 0, sizeof header);
    // libpng refuses the header unless its version is set and the rest is zero.
    header.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&header, bytes.data(), bytes.size()) == 0) {
        return {};
    }
    // Set after the header is read, which fills in the file's own format. Three bytes a pixel
    // follow, without row padding: 4 x 2 pixels take 24 bytes.
    header.format = PNG_FORMAT_RGB;
    RgbImage image;
    image.width = static_cast<int>(header.width);
    image.height = static_cast<int>(header.height);
    image.rgb.resize(PNG_IMAGE_SIZE(header));
    if (png_image_finish_read(&header, nullptr, image.rgb.data(), 0, nullptr) == 0) {
        return {};
    }
    return image;
}

RgbImage readPngFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened leaves `bytes` empty, which decodePng answers with an empty
    // image.
    return in.bad() ? RgbImage{} : decodePng(bytes);
}

RgbImage pictureOf(const LatticeModel& model, int scale) {
    LatticeSnapshot snapshot;
    snapshot.captureFrom(model);
    CellColors cells;
    composeCells(snapshot, cells);
    std::vector<uint8_t> view;
    RgbImage image;
    drawLatticeImage(cells, scale, view, image);
    return image;
}

}  // namespace quorlith::testing
