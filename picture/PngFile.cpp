#include "picture/PngFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quorlith {
namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
constexpr int kBytesPerPixel = 3;
// Length, type and CRC around a chunk's data.
constexpr size_t kChunkFrame = 12;
constexpr size_t kHeaderData = 13;

void putBigEndian(std::string& out, size_t at, uint32_t value) {
    out[at] = static_cast<char>(value >> 24);
    out[at + 1] = static_cast<char>(value >> 16);
    out[at + 2] = static_cast<char>(value >> 8);
    out[at + 3] = static_cast<char>(value);
}

/// Fills in the length and the CRC of the chunk whose length field is at `start` and whose
/// `dataSize` bytes of data follow its type; `out` already has room for the CRC.
void sealChunk(std::string& out, size_t start, size_t dataSize) {
    putBigEndian(out, start, static_cast<uint32_t>(dataSize));
    const auto* typeAndData = reinterpret_cast<const Bytef*>(out.data() + start + 4);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), typeAndData, static_cast<uInt>(4 + dataSize));
    putBigEndian(out, start + 8 + dataSize, static_cast<uint32_t>(crc));
}

/// Row `y` of the image as PNG stores it: the filter's type byte, then the filtered bytes.
void filterRow(const RgbImage& image, int y, PngFilter filter, uint8_t* out) {
    const size_t stride = static_cast<size_t>(image.width) * kBytesPerPixel;
    const uint8_t* row = &image.rgb[y * stride];
    if (filter == PngFilter::NoneOrUp) {
        filter =
            y > 0 && std::equal(row, row + stride, row - stride) ? PngFilter::Up : PngFilter::None;
    }
    out[0] = static_cast<uint8_t>(filter);
    uint8_t* to = out + 1;
    if (filter == PngFilter::Sub) {
        std::copy(row, row + kBytesPerPixel, to);
        for (size_t k = kBytesPerPixel; k < stride; ++k) {
            to[k] = static_cast<uint8_t>(row[k] - row[k - kBytesPerPixel]);
        }
    } else if (filter == PngFilter::Up && y > 0) {
        const uint8_t* above = row - stride;
        for (size_t k = 0; k < stride; ++k) {
            to[k] = static_cast<uint8_t>(row[k] - above[k]);
        }
    } else {
        std::copy(row, row + stride, to);  // also Up on the first row, whose row above is zeros
    }
}

}  // namespace

PngBytes encodePng(const RgbImage& image, PngCompression compression) {
    PngBytes result;
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<size_t>(image.width) * image.height * kBytesPerPixel) {
        result.fault = "no picture to write";
        return result;
    }
    z_stream zs{};
    if (deflateInit(&zs, std::clamp(compression.level, 0, 9)) != Z_OK) {
        result.fault = "PNG encoding failed: no memory for zlib";
        return result;
    }
    const size_t rowSize = 1 + static_cast<size_t>(image.width) * kBytesPerPixel;
    const uLong bound = deflateBound(&zs, static_cast<uLong>(rowSize * image.height));
    std::string& out = result.bytes;
    out.resize(kSignature.size() + kChunkFrame + kHeaderData + kChunkFrame + bound + kChunkFrame);
    std::copy(kSignature.begin(), kSignature.end(), out.begin());

    size_t at = kSignature.size();
    out.replace(at + 4, 4, "IHDR");
    putBigEndian(out, at + 8, static_cast<uint32_t>(image.width));
    putBigEndian(out, at + 12, static_cast<uint32_t>(image.height));
    // 8 bits, colour type 2 (RGB), deflate, adaptive filtering (per row), no interlace.
    const char depthAndKinds[] = {8, 2, 0, 0, 0};
    out.replace(at + 16, sizeof depthAndKinds, depthAndKinds, sizeof depthAndKinds);
    sealChunk(out, at, kHeaderData);
    at += kChunkFrame + kHeaderData;

    // The rows are filtered one at a time into a buffer of one row and compressed from there
    // straight into the chunk.
    const size_t idat = at;
    out.replace(idat + 4, 4, "IDAT");
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + idat + 8);
    zs.avail_out = static_cast<uInt>(bound);
    std::vector<uint8_t> row(rowSize);
    int status = Z_OK;
    for (int y = 0; y < image.height && status == Z_OK; ++y) {
        filterRow(image, y, compression.filter, row.data());
        zs.next_in = row.data();
        zs.avail_in = static_cast<uInt>(rowSize);
        status = deflate(&zs, y + 1 == image.height ? Z_FINISH : Z_NO_FLUSH);
    }
    const size_t compressed = zs.total_out;
    deflateEnd(&zs);
    if (status != Z_STREAM_END) {
        result.bytes.clear();
        result.fault = "PNG encoding failed: zlib status " + std::to_string(status);
        return result;
    }
    sealChunk(out, idat, compressed);
    at = idat + kChunkFrame + compressed;

    out.replace(at + 4, 4, "IEND");
    sealChunk(out, at, 0);
    out.resize(at + kChunkFrame);
    return result;
}

}  // namespace quorlith
