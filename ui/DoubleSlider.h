#pragma once
// A slider with a double value between a minimum and a maximum, on a linear or a logarithmic scale.

#include <QSlider>

namespace quorlith {

class DoubleSlider : public QSlider {
    Q_OBJECT
public:
    enum class Scale { Linear, Logarithmic };

    /// A horizontal slider from 0 to 1 in 1000 linear steps.
    explicit DoubleSlider(QWidget* parent = nullptr);

    /// The range and how many knob positions divide it (at least 1). A logarithmic scale needs
    /// 0 < minValue < maxValue. The value is clamped into the new range.
    void setScale(double minValue, double maxValue, int steps, Scale scale = Scale::Linear);
    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    /// Keeps the steps and the scale.
    void setMinValue(double v) { setScale(v, max_, maximum(), scale_); }
    void setMaxValue(double v) { setScale(min_, v, maximum(), scale_); }

    /// The exact value last set, or the value at the knob after the user moved it.
    double doubleValue() const { return value_; }
    /// Clamps v into the range, stores it and moves the knob to the nearest position. Sends no
    /// userMoved signal.
    void setDoubleValue(double v);
    /// Sets v as a user's choice: clamps and stores it, moves the knob, and sends userMoved with
    /// the exact value (assistive technology sets values this way).
    void chooseDoubleValue(double v);
    /// The value truncated toward zero.
    int intValue() const { return static_cast<int>(value_); }

signals:
    /// The user moved the knob (mouse, keys or wheel) to a position with this value.
    void userMoved(double value);

private:
    double valueAtPosition(int position) const;
    int positionOf(double v) const;
    void knobMoved(int position);

    double min_ = 0.0;
    double max_ = 1.0;
    Scale scale_ = Scale::Linear;
    double value_ = 0.0;
    bool settingValue_ = false;  // true while setDoubleValue moves the knob
};

}  // namespace quorlith
