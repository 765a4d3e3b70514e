// The census of sites by pixel type: exact counts, and a consistent lattice while running.

#include <gtest/gtest.h>

#include <memory>

#include "tests/core/model_probe.h"
#include "tests/support/heap_model.h"

namespace quorlith::testing {
namespace {

using SiteCensusTest = HeapModelTest<ModelProbe>;

TEST_F(SiteCensusTest, CountsEverySiteByTypeAndGivesFractions) {
    EXPECT_EQ(m.takeSiteCensus().sites, 0);
    EXPECT_EQ(m.takeSiteCensus().fraction(0), 0.0) << "no lattice: no division by zero";

    m.initializeLatticeModel(3, 2, 3);
    const int values[2][3] = {{2, 0, 2}, {2, 1, 2}};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) {
            m.setSiteValue(i, j, values[i][j]);
        }
    }
    const SiteCensus census = m.takeSiteCensus();
    EXPECT_EQ(census.numTypes, 3);
    EXPECT_EQ(census.sites, 6);
    EXPECT_EQ(census.count[0], 1);
    EXPECT_EQ(census.count[1], 1);
    EXPECT_EQ(census.count[2], 4);
    EXPECT_EQ(census.count[3], 0);
    EXPECT_DOUBLE_EQ(census.fraction(2), 4.0 / 6.0);
    EXPECT_EQ(census.fraction(-1), 0.0);
    EXPECT_EQ(census.fraction(MaxPixelTypes), 0.0);
}

// Counting while the run loop sweeps: under ThreadSanitizer this fails when the census reads the
// lattice without the model's lock.
TEST_F(SiteCensusTest, ACensusDuringARunCountsEachSiteOnce) {
    m.initializeLatticeModel(2, 64, 64);
    m.makeNewRule("flip", RuleReversibleFlip, 0, 1);
    m.setRuleParam(0, 1.0);
    m.setRuleIgnoreEnergy(0, 1);
    m.setSimulationSpeed(1000000000);
    m.runLatticeModel();
    const int64_t start = m.getSweepCount();
    for (int k = 0; k < 1000000 && (k < 200 || m.getSweepCount() < start + 3); ++k) {
        const SiteCensus census = m.takeSiteCensus();
        ASSERT_EQ(census.count[0] + census.count[1], 64 * 64);
    }
    m.stopLatticeModel();
    EXPECT_GE(m.getSweepCount(), start + 3);
}

}  // namespace
}  // namespace quorlith::testing
