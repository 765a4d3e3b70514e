// The window's small parts on their own: the lattice size the setup controls ask for, the double
// slider, the colour swatch and the sweep rate meter.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <string>

#include "ui/ColorSwatchButton.h"
#include "ui/DensityHistory.h"
#include "ui/DoubleSlider.h"
#include "ui/LatticeSize.h"
#include "ui/SweepRateMeter.h"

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

TEST(DoubleSliderTest, LogarithmicScaleReachesBothEndsExactlyAndIsEvenPerDecade) {
    DoubleSlider slider;
    slider.setScale(5.0, 1e9, 800, DoubleSlider::Scale::Logarithmic);
    slider.setDoubleValue(100.0);
    QSignalSpy moved(&slider, &DoubleSlider::userMoved);

    QTest::keyClick(&slider, Qt::Key_Home);
    EXPECT_EQ(slider.doubleValue(), 5.0);
    EXPECT_EQ(slider.intValue(), 5);
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(slider.doubleValue(), 1e9);
    EXPECT_EQ(slider.intValue(), 1000000000);
    ASSERT_EQ(moved.count(), 2);
    EXPECT_EQ(moved.last().at(0).toDouble(), 1e9);

    // Half way along the travel is the geometric mean of the ends.
    slider.setValue(400);
    EXPECT_NEAR(slider.doubleValue(), std::sqrt(5.0 * 1e9), 1.0);
}

TEST(DoubleSliderTest, SetValueKeepsTheExactValueClampsAndSendsNoAction) {
    DoubleSlider slider;
    slider.setScale(-10.0, 10.0, 2000);
    QSignalSpy moved(&slider, &DoubleSlider::userMoved);

    slider.setDoubleValue(0.123456);
    EXPECT_EQ(slider.doubleValue(), 0.123456);
    EXPECT_EQ(slider.value(), 1012);  // the nearest knob position
    slider.setDoubleValue(42.0);
    EXPECT_EQ(slider.doubleValue(), 10.0);
    EXPECT_EQ(moved.count(), 0);

    // A new range clamps the value into it, as the rule inspector relies on.
    slider.setDoubleValue(-7.5);
    slider.setScale(0.0, 1.0, 1000);
    EXPECT_EQ(slider.doubleValue(), 0.0);
    EXPECT_EQ(moved.count(), 0);
}

TEST(DoubleSliderTest, UserMovesGiveTheValueAtTheKnob) {
    DoubleSlider slider;
    slider.setScale(4.0, 254.0, 250);
    slider.setDoubleValue(100.0);
    QSignalSpy moved(&slider, &DoubleSlider::userMoved);
    QTest::keyClick(&slider, Qt::Key_Right);  // one single step: 250 / 100 positions, rounded down
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(slider.doubleValue(), 102.0);
    EXPECT_EQ(slider.intValue(), 102);
}

class ColorSwatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = ColorSwatchButton::setColorPicker([this](const QColor& initial, QWidget*) {
            ++asked_;
            offeredColor_ = initial;
            return answer_;
        });
    }
    void TearDown() override { ColorSwatchButton::setColorPicker(previous_); }

    ColorSwatchButton::ColorPicker previous_;
    QColor answer_;
    QColor offeredColor_;
    int asked_ = 0;
};

TEST_F(ColorSwatchTest, EditableSwatchReportsTheChosenColourAndNothingOnCancel) {
    ColorSwatchButton swatch;
    swatch.setEditable(true);
    swatch.setColor(QColor::fromRgbF(0.25f, 0.5f, 0.75f));
    QSignalSpy picked(&swatch, &ColorSwatchButton::colorPicked);

    answer_ = QColor(10, 200, 30);
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(offeredColor_, QColor::fromRgbF(0.25f, 0.5f, 0.75f));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).value<QColor>(), QColor(10, 200, 30));
    EXPECT_EQ(swatch.color(), QColor(10, 200, 30));

    answer_ = QColor();  // the person cancelled
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(asked_, 2);
    EXPECT_EQ(picked.count(), 1);
    EXPECT_EQ(swatch.color(), QColor(10, 200, 30));
}

TEST_F(ColorSwatchTest, DisplayOnlySwatchOpensNoPickerAndTakesNoFocus) {
    ColorSwatchButton swatch;
    QSignalSpy picked(&swatch, &ColorSwatchButton::colorPicked);
    answer_ = QColor(Qt::red);
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(swatch.focusPolicy(), Qt::NoFocus);
}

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

TEST(DensityHistoryTest, KeepsTheLatestSamplesOfEveryTypeOldestFirst) {
    DensityHistory history;
    EXPECT_EQ(history.size(), 0);
    SiteCensus census;
    census.numTypes = 2;
    census.sites = 1000;
    for (int k = 0; k < DensityHistory::Capacity + 44; ++k) {
        census.count[0] = k;
        census.count[1] = 1000 - k;
        history.add(census);
    }
    ASSERT_EQ(history.size(), DensityHistory::Capacity);
    EXPECT_DOUBLE_EQ(history.fraction(0, 0), 0.044);  // samples 0..43 dropped out
    EXPECT_DOUBLE_EQ(history.fraction(0, 1), 0.956);
    EXPECT_DOUBLE_EQ(history.fraction(DensityHistory::Capacity - 1, 0), 0.299);
    EXPECT_EQ(history.fraction(DensityHistory::Capacity, 0), 0.0);
    EXPECT_EQ(history.fraction(0, 2), 0.0);
    history.clear();
    EXPECT_EQ(history.size(), 0);
    history.add(census);
    EXPECT_DOUBLE_EQ(history.fraction(0, 0), 0.299);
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
