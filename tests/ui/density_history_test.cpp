// The densities the live plot draws: the latest censuses of every type, oldest first.

#include <gtest/gtest.h>

#include "model/SiteCensus.h"
#include "ui/DensityHistory.h"

namespace quorlith {
namespace {

TEST(DensityHistoryTest, KeepsTheLatestSamplesOfEveryTypeOldestFirst) {
    DensityHistory history;
    EXPECT_EQ(history.size(), 0);
    SiteCensus census;
    census.numTypes = 2;
    census.sites = 1000;
    for (int k = 0; k < DensityHistory::Capacity + 44; ++k) {
        census.count[0] = k;
        census.count[1] = 1000 - k;
        history.add(census, 10 * k);
    }
    ASSERT_EQ(history.size(), DensityHistory::Capacity);
    EXPECT_DOUBLE_EQ(history.fraction(0, 0), 0.044);  // samples 0..43 dropped out
    EXPECT_DOUBLE_EQ(history.fraction(0, 1), 0.956);
    EXPECT_DOUBLE_EQ(history.fraction(DensityHistory::Capacity - 1, 0), 0.299);
    EXPECT_EQ(history.fraction(DensityHistory::Capacity, 0), 0.0);
    EXPECT_EQ(history.fraction(0, 2), 0.0);
    EXPECT_EQ(history.sweepOf(0), 440);  // each sample keeps its sweep
    EXPECT_EQ(history.sweepOf(DensityHistory::Capacity - 1), 2990);
    history.clear();
    EXPECT_EQ(history.size(), 0);
    history.add(census, 7);
    EXPECT_DOUBLE_EQ(history.fraction(0, 0), 0.299);
    EXPECT_EQ(history.sweepOf(0), 7);
}

}  // namespace
}  // namespace quorlith
