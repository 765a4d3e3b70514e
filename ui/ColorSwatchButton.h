#pragma once
// A small button that shows a colour as a swatch. An editable one opens a colour picker when
// pressed and reports the colour the user chose; a display-only one just shows its colour.

#include <QColor>
#include <QPushButton>
#include <functional>

namespace quorlith {

class ColorSwatchButton : public QPushButton {
    Q_OBJECT
public:
    /// Asks the user for a colour, starting from `initial`; an invalid colour means cancelled.
    using ColorPicker = std::function<QColor(const QColor& initial, QWidget* parent)>;

    /// Display-only and black until told otherwise.
    explicit ColorSwatchButton(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    /// Shows `color` (opaque); sends no colorPicked signal.
    void setColor(const QColor& color);
    /// An editable swatch opens the picker when pressed; a display-only one takes no focus.
    void setEditable(bool editable);
    bool isEditable() const { return editable_; }

    /// Replaces the picker every editable swatch opens (QColorDialog by default); tests stand in
    /// for the person at the dialog. Returns the previous one. UI thread.
    static ColorPicker setColorPicker(ColorPicker picker);

signals:
    /// The user chose `color` in the picker; the swatch already shows it.
    void colorPicked(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pick();

    QColor color_{Qt::black};
    bool editable_ = false;
};

}  // namespace quorlith
