/*
 * Shows a colour as a swatch and, while editable, lets a click replace it through a picker
 * function shared by all buttons. A click runs the picker, stores its answer and then emits
 * colorPicked; setColor by itself doesn't emit it. Buttons start out not editable.
 */
#include "ui/ColorSwatchButton.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>

namespace quorlith {

namespace {

QColor askWithColorDialog(const QColor& initial, QWidget* parent) {
    return QColorDialog::getColor(initial, parent);
}

ColorSwatchButton::ColorPicker& currentPicker() {
    static ColorSwatchButton::ColorPicker picker = askWithColorDialog;
    return picker;
}

}  // namespace

ColorSwatchButton::ColorSwatchButton(QWidget* parent) : QPushButton(parent) {
    setFixedSize(40, 24);
    setEditable(false);
    connect(this, &QPushButton::clicked, this, &ColorSwatchButton::pick);
}

void ColorSwatchButton::setColor(const QColor& color) {
    color_ = color;
    color_.setAlphaF(1.0);
    update();
}

void ColorSwatchButton::setEditable(bool editable) {
    editable_ = editable;
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(editable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

ColorSwatchButton::ColorPicker ColorSwatchButton::setColorPicker(ColorPicker picker) {
    ColorPicker previous = std::move(currentPicker());
    currentPicker() = picker ? std::move(picker) : ColorPicker(askWithColorDialog);
    return previous;
}

void ColorSwatchButton::pick() {
    if (!editable_) {
        return;
    }
    const QColor chosen = currentPicker()(color_, this);
    // Cancelling the standard dialog yields an invalid colour, which leaves the swatch unchanged
    // and sends no signal.
    if (!chosen.isValid()) {
        return;
    }
    setColor(chosen);
    // Sends the stored colour, whose alpha setColor has forced to 1, not the picker's raw answer.
    emit colorPicked(color_);
}

void ColorSwatchButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (editable_) {
        // The button's own bevel around the swatch says that it can be pressed.
        QStyleOptionButton option;
        initStyleOption(&option);
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    }
    const QRect swatch = rect().adjusted(4, 4, -4, -4);
    painter.fillRect(swatch, color_);
    painter.setPen(palette().color(QPalette::Mid));
    // The outline reaches one pixel past the given width and height, so the 32 x 16 swatch is
    // passed as 31 x 15.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

}  // namespace quorlith
