// The sweeps per second the speed label shows, for fast and for slow runs.

#include <gtest/gtest.h>

#include <cstdint>

#include "ui/SweepRateMeter.h"

namespace quorlith {
namespace {

TEST(SweepRateMeterTest, RateSpansTheShortWindowAndFollowsAChange) {
    SweepRateMeter meter(2.0, 10.0);
    EXPECT_FALSE(meter.addSample(0.0, 0).has_value());
    EXPECT_FALSE(meter.addSample(0.0, 0).has_value());  // no time has passed
    EXPECT_DOUBLE_EQ(*meter.addSample(0.5, 5), 10.0);
    EXPECT_DOUBLE_EQ(*meter.addSample(1.0, 10), 10.0);
    EXPECT_DOUBLE_EQ(*meter.addSample(2.0, 20), 10.0);
    // From 100 sweeps a second on, the samples before the window's start drop out.
    EXPECT_DOUBLE_EQ(*meter.addSample(3.0, 120), 55.0);   // (120 - 10) / 2
    EXPECT_DOUBLE_EQ(*meter.addSample(4.0, 220), 100.0);  // (220 - 20) / 2
    meter.clear();
    EXPECT_FALSE(meter.addSample(5.0, 220).has_value());
    EXPECT_DOUBLE_EQ(*meter.addSample(5.25, 221), 4.0);
}

TEST(SweepRateMeterTest, ASweepEveryFewSecondsReadsSteadily) {
    // One sweep every 3 s, sampled four times a second as the window does.
    SweepRateMeter meter(2.0, 10.0);
    for (int k = 0; k <= 60; ++k) {
        const double t = 0.25 * k;
        const auto rate = meter.addSample(t, static_cast<int64_t>(t / 3.0));
        if (t >= 7.0) {
            ASSERT_TRUE(rate.has_value());
            EXPECT_GT(*rate, 0.2) << "at " << t << " s";
            EXPECT_LT(*rate, 0.5) << "at " << t << " s";
        }
    }
}

}  // namespace
}  // namespace quorlith
