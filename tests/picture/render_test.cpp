// The picture of a whole view, pixel by pixel, compared with the picture drawn the literal way
// (one rectangle per type and cell), without a display.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <vector>

#include "picture/LatticePicture.h"
#include "tests/picture/rectangle_reference.h"

namespace quorlith::testing {
namespace {

constexpr int kTolerance = 2;  // out of 255: the picture rounds once, the literal drawing never

// The lattice is given in sites and the view in points, independently of each other, so the
// spacing width / iMax can be fractional or below 1.
struct RenderCase {
    const char* name;
    int types, iMax, jMax;
    int width, height;  // points
    int pixelsPerPoint;
};

void PrintTo(const RenderCase& c, std::ostream* out) {
    *out << c.name << " (" << c.iMax << "x" << c.jMax << " in " << c.width << "x" << c.height
         << " at " << c.pixelsPerPoint << ")";
}

/// Whether the view of `f` that renderView composes is the one its rectangles draw.
::testing::AssertionResult rendersAsRectangles(const DrawnFields& f, const RenderCase& c) {
    LatticeSnapshot snapshot;
    snapshot.capture(ModelStateRunning, c.iMax, c.jMax, c.types, f.color, f.alpha, f.history,
                     f.historyMax);
    CellColors cells;
    composeCells(snapshot, cells);
    std::vector<uint8_t> picture;
    const int pixelWidth = c.width * c.pixelsPerPoint;
    const int pixelHeight = c.height * c.pixelsPerPoint;
    // The view is passed both in points and in pixels: the spacing and the grid follow from the
    // points, while the pixels set how finely they are drawn.
    renderView(cells, c.width, c.height, pixelWidth, pixelHeight, picture);
    // The reader below indexes the picture by these sizes, so a wrong size has to end the
    // comparison here.
    if (picture.size() != static_cast<size_t>(pixelWidth) * pixelHeight * 4) {
        return ::testing::AssertionFailure() << "a picture of " << picture.size() << " bytes";
    }
    // Alpha is the fourth byte of each pixel, and matchesReference sees only three channels, so it
    // is checked separately.
    for (size_t k = 3; k < picture.size(); k += 4) {
        if (picture[k] != 255) {
            return ::testing::AssertionFailure() << "the picture is not opaque at byte " << k;
        }
    }
    // `in` points into f's arrays without copying them; f outlives the comparison.
    const ReferenceInput in = f.reference(ModelStateRunning, c.types, c.iMax, c.jMax);
    const ReferencePicture want = drawRectangles(in, c.width, c.height, c.pixelsPerPoint);
    return matchesReference(
        want, pixelWidth, pixelHeight,
        [&](int x, int y) {
            // No flip is needed here: renderView's rows are read from the bottom up, like the
            // reference's.
            const uint8_t* p = &picture[(static_cast<size_t>(y) * pixelWidth + x) * 4];
            return std::array<int, 3>{p[0], p[1], p[2]};
        },
        kTolerance);
}

class RenderViewTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderViewTest, DrawsTheRectanglesOfEveryTypeAndCell) {
    const RenderCase& c = GetParam();
    auto f = std::make_unique<DrawnFields>();
    f->fillRandom(c.types, c.iMax, c.jMax, true);
    EXPECT_TRUE(rendersAsRectangles(*f, c));
}

// The spacing decides what a case reaches. 170 / 20 = 8.5 shows the grid, and 160 / 20 = 8 is the
// last width without it. 96 / 16 = 6 puts 17 row origins into 100 points, so 5 rows repeat. 200 /
// 254 is about 0.79 with a reach of 1.79, so a pixel centre lies under two or three columns; 40 /
// 254 is about 0.16 with a reach of 1.16, which makes seven or eight.
INSTANTIATE_TEST_SUITE_P(
    Views, RenderViewTest,
    ::testing::Values(RenderCase{"grid above 8 points", 3, 20, 12, 170, 110, 1},
                      RenderCase{"overlap at exactly 8 points", 3, 20, 12, 160, 100, 1},
                      RenderCase{"repeated upward", 2, 16, 5, 96, 100, 1},
                      RenderCase{"fractional cells", 3, 23, 9, 157, 90, 1},
                      RenderCase{"fractional grid cells", 2, 11, 7, 107, 80, 1},
                      RenderCase{"ten types", 10, 12, 10, 90, 80, 1},
                      RenderCase{"two pixels a point, overlapping", 3, 20, 12, 120, 70, 2},
                      RenderCase{"two pixels a point, grid", 2, 9, 5, 90, 60, 2},
                      RenderCase{"one-site lattice", 2, 1, 1, 30, 50, 1},
                      RenderCase{"cells of 1 point", 2, 60, 30, 60, 40, 1},
                      RenderCase{"full lattice, as in the window", 3, 254, 254, 544, 566, 1},
                      // Cells narrower than a point: each pixel lies under two or three.
                      RenderCase{"full lattice in a shrunk view", 3, 254, 254, 200, 150, 1},
                      RenderCase{"shrunk view, two pixels a point", 3, 254, 40, 200, 60, 2},
                      RenderCase{"many cells to a pixel", 2, 254, 20, 40, 30, 1}));

struct ColourCase {
    const char* name;
    std::vector<std::array<double, 3>> colours;  // type 0 first
};

void PrintTo(const ColourCase& c, std::ostream* out) {
    *out << c.name;
}

class OutOfRangeColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(OutOfRangeColourTest, DrawsEachComponentClampedToZeroToOne) {
    const ColourCase& c = GetParam();
    const int types = static_cast<int>(c.colours.size());
    // 160 / 20 is a spacing of 8, so cells overlap by a point and the clamped colours are also
    // blended between neighbours.
    const RenderCase view{c.name, types, 20, 12, 160, 100, 1};
    auto f = std::make_unique<DrawnFields>();
    f->fillRandom(types, view.iMax, view.jMax, true);
    for (int t = 0; t < types; ++t) {
        // The colours have to be replaced after fillRandom, which writes random ones; its
        // opacities, maxima and histories stay in use.
        std::copy(c.colours[t].begin(), c.colours[t].end(), f->color[t]);
    }
    EXPECT_TRUE(rendersAsRectangles(*f, view));
}

// Clamping applies to each component before blending: (0.3, 4.0, 0.2) draws as (0.3, 1, 0.2), and
// (1e6, -1e6, 0.5) as (1, 0, 0.5). Clamping the blended result instead would let a bright or
// negative layer change what the other types show.
INSTANTIATE_TEST_SUITE_P(
    Colours, OutOfRangeColourTest,
    ::testing::Values(ColourCase{"above 1", {{2.0, 1.5, 100.0}, {0.3, 4.0, 0.2}}},
                      ColourCase{"below 0", {{0.9, 0.8, 0.7}, {-1.0, 0.5, -0.01}}},
                      ColourCase{"both on three types stacked",
                                 {{3.0, -2.0, 0.5}, {-0.5, 1.0, 2.5}, {1e6, -1e6, 0.5}}}));

TEST(RenderViewTest, WithoutCellsThePictureIsBlack) {
    std::vector<uint8_t> picture;
    // Default cells stand for a view drawn before there is a lattice; the buffer must still be
    // filled to its full 40 * 30 * 4 = 4800 bytes.
    renderView(CellColors{}, 40, 30, 40, 30, picture);
    ASSERT_EQ(picture.size(), 40U * 30 * 4);
    for (size_t k = 0; k < picture.size(); k += 4) {
        // The bytes are unsigned and add up as int, so a sum of 0 means that all three are 0.
        ASSERT_EQ(picture[k] + picture[k + 1] + picture[k + 2], 0);
        ASSERT_EQ(picture[k + 3], 255);
    }
}

}  // namespace
}  // namespace quorlith::testing
