/*
 * Connects a slider to Qt's accessibility framework through a factory that, given a class name and
 * an object, wraps a matching slider in an adapter. The adapter keeps no copy of the value: reads
 * query the slider, and writes go through its chooseDoubleValue. The factory has to be installed
 * before Qt can use it.
 */
#include "ui/AccessibleDoubleSlider.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

#include "ui/DoubleSlider.h"

namespace quorlith {

namespace {

class AccessibleDoubleSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleDoubleSlider(DoubleSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            // With two base classes the value interface has its own address within the object, so
            // this cast must come before the conversion to void*.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return QString::number(slider()->doubleValue());
        }
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return slider()->doubleValue(); }
    /// Does what moving the knob to `value` does, with the exact value.
    void setCurrentValue(const QVariant& value) override {
        bool isNumber = false;
        const double v = value.toDouble(&isNumber);
        if (isNumber && slider()->isEnabled()) {
            slider()->chooseDoubleValue(v);
        }
    }
    QVariant maximumValue() const override { return slider()->maxValue(); }
    QVariant minimumValue() const override { return slider()->minValue(); }
    /// One knob step near the current value (on a logarithmic scale the step grows with it).
    QVariant minimumStepSize() const override {
        // A range of 0 to 5 with maximum() at 1000 gives 0.005.
        return (slider()->maxValue() - slider()->minValue()) / slider()->maximum();
    }

private:
    DoubleSlider* slider() const { return static_cast<DoubleSlider*>(widget()); }
};

QAccessibleInterface* doubleSliderInterface(const QString& className, QObject* object) {
    // Null declines the request, so Qt can go on to another factory or a base class name.
    if (className != QLatin1String(DoubleSlider::staticMetaObject.className())) {
        return nullptr;
    }
    auto* slider = qobject_cast<DoubleSlider*>(object);
    return slider ? new AccessibleDoubleSlider(slider) : nullptr;
}

}  // namespace

void installDoubleSliderAccessibility() {
    // The initialiser runs on the first call only, so later calls don't register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(doubleSliderInterface);
        return true;
    }();
    (void)installed;
}

}  // namespace quorlith
