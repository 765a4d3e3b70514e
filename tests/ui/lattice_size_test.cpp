// The lattice size the setup controls ask for, for views of every shape.

#include <gtest/gtest.h>

#include <string>

#include "ui/LatticeSize.h"

namespace quorlith {
namespace {

struct SizeCase {
    double width;
    double height;
    int resolution;
    int iMax;
    int jMax;
};

class LatticeSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(LatticeSizeTest, CellsAreSquareAndNoSideExceeds254) {
    const SizeCase& k = GetParam();
    const LatticeSize size = latticeSizeForView(k.width, k.height, k.resolution);
    EXPECT_EQ(size.iMax, k.iMax);
    EXPECT_EQ(size.jMax, k.jMax);
}

INSTANTIATE_TEST_SUITE_P(
    ViewSizes, LatticeSizeTest,
    ::testing::Values(SizeCase{502, 331, 100, 100, 65},
                      // 502 / (502 / 31) falls just below 31 in double precision.
                      SizeCase{502, 502, 31, 30, 30}, SizeCase{600, 400, 100, 119, 79},
                      SizeCase{1004, 600, 200, 254, 151}, SizeCase{502, 800, 200, 159, 254},
                      SizeCase{502, 502, 300, 254, 254},
                      // Both sides capped: the wide side first, then the tall one scales it back.
                      SizeCase{1004, 1506, 200, 169, 254},
                      // A view smaller than one cell has no room for a site.
                      SizeCase{100, 100, 4, 0, 0}),
    [](const ::testing::TestParamInfo<SizeCase>& info) {
        const SizeCase& k = info.param;
        return "view" + std::to_string(static_cast<int>(k.width)) + "x" +
               std::to_string(static_cast<int>(k.height)) + "at" + std::to_string(k.resolution);
    });

}  // namespace
}  // namespace quorlith
