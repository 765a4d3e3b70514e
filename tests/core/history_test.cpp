// The mobile history after each sweep, and what a sweep draws.

#include <gtest/gtest.h>

#include <memory>

#include "model_probe.h"

namespace quorlith::testing {
namespace {

TEST(HistoryTest, PersistenceZeroOneAndBetween) {
    const auto probe = std::make_unique<ModelProbe>();  // 5.6 MB: not on the stack
    ModelProbe& m = *probe;
    m.initializeLatticeModel(3, 5, 4);  // no rules: the lattice stays as it is
    m.setPixelPersistence(0, 0.0);
    m.setPixelPersistence(1, 1.0);
    m.setPixelPersistence(2, 0.5);
    for (int s = 0; s < 5; ++s) {
        m.sweepOnce();
    }
    double geometric = 1.0;
    for (int s = 0; s < 5; ++s) {
        geometric = 0.5 * geometric + 1.0;
    }
    bool sawType[3] = {};
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) {
            const int t = m.getSiteValue(i, j);
            sawType[t] = true;
            EXPECT_EQ(m.getMobileHistory(0, i, j), t == 0 ? 1.0 : 0.0);
            EXPECT_EQ(m.getMobileHistory(1, i, j), t == 1 ? 6.0 : 0.0);
            EXPECT_EQ(m.getMobileHistory(2, i, j), t == 2 ? geometric : 0.0);
        }
    }
    ASSERT_TRUE(sawType[0] && sawType[1] && sawType[2]);
    EXPECT_EQ(m.getMobileHistoryMax(0), 1.0);
    EXPECT_EQ(m.getMobileHistoryMax(1), 6.0);
    EXPECT_EQ(m.getMobileHistoryMax(2), geometric);
}

TEST(HistoryTest, AbsentTypeKeepsMaximumOneAndTrailsFade) {
    const auto probe = std::make_unique<ModelProbe>();  // 5.6 MB: not on the stack
    ModelProbe& m = *probe;
    m.initializeLatticeModel(2, 3, 3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m.setSiteValue(i, j, 0);
        }
    }
    m.reinitHistory(0);
    m.reinitHistory(1);
    m.setPixelPersistence(1, 0.5);
    m.sweepOnce();
    EXPECT_EQ(m.getMobileHistoryMax(1), 1.0);
    m.setSiteValue(1, 1, 1);
    m.sweepOnce();
    m.setSiteValue(1, 1, 0);
    m.sweepOnce();
    m.sweepOnce();
    EXPECT_EQ(m.getMobileHistory(1, 1, 1), 0.25) << "a type that left fades by its persistence";
    EXPECT_EQ(m.getMobileHistoryMax(1), 1.0);
}

TEST(HistoryTest, OneByOneSweepMakesTwoAttempts) {
    const auto probe = std::make_unique<ModelProbe>();  // 5.6 MB: not on the stack
    ModelProbe& m = *probe;
    m.initializeLatticeModel(1, 1, 1);
    Ran0 copy = fRan0Source();
    m.sweepOnce();  // no rules: each attempt draws only its two indices
    for (int k = 0; k < 4; ++k) {
        copy.next();
    }
    EXPECT_EQ(fRan0Source().next(), copy.next());
}

}  // namespace
}  // namespace quorlith::testing
