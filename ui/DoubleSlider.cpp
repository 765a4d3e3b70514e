/*
 * Keeps an exact double beside QSlider's integer position. A value set by code goes through
 * setDoubleValue(), which raises settingValue_ while it moves the knob, so that knobMoved()
 * ignores the resulting valueChanged. Any other move reaches knobMoved(), which takes the value of
 * the new position and sends userMoved.
 */
#include "ui/DoubleSlider.h"

#include <algorithm>
#include <cmath>

#include "ui/AccessibleDoubleSlider.h"

namespace quorlith {

DoubleSlider::DoubleSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setScale(0.0, 1.0, 1000);
    connect(this, &QSlider::valueChanged, this, &DoubleSlider::knobMoved);
    installDoubleSliderAccessibility();
}

void DoubleSlider::setScale(double minValue, double maxValue, int steps, Scale scale) {
    Q_ASSERT_X(steps >= 1 && minValue <= maxValue, "DoubleSlider", "empty range");
    Q_ASSERT_X(scale == Scale::Linear || minValue > 0.0, "DoubleSlider",
               "a logarithmic scale needs a positive minimum");
    min_ = minValue;
    max_ = maxValue;
    scale_ = scale;
    settingValue_ = true;
    // A smaller range can push the knob to a new position; without the flag that would overwrite
    // value_ and look like a user's move.
    setRange(0, std::max(steps, 1));
    setSingleStep(std::max(1, maximum() / 100));
    setPageStep(std::max(1, maximum() / 10));
    settingValue_ = false;
    setDoubleValue(value_);
}

void DoubleSlider::setDoubleValue(double v) {
    value_ = std::clamp(v, min_, max_);
    settingValue_ = true;
    setValue(positionOf(value_));
    settingValue_ = false;
}

void DoubleSlider::chooseDoubleValue(double v) {
    setDoubleValue(v);
    emit userMoved(value_);
}

double DoubleSlider::valueAtPosition(int position) const {
    const double fraction = static_cast<double>(position) / maximum();
    if (position >= maximum()) {
        return max_;  // exact at the top end, whatever the rounding of the scale
    }
    if (scale_ == Scale::Logarithmic) {
        return min_ * std::pow(max_ / min_, fraction);
    }
    return min_ + (max_ - min_) * fraction;
}

int DoubleSlider::positionOf(double v) const {
    // A range of a single value would divide zero by zero below.
    if (max_ <= min_) {
        return 0;
    }
    // From 1 to 100 in 10 steps, the value 10 lies at log 10 / log 100 = 0.5 on a logarithmic
    // scale, position 5.
    const double fraction = scale_ == Scale::Logarithmic
                                ? std::log(v / min_) / std::log(max_ / min_)
                                : (v - min_) / (max_ - min_);
    return static_cast<int>(std::lround(fraction * maximum()));
}

void DoubleSlider::knobMoved(int position) {
    if (settingValue_) {
        return;
    }
    value_ = valueAtPosition(position);
    emit userMoved(value_);
}

}  // namespace quorlith
