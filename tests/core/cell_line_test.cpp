// The cells of a straight segment: both ends, no gaps, no cell twice, the cells nearest the line.

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "model/CellLine.h"

namespace quorlith::testing {
namespace {

using Cells = std::vector<std::pair<int, int>>;

// Walks the cells between two end cells with forEachCellOnLine and compares them with a list
// written out by hand. Each SegmentCase in the table becomes one test, named after the case.
// Comparing whole lists in order catches a gap, a repeated cell, a missing end and a walk in the
// wrong direction at once.
struct SegmentCase {
    const char* name;
    GridCell from, to;
    Cells cells;  // in order from `from`
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of the
// struct's raw bytes.
void PrintTo(const SegmentCase& c, std::ostream* out) {
    *out << c.name;
}

class CellLineTest : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(CellLineTest, VisitsTheCellsOfTheSegmentInOrder) {
    const SegmentCase& c = GetParam();
    Cells visited;
    forEachCellOnLine(c.from, c.to, [&](int i, int j) { visited.emplace_back(i, j); });
    EXPECT_EQ(visited, c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, CellLineTest,
    ::testing::Values(
        SegmentCase{"OneCell", {3, 4}, {3, 4}, {{3, 4}}},
        SegmentCase{"Neighbours", {3, 4}, {4, 4}, {{3, 4}, {4, 4}}},
        SegmentCase{"Rightward", {0, 2}, {5, 2}, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        SegmentCase{"Leftward", {5, 2}, {2, 2}, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
        SegmentCase{"Upward", {1, 0}, {1, 3}, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        SegmentCase{"Downward", {1, 3}, {1, 1}, {{1, 3}, {1, 2}, {1, 1}}},
        SegmentCase{"Diagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        SegmentCase{"AntiDiagonal", {3, 0}, {0, 3}, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        SegmentCase{"ShallowRising",
                    {0, 0},
                    {6, 2},
                    {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        SegmentCase{"SteepFalling",
                    {2, 6},
                    {0, 0},
                    {{2, 6}, {2, 5}, {1, 4}, {1, 3}, {1, 2}, {0, 1}, {0, 0}}},
        SegmentCase{"IntoNegativeCells", {1, 0}, {-2, -1}, {{1, 0}, {0, 0}, {-1, -1}, {-2, -1}}}),
    [](const ::testing::TestParamInfo<SegmentCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quorlith::testing
