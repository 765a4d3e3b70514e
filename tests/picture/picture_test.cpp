// The cell colours composed from a snapshot, the snapshot's copy, and the cells' geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "picture/LatticePicture.h"
#include "tests/picture/rectangle_reference.h"

namespace quorlith {
namespace {

// One type's share of a single site: its colour, and the three values that give its alpha, history
// / max * opacity.
struct Layer {
    double r, g, b;
    double history, max, opacity;
};

// Premultiplied means that r, g and b already carry the coverage: red 1 at alpha 0.5 is expected
// as 0.5, not as 1 with a separate weight.
struct StackCase {
    const char* name;
    std::vector<Layer> layers;  // type 0 first
    double r, g, b, coverage;   // expected, premultiplied over black
};

void PrintTo(const StackCase& c, std::ostream* out) {
    *out << c.name;
}

class CellStackTest : public ::testing::TestWithParam<StackCase> {};

TEST_P(CellStackTest, LaysTypesOverBlackInTypeOrder) {
    const StackCase& c = GetParam();
    // The snapshot is filled by hand instead of through capture, so a case can hold values such as
    // NaN or a zero maximum directly.
    LatticeSnapshot s;
    s.state = ModelStateReady;
    s.iMax = 1;
    s.jMax = 1;
    s.numTypes = static_cast<int>(c.layers.size());
    for (int t = 0; t < s.numTypes; ++t) {
        const Layer& l = c.layers[t];
        s.color[t][0] = l.r;
        s.color[t][1] = l.g;
        s.color[t][2] = l.b;
        s.opacity[t] = l.opacity;
        s.historyMax[t] = l.max;
        // With a single site, the history holds one value per type, so pushing in type order puts
        // type t at index t.
        s.history.push_back(l.history);
    }
    CellColors out;
    composeCells(s, out);
    ASSERT_EQ(out.rgba.size(), 4U);
    // The colours are held in single precision, so decimals such as 0.2 are matched within 1e-6
    // and not exactly.
    EXPECT_NEAR(out.rgba[0], c.r, 1e-6);
    EXPECT_NEAR(out.rgba[1], c.g, 1e-6);
    EXPECT_NEAR(out.rgba[2], c.b, 1e-6);
    EXPECT_NEAR(out.rgba[3], c.coverage, 1e-6);
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Each layer leaves 1 - alpha of what is beneath and adds colour * alpha. For red then green at
// 0.5 each, red falls from 0.5 to 0.25, green is 0.5, and coverage is 0.5 * 0.5 + 0.5 = 0.75. A
// zero history over a zero maximum is 0 / 0, which must count as clear and not spread NaN into the
// colour.
INSTANTIATE_TEST_SUITE_P(
    Stacks, CellStackTest,
    ::testing::Values(
        StackCase{
            "own type at full strength", {{0.2, 0.4, 0.6, 1.0, 1.0, 1.0}}, 0.2, 0.4, 0.6, 1.0},
        // alpha = 0.5 / 2.0 x 0.8 = 0.2
        StackCase{"alpha from history, maximum and opacity",
                  {{1.0, 0.5, 0.0, 0.5, 2.0, 0.8}},
                  0.2,
                  0.1,
                  0.0,
                  0.2},
        StackCase{"no history stays black", {{1.0, 1.0, 1.0, 0.0, 1.0, 1.0}}, 0, 0, 0, 0},
        StackCase{"opacity 0 never shows", {{1.0, 1.0, 1.0, 1.0, 1.0, 0.0}}, 0, 0, 0, 0},
        // red at 0.5, then green at 0.5 over it: green on top
        StackCase{"the higher type on top",
                  {{1, 0, 0, 1, 1, 0.5}, {0, 1, 0, 1, 1, 0.5}},
                  0.25,
                  0.5,
                  0.0,
                  0.75},
        StackCase{"an opaque higher type hides the lower",
                  {{1, 0, 0, 1, 1, 1.0}, {0, 0, 1, 1, 1, 1.0}},
                  0.0,
                  0.0,
                  1.0,
                  1.0},
        StackCase{"alpha clamped to 1", {{0.5, 0.5, 0.5, 3.0, 1.0, 1.0}}, 0.5, 0.5, 0.5, 1.0},
        StackCase{"no maximum yet counts as clear", {{1, 1, 1, 0.0, 0.0, 1.0}}, 0, 0, 0, 0},
        StackCase{"NaN history counts as clear", {{1, 1, 1, NaN, 1.0, 1.0}}, 0, 0, 0, 0},
        // Colour components are clamped to 0..1 before they are laid over anything.
        StackCase{"a component above 1 shines no brighter than 1",
                  {{2.0, 0.5, 7.0, 1, 1, 0.5}},
                  0.5,
                  0.25,
                  0.5,
                  0.5},
        StackCase{"a negative component takes nothing from the type beneath",
                  {{1, 1, 0, 1, 1, 1.0}, {-1.0, 0.5, -3.0, 1, 1, 0.5}},
                  0.5,
                  0.75,
                  0.0,
                  1.0},
        // (0.5, 0, 0.25) at coverage 0.5, then (0.2, 1, 0) at 0.5 over it
        StackCase{"out-of-range components on two types stacked",
                  {{3.0, -2.0, 0.5, 1, 1, 0.5}, {0.2, 5.0, -1.0, 1, 1, 0.5}},
                  0.35,
                  0.5,
                  0.125,
                  0.75}));

TEST(LatticeSnapshotTest, CopiesOnlyTheSitesInUseAndPlacesTexelsByColumnAndRow) {
    auto m = std::make_unique<testing::DrawnFields>();
    // The sides differ so that swapping column and row would change the size or the values.
    const int iMax = 3;
    const int jMax = 2;
    for (int i = 0; i < iMax; ++i) {
        for (int j = 0; j < jMax; ++j) {
            // The six values run from 0.1 at (0,0) to 0.31 at (2,1), so a value read from the
            // wrong site is noticed.
            m->history[1][i][j] = 0.1 * (i + 1) + 0.01 * j;  // distinct per site
        }
    }
    // This is the first column past the lattice but still inside the array, where a copy running
    // one column too far would pick it up.
    m->history[1][iMax][0] = 99.0;  // outside the lattice: must not be copied
    // With maximum, opacity and red all 1, type 1's alpha equals its history and so does the red
    // channel. Type 0 keeps opacity 0 and adds nothing.
    m->historyMax[0] = m->historyMax[1] = 1.0;
    m->alpha[1] = 1.0;
    m->color[1][0] = 1.0;  // red shows type 1's history

    LatticeSnapshot s;
    s.capture(ModelStateRunning, iMax, jMax, 2, m->color, m->alpha, m->history, m->historyMax);
    EXPECT_EQ(s.state, ModelStateRunning);
    // 2 types * 3 columns * 2 rows = 12 values, without the unused capacity of the model's arrays.
    ASSERT_EQ(s.history.size(), 2U * iMax * jMax);
    CellColors out;
    composeCells(s, out);
    ASSERT_EQ(out.width, iMax);
    ASSERT_EQ(out.height, jMax);
    for (int i = 0; i < iMax; ++i) {
        for (int j = 0; j < jMax; ++j) {
            EXPECT_DOUBLE_EQ(s.historyAt(1, i, j), m->history[1][i][j]);
            EXPECT_EQ(s.historyAt(0, i, j), 0.0);
            EXPECT_NEAR(out.at(i, j)[0], m->history[1][i][j], 1e-6) << "site " << i << "," << j;
        }
    }
}

TEST(LatticeSnapshotTest, CutsSizesBeyondTheArrays) {
    auto m = std::make_unique<testing::DrawnFields>();
    LatticeSnapshot s;
    // One argument is too large, one negative and one a single type too many, so each limit is
    // tested in the same call.
    s.capture(ModelStateReady, MaxLatticeSide + 5, -3, MaxPixelTypes + 1, m->color, m->alpha,
              m->history, m->historyMax);
    EXPECT_EQ(s.iMax, MaxLatticeSide);
    EXPECT_EQ(s.jMax, 0);
    EXPECT_EQ(s.numTypes, MaxPixelTypes);
    // Zero rows leave no sites to copy, even with the columns and types at their limits.
    EXPECT_TRUE(s.history.empty());
}

// The first four values describe the view and its lattice; the rest, from `spacing` on, is the
// geometry expected from them.
struct GeometryCase {
    const char* name;
    double width, height;
    int iMax;
    double spacing;
    bool grid;
    double startOffset, side;
    int rows;
};

void PrintTo(const GeometryCase& c, std::ostream* out) {
    *out << c.name;
}

class CellGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(CellGeometryTest, PlacesCellsOnThePitch) {
    const GeometryCase& c = GetParam();
    const CellGeometry g = CellGeometry::forView(c.width, c.height, c.iMax);
    EXPECT_DOUBLE_EQ(g.spacing, c.spacing);
    EXPECT_EQ(g.grid, c.grid);
    EXPECT_DOUBLE_EQ(g.startOffset, c.startOffset);
    EXPECT_DOUBLE_EQ(g.side, c.side);
    EXPECT_EQ(g.rows, c.rows);
}

// Spacing is width / iMax. Up to 8 a cell's side is spacing + 1, above 8 it is spacing - 2 after
// an offset of 2. At 8.0 and height 400, origins 0 to 400 give 51 rows, the last one exactly on
// the edge. At 8.5, row 46 starts at 393 and row 47 would start at 401.5, so there are 47. A view
// lower than the offset still has one row, and a missing lattice or view gives zeros instead of a
// division by zero.
INSTANTIATE_TEST_SUITE_P(
    Views, CellGeometryTest,
    ::testing::Values(
        // rows: origins offset + k s <= height
        GeometryCase{"exactly 8 overlaps", 800, 400, 100, 8.0, false, 0.0, 9.0, 51},
        GeometryCase{"above 8 shows the grid", 850, 400, 100, 8.5, true, 2.0, 6.5, 47},
        GeometryCase{"fractional small cells", 157, 90, 23, 157.0 / 23, false, 0.0,
                     157.0 / 23 + 1.0, 14},
        GeometryCase{"view lower than one gap", 100, 1, 5, 20.0, true, 2.0, 18.0, 1},
        GeometryCase{"no lattice", 100, 100, 0, 0.0, false, 0.0, 0.0, 0},
        GeometryCase{"no view", 0, 100, 10, 0.0, false, 0.0, 0.0, 0}));

}  // namespace
}  // namespace quorlith
