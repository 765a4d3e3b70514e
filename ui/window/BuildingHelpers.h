#pragma once
// Helpers that the window's panel builders share (internal to ui/window/): accessible names and
// tooltips, captions, rows, and the state a control starts in.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSizePolicy>
#include <QString>
#include <QWidget>
#include <initializer_list>

#include "ui/DoubleSlider.h"

namespace quorlith::window {

/// Gives a control its accessible name and its tooltip, and returns it.
template <class W>
W* described(W* widget, const QString& name, const QString& tip) {
    widget->setAccessibleName(name);
    widget->setToolTip(tip);
    return widget;
}

/// Gives a label that shows a value its tooltip and no accessible name: a named label reports
/// its name instead of its text, so assistive technology would never read the value.
inline QLabel* valueLabel(QLabel* label, const QString& tip) {
    label->setToolTip(tip);
    return label;
}

/// Runs `action` on `receiver` when editing `field` finishes, and when its text is set whole from
/// outside (assistive technology's text interface) rather than typed: such a text leaves the field
/// unmodified. The controller's own refreshes set the text with the field's signals blocked.
template <class Receiver, class Action>
void actOnText(QLineEdit* field, Receiver* receiver, Action action) {
    QObject::connect(field, &QLineEdit::editingFinished, receiver, action);
    QObject::connect(field, &QLineEdit::textChanged, receiver, [field, receiver, action] {
        if (!field->isModified()) {
            (receiver->*action)();
        }
    });
}

inline QLabel* caption(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

/// Keeps each widget's place in its layout while it is hidden, so the panel does not jump.
inline void keepPlaceWhenHidden(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }
}

inline DoubleSlider* unitSlider() {
    auto* slider = new DoubleSlider;
    slider->setScale(0.0, 1.0, 1000);
    return slider;
}

/// A row of widgets; with `stretch` they pack to the left.
inline QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch = false) {
    auto* layout = new QHBoxLayout;
    for (QWidget* w : widgets) {
        layout->addWidget(w);
    }
    if (stretch) {
        layout->addStretch(1);
    }
    return layout;
}

/// Controls that the panel's set-up enables once a lattice exists (awakenControls).
inline void startDisabled(std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets) {
        w->setEnabled(false);
    }
}

/// Controls that the panel's refreshers show when what they show applies.
inline void startHidden(std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets) {
        w->setVisible(false);
    }
}

}  // namespace quorlith::window
