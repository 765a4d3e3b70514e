/*
 * Turns an RgbImage into the bytes of a PNG file in memory. The image's sizes are checked first,
 * then libpng is called twice on the same pixels: once to learn the size, once to fill a buffer of
 * that size. A failure at either call comes back as text in the fault field, with no bytes.
 */
#include "picture/PngFile.h"

#include <png.h>

#include <cstring>

namespace quorlith {
namespace {

/// libpng's simplified interface: no setjmp to cross C++ frames, and it frees what it allocates.
png_image imageHeader(const RgbImage& image, bool fast) {
    png_image header;
    std::memset(&header, 0, sizeof header);
    header.version = PNG_IMAGE_VERSION;
    header.width = static_cast<png_uint_32>(image.width);
    header.height = static_cast<png_uint_32>(image.height);
    header.format = PNG_FORMAT_RGB;
    header.flags = fast ? PNG_IMAGE_FLAG_FAST : 0;
    return header;
}

}  // namespace

PngBytes encodePng(const RgbImage& image, bool fast) {
    PngBytes result;
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3) {
        result.fault = "no picture to write";
        return result;
    }
    // A positive stride tells libpng that the first row in memory is the top one, as RgbImage
    // stores it.
    const png_int_32 stride = image.width * 3;
    png_image header = imageHeader(image, fast);
    png_alloc_size_t size = 0;
    // A first call without memory measures; the second writes.
    if (png_image_write_to_memory(&header, nullptr, &size, 0, image.rgb.data(), stride, nullptr) ==
        0) {
        result.fault = std::string("PNG encoding failed: ") + header.message;
        png_image_free(&header);
        return result;
    }
    result.bytes.resize(size);
    header = imageHeader(image, fast);
    if (png_image_write_to_memory(&header, result.bytes.data(), &size, 0, image.rgb.data(), stride,
                                  nullptr) == 0) {
        result.fault = std::string("PNG encoding failed: ") + header.message;
        result.bytes.clear();
        png_image_free(&header);
        return result;
    }
    // libpng sets size to the bytes it really wrote, so the string ends where the file does.
    result.bytes.resize(size);
    return result;
}

}  // namespace quorlith
