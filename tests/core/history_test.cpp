// The mobile history after each sweep, and what a sweep draws.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "model/HistoryFade.h"
#include "tests/core/model_probe.h"
#include "tests/support/heap_model.h"

namespace quorlith::testing {
namespace {

using HistoryTest = HeapModelTest<ModelProbe>;

// After a sweep a site's history for a type is persistence * old value, plus 1 where the type
// sits. Histories start at 1 for the type present, so persistence 0 stays at 1 and persistence 1
// reaches 1 + 5 = 6.
TEST_F(HistoryTest, PersistenceZeroOneAndBetween) {
    m.initializeLatticeModel(3, 5, 4);  // no rules: the lattice stays as it is
    m.setPixelPersistence(0, 0.0);
    m.setPixelPersistence(1, 1.0);
    m.setPixelPersistence(2, 0.5);
    for (int s = 0; s < 5; ++s) {
        m.sweepOnce();
    }
    // Runs 1, 1.5, 1.75, 1.875, 1.9375, 1.96875. These are exact in binary, which is why the
    // comparisons below can ask for equality.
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
    // The maxima below hold only for types that have a site. Without this check a type missing
    // from the fill would fail there for a misleading reason.
    ASSERT_TRUE(sawType[0] && sawType[1] && sawType[2]);
    EXPECT_EQ(m.getMobileHistoryMax(0), 1.0);
    EXPECT_EQ(m.getMobileHistoryMax(1), 6.0);
    EXPECT_EQ(m.getMobileHistoryMax(2), geometric);
}

TEST_F(HistoryTest, AbsentTypeKeepsMaximumOneAndTrailsFade) {
    m.initializeLatticeModel(2, 3, 3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m.setSiteValue(i, j, 0);
        }
    }
    // The lattice is now all type 0, and the history has to agree with it. The 0.25 expected at
    // the end requires type 1 to start from 0 at site (1,1).
    m.reinitHistory(0);
    m.reinitHistory(1);
    m.setPixelPersistence(1, 0.5);
    m.sweepOnce();
    // Type 1 has no site and no trail, so its largest history is 0. The reported maximum does not
    // go below 1.
    EXPECT_EQ(m.getMobileHistoryMax(1), 1.0);
    // Site (1,1) holds type 1 for one sweep and then loses it: its history goes 0.5 * 0 + 1 = 1,
    // then 0.5, then 0.25. The maximum stays at its floor of 1 all the while.
    m.setSiteValue(1, 1, 1);
    m.sweepOnce();
    m.setSiteValue(1, 1, 0);
    m.sweepOnce();
    m.sweepOnce();
    EXPECT_EQ(m.getMobileHistory(1, 1, 1), 0.25) << "a type that left fades by its persistence";
    EXPECT_EQ(m.getMobileHistoryMax(1), 1.0);
}

TEST_F(HistoryTest, OneByOneSweepMakesTwoAttempts) {
    m.initializeLatticeModel(1, 1, 1);
    // A copy by value taken before the sweep, so it can replay the draws without moving the shared
    // source.
    Ran0 copy = fRan0Source();
    m.sweepOnce();  // no rules: each attempt draws only its two indices
    // 1 * 1 + 1 = 2 attempts with two index draws each make 4. If the sweep drew more or fewer,
    // the two sources would be out of step below.
    for (int k = 0; k < 4; ++k) {
        copy.next();
    }
    EXPECT_EQ(fRan0Source().next(), copy.next());
}

// Every fade this processor can run against the update as written, over values where a faster
// form could round or compare differently, and over row lengths that end in each kind of tail.
TEST(HistoryFadeTest, EveryKernelGivesTheBitsOfTheUpdateAsWritten) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double special[] = {0.0,
                              -0.0,
                              1.0,
                              0.1,
                              3.5e300,
                              inf,
                              -inf,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::denorm_min(),
                              -2.5,
                              1e-310,
                              7.0,
                              0.75,
                              123456.789,
                              2.0};
    constexpr int kRows = 3;
    constexpr int kPadding = 3;  // beyond each row's end: the fade must leave it as it is
    constexpr double kUntouched = -12345.0;
    // Values are compared by their bits because == calls a NaN unequal to itself and takes -0.0
    // for 0.0.
    const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    const std::vector<PlaneFadeKernel> kernels = planeFadesOnThisMachine();
    // With no kernel the loops below would check nothing and still pass.
    ASSERT_FALSE(kernels.empty());
    for (const int jMax : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 15, 16, 17, 254}) {
        for (const double persistence : {0.0, 0.3, 0.5, 1.0}) {
            const int stride = jMax + kPadding;
            std::vector<double> start(static_cast<size_t>(kRows) * stride, kUntouched);
            std::vector<int> sites(start.size(), -1);
            for (int i = 0; i < kRows; ++i) {
                for (int j = 0; j < jMax; ++j) {
                    // 31 is 1 more than a multiple of 15, so each row begins one special value
                    // later than the row above and the same value meets different columns.
                    const int k = i * 31 + j;
                    start[static_cast<size_t>(i * stride + j)] = special[k % 15];
                    // Cycles through types 0, 1, 2 along a row, so each third site is of the type
                    // being faded. The padding keeps -1, which matches no type.
                    sites[static_cast<size_t>(i * stride + j)] = k * 7 % 3;
                }
            }
            const int t = 1;
            std::vector<double> expected = start;
            double expectedLargest = 0.0;
            for (int i = 0; i < kRows; ++i) {
                for (int j = 0; j < jMax; ++j) {
                    double& h = expected[static_cast<size_t>(i * stride + j)];
                    h = persistence * h;
                    if (sites[static_cast<size_t>(i * stride + j)] == t) {
                        h = h + 1.0;
                    }
                    // A NaN fails this comparison and so never becomes the largest. One also
                    // arises here when an infinity is multiplied by a persistence of 0.
                    if (h > expectedLargest) {
                        expectedLargest = h;
                    }
                }
            }
            for (const PlaneFadeKernel& kernel : kernels) {
                SCOPED_TRACE(::testing::Message() << kernel.name << ", row length " << jMax
                                                  << ", persistence " << persistence);
                // The fade works in place, so each kernel needs its own copy of the start values.
                std::vector<double> history = start;
                const double largest = kernel.fade(history.data(), stride, sites.data(), stride,
                                                   kRows, jMax, t, persistence);
                EXPECT_EQ(bits(largest), bits(expectedLargest));
                // Runs over the whole buffer, padding included, so a kernel that writes past a
                // row's end is caught.
                for (size_t k = 0; k < history.size(); ++k) {
                    ASSERT_EQ(bits(history[k]), bits(expected[k])) << "value " << k;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorlith::testing
