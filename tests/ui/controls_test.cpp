// The window's small Qt parts on their own: the double slider and the colour swatch.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"

namespace quorlith {
namespace {

// Exercises DoubleSlider and ColorSwatchButton directly, without the main window. The slider tests
// compare the exact double value with the integer knob position under it, and a signal spy tells
// key presses, which emit userMoved, from setter calls, which do not. The swatch tests put a
// counting lambda in place of the static colour picker, so a click gets a prepared answer and no
// dialog opens.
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
    // Position 400 of 800 gives 5 * (1e9 / 5)^0.5, about 70710.7.
    EXPECT_NEAR(slider.doubleValue(), std::sqrt(5.0 * 1e9), 1.0);
}

TEST(DoubleSliderTest, SetValueKeepsTheExactValueClampsAndSendsNoAction) {
    DoubleSlider slider;
    slider.setScale(-10.0, 10.0, 2000);
    QSignalSpy moved(&slider, &DoubleSlider::userMoved);

    slider.setDoubleValue(0.123456);
    EXPECT_EQ(slider.doubleValue(), 0.123456);
    // One position is 20 / 2000 = 0.01, so 0.123456 lies at (0.123456 + 10) / 0.01 = 1012.3, while
    // doubleValue() keeps the unrounded number.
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
    // The scale has one position per unit, so 100.0 sits at position 96; a step of 2.5 rounded
    // down to 2 leads to 98, which is 102.0.
    EXPECT_EQ(slider.doubleValue(), 102.0);
    EXPECT_EQ(slider.intValue(), 102);
}

// Installs a fake picker for each test. The picker is static and the lambda captures this fixture,
// so TearDown must restore the earlier one before the fixture is destroyed.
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
    // A valid colour is ready, so a picker opened by mistake would show up in both counts below.
    answer_ = QColor(Qt::red);
    QTest::mouseClick(&swatch, Qt::LeftButton);
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(swatch.focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace quorlith
