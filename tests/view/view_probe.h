#pragma once
// The view with its fields open to the tests, shown on screen, and helpers to wait and read back.

#include <QColor>
#include <QImage>

#include <memory>

#include "tests/support/qt_waits.h"
#include "view/GraphicalLatticeModelGL.h"

namespace quorlith::testing {

class ViewProbe : public GraphicalLatticeModelGL {
public:
    using GraphicalLatticeModelGL::GraphicalLatticeModelGL;
    using LatticeModel::varImax;
    using LatticeModel::varJmax;
    using LatticeModel::varMobileHistory;
    using LatticeModel::varMobileHistoryMax;
    using LatticeModel::varSiteValues;
};

/// A view shown as its own window of exactly width x height points, drawn once; null when the
/// display did not show or draw it.
std::unique_ptr<ViewProbe> shownView(int width, int height);

/// Draws the view now and returns what it drew, in device pixels (the view's devicePixelRatioF
/// a point), top row first.
QImage drawnPicture(ViewProbe& view);

/// The point at the centre of device pixel `pixel` along an axis, at `ratio` pixels a point.
inline double pointAtPixel(int pixel, double ratio) {
    return (pixel + 0.5) / ratio;
}

/// The colour a picture of `ratio` pixels a point shows at point (x, y), y from the bottom.
QColor colorAtPoint(const QImage& drawn, double ratio, double x, double yFromBottom);

}  // namespace quorlith::testing
