#pragma once
// Helpers that several panels of MainViewController share (internal to ui/controller/ and
// ui/MainViewController.cpp): model colours as Qt colours, number text, and control updates that
// send no action.

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <string>

#include "model/LatticeModel.h"

namespace quorlith::controller {

using Lock = LatticeModel::UiLock;

/// Pixel type t's colour, opaque. The caller holds the model's lock when it reads several.
inline QColor pixelColor(const LatticeModel& model, int t) {
    return QColor::fromRgbF(static_cast<float>(model.getPixelColorR(t)),
                            static_cast<float>(model.getPixelColorG(t)),
                            static_cast<float>(model.getPixelColorB(t)), 1.0f);
}

inline QString threeDecimals(double v) {
    return QString::asprintf("%.3f", v);
}

inline std::string nameOf(const QLineEdit* field) {
    return field->text().toStdString();
}

/// Replaces the items of `list` without sending its actions, then selects `position` if it
/// exists, else position 0.
inline void rebuildList(QComboBox* list, const QStringList& items, int position) {
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : 0);
}

inline void selectQuietly(QComboBox* list, int position) {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(position);
}

inline void setChecked(QCheckBox* box, bool on) {
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

/// Shows `text` in `field` without sending its actions.
inline void setTextQuietly(QLineEdit* field, const QString& text) {
    const QSignalBlocker quiet(field);
    field->setText(text);
}

inline void setVisible(std::initializer_list<QWidget*> widgets, bool visible) {
    for (QWidget* w : widgets) {
        w->setVisible(visible);
    }
}

inline void setEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* w : widgets) {
        w->setEnabled(enabled);
    }
}

}  // namespace quorlith::controller
