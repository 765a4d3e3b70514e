// The pictures of PNG files at 1 to 8 pixels per site, against the lattice drawn the literal way
// (one rectangle per type and cell), and PNG files decoded again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "picture/LatticeImage.h"
#include "picture/PngFile.h"
#include "tests/picture/rectangle_reference.h"
#include "tests/support/png_reading.h"

namespace quorlith {
namespace {

/// Allowed difference per channel, out of 255: the picture is composed in single precision and
/// rounded to 8 bits once; the literal drawing rounds nothing.
constexpr int kTolerance = 3;

// One lattice to draw: `iMax` by `jMax` sites of `types` pixel types, at `scale` image pixels per
// site in both directions, so 12x7 at 3 gives a 36x21 picture.
struct ImageCase {
    const char* name;
    int types, iMax, jMax, scale;
    bool translucent;  // random histories and opacities, else each site its own type, opaque
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `ImageCase`; without it a failing case would be printed as raw bytes.
void PrintTo(const ImageCase& c, std::ostream* out) {
    *out << c.name << " (" << c.iMax << "x" << c.jMax << " at " << c.scale << ")";
}

class LatticeImageTest : public ::testing::TestWithParam<ImageCase> {};

// Draws the same fields twice, through snapshot, cells and image on one side and through the
// reference on the other, then compares each channel of each pixel.
TEST_P(LatticeImageTest, IsTheViewOfItsSizeDrawnRectangleByRectangle) {
    const ImageCase& c = GetParam();
    auto m = std::make_unique<testing::DrawnFields>();
    m->fillRandom(c.types, c.iMax, c.jMax, c.translucent);
    LatticeSnapshot snapshot;
    snapshot.capture(ModelStateReady, c.iMax, c.jMax, c.types, m->color, m->alpha, m->history,
                     m->historyMax);
    CellColors cells;
    composeCells(snapshot, cells);
    std::vector<uint8_t> view;
    RgbImage image;
    drawLatticeImage(cells, c.scale, view, image);

    // Built from the same `m` as the snapshot, so a difference in the pictures comes from the
    // drawing and not from the input.
    const testing::ReferenceInput in = m->reference(ModelStateReady, c.types, c.iMax, c.jMax);
    const testing::ReferencePicture want =
        testing::drawRectangles(in, c.iMax * c.scale, c.jMax * c.scale);
    // These three have to stop the test on failure: the loop below indexes `rgb` by the
    // reference's size without any bounds check.
    ASSERT_EQ(image.width, want.width);
    ASSERT_EQ(image.height, want.height);
    ASSERT_EQ(image.rgb.size(), static_cast<size_t>(want.width) * want.height * 3);
    int differing = 0;
    std::ostringstream first;
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
            // Integer scales put every rectangle edge between pixel centres.
            ASSERT_FALSE(want.isOnEdge(x, y));
            // The image stores its top row first while the reference counts `y` from the bottom,
            // so rows are flipped. In a 36x21 picture, y = 0 is row 20 and starts at byte 20 * 36
            // * 3 = 2160.
            const uint8_t* got =
                &image.rgb[(static_cast<size_t>(want.height - 1 - y) * want.width + x) * 3];
            const double* rgb = want.at(x, y);
            bool same = true;
            for (int k = 0; k < 3; ++k) {
                // The reference holds unrounded channels from 0 to 1, so they are scaled to 255
                // here, and the tolerance also has to cover the image's own rounding.
                same = same && std::abs(got[k] - rgb[k] * 255.0) <= kTolerance;
            }
            // The increment runs for each differing pixel, but only the first five are described,
            // which keeps the message short when a whole picture is wrong.
            if (!same && ++differing <= 5) {
                // The `int{}` makes the stream print numbers; a `uint8_t` would come out as a
                // character.
                first << " (" << x << "," << y << " from bottom: got " << int{got[0]} << " "
                      << int{got[1]} << " " << int{got[2]} << ", want " << rgb[0] * 255 << " "
                      << rgb[1] * 255 << " " << rgb[2] * 255 << ")";
            }
        }
    }
    EXPECT_EQ(differing, 0) << first.str();
}

// Apart from the single site, the lattices are not square, so swapped width and height would show.
INSTANTIATE_TEST_SUITE_P(Images, LatticeImageTest,
                         ::testing::Values(ImageCase{"one pixel per site", 3, 23, 9, 1, true},
                                           ImageCase{"opaque at one pixel", 2, 17, 11, 1, false},
                                           ImageCase{"three pixels per site", 3, 12, 7, 3, true},
                                           ImageCase{"the widest cell without a grid", 2, 6, 5, 8,
                                                     true},
                                           ImageCase{"ten types", 10, 9, 8, 2, true},
                                           ImageCase{"a single site", 2, 1, 1, 4, true}));

TEST(LatticeImageScaleTest, ScalesThatTheWindowDrawsWithAGridOrNotAtAllGiveNoImage) {
    CellColors cells;
    cells.width = 2;
    cells.height = 2;
    // 2 x 2 cells with four channels each, all at full value.
    cells.rgba.assign(16, 1.0F);
    std::vector<uint8_t> view;
    RgbImage image;
    for (const int scale : {MinImageScale - 1, MaxImageScale + 1}) {
        drawLatticeImage(cells, scale, view, image);
        EXPECT_EQ(image.width, 0) << scale;
        EXPECT_TRUE(image.rgb.empty()) << scale;
    }
    drawLatticeImage(cells, MaxImageScale, view, image);
    EXPECT_EQ(image.width, 2 * MaxImageScale);
    // Compares with a vector of the image's own length filled with 255, so a single darker byte,
    // such as from a grid line, fails.
    EXPECT_EQ(image.rgb, std::vector<uint8_t>(image.rgb.size(), 255)) << "white, no grid";
}

/// Images that exercise the filters and zlib: noise in odd sizes (no row padding to hide behind),
/// one pixel, a picture of repeated pixels and rows, and one larger than zlib's window.
std::vector<std::pair<const char*, RgbImage>> pngImages() {
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(3);
    const auto noise = [&random](int width, int height) {
        RgbImage image{width, height, {}};
        for (int k = 0; k < width * height * 3; ++k) {
            image.rgb.push_back(static_cast<uint8_t>(random()));
        }
        return image;
    };
    RgbImage blocks{24, 16, {}};
    for (int y = 0; y < blocks.height; ++y) {
        for (int x = 0; x < blocks.width; ++x) {
            // Each 4x4 block has one shade, wrapped to 8 bits: at x = 23, y = 15 it is 37 * 5 + 91
            // * 3 = 458, stored as 202, with 53 as green.
            const uint8_t shade = static_cast<uint8_t>(37 * (x / 4) + 91 * (y / 4));
            blocks.rgb.insert(blocks.rgb.end(), {shade, static_cast<uint8_t>(255 - shade), 7});
        }
    }
    // The order matters: `LevelZeroStoresAndLevelNineCompresses` takes the blocks by index 2. The
    // last image holds 301 * 97 * 3 = 87591 bytes, against zlib's window of 32768.
    return {{"noise", noise(37, 5)},
            {"one pixel", noise(1, 1)},
            {"blocks", blocks},
            {"beyond the window", noise(301, 97)}};
}

TEST(PngFileTest, DecodesToThePixelsItWasGivenAndTheSameImageGivesTheSameBytes) {
    for (const auto& [name, image] : pngImages()) {
        // zlib's own levels run from -1 (its default) to 9; 12 lies above them and must still
        // encode without a fault and decode to the same pixels.
        for (const int level : {-1, 0, 1, 3, 6, 9, 12}) {
            for (const PngFilter filter :
                 {PngFilter::None, PngFilter::Sub, PngFilter::Up, PngFilter::NoneOrUp}) {
                const PngCompression compression{level, filter};
                const std::string what = std::string(name) + ", level " + std::to_string(level) +
                                         ", filter " + std::to_string(static_cast<int>(filter));
                const PngBytes png = encodePng(image, compression);
                ASSERT_EQ(png.fault, "") << what;
                ASSERT_EQ(png.bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << what;
                const RgbImage back = testing::decodePng(png.bytes);
                EXPECT_EQ(back.width, image.width) << what;
                EXPECT_EQ(back.height, image.height) << what;
                EXPECT_EQ(back.rgb, image.rgb) << what;
                // A second encoding has to match byte for byte, which would catch output that
                // depends on leftover memory or on the time.
                EXPECT_EQ(encodePng(image, compression).bytes, png.bytes) << what;
            }
        }
    }
}

TEST(PngFileTest, LevelZeroStoresAndLevelNineCompresses) {
    const RgbImage blocks = pngImages()[2].second;
    const auto size = [&blocks](int level, PngFilter filter) {
        return encodePng(blocks, {level, filter}).bytes.size();
    };
    // Stored data cannot shrink, and PNG adds a filter byte per row and its chunks, so the file
    // must exceed the 1152 bytes of pixels.
    EXPECT_GT(size(0, PngFilter::None), blocks.rgb.size()) << "level 0 stores";
    // The repeated blocks have to fit in fewer than 288 bytes, headers included.
    EXPECT_LT(size(9, PngFilter::None), blocks.rgb.size() / 4);
}

TEST(PngFileTest, RefusesAnEmptyOrShortImage) {
    RgbImage image;
    // An image without pixels must be reported through `fault`.
    EXPECT_NE(encodePng(image, kPicturePng).fault, "");
    image.width = 2;
    image.height = 2;
    image.rgb.assign(11, 0);  // one byte short
    const PngBytes png = encodePng(image, kPicturePng);
    EXPECT_NE(png.fault, "");
    EXPECT_TRUE(png.bytes.empty());
}

}  // namespace
}  // namespace quorlith
