#include "view/GraphicalPlot.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace quorlith {

namespace {

constexpr double kPointSize = 5.0;   // side of a square, in points
constexpr double kLeftOffset = 5.0;  // the first point's centre from the left edge

}  // namespace

GraphicalPlot::GraphicalPlot(QWidget* parent) : QWidget(parent) {}

void GraphicalPlot::setState(int state) {
    varMyState = state;
}

void GraphicalPlot::setXMax(int xMax) {
    varXmax = xMax;
}

void GraphicalPlot::setXYValue(int series, int index, double value) {
    if (series < 0 || series > 1 || index < 0 || index >= MaxPoints) {
        return;
    }
    varYData[series][index] = value;
}

void GraphicalPlot::refreshPlot() {
    update();
}

void GraphicalPlot::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    if (varMyState != 1) {
        return;
    }
    // Drawing more points than are stored would read past the series.
    const int points = std::clamp(varXmax, 0, MaxPoints);
    const double w = width();
    const double h = height();
    const double dx = (w - kLeftOffset) / points;
    for (int k = 0; k < points; ++k) {
        const double x = kLeftOffset + k * dx - kPointSize / 2.0;
        // Values count from the bottom edge; Qt's y runs down from the top.
        for (int s = 0; s < 2; ++s) {
            const double bottom = varYData[s][k] * h - kPointSize / 2.0;
            painter.fillRect(QRectF(x, h - bottom - kPointSize, kPointSize, kPointSize),
                             s == 0 ? Qt::red : Qt::green);
        }
    }
}

}  // namespace quorlith
