/*
 * Shows a fixed-size view, then reads its frames back as images sampled in points.
 */
#include "tests/view/view_probe.h"

#include <cmath>

namespace quorlith::testing {

std::unique_ptr<ViewProbe> shownView(int width, int height) {
    auto view = std::make_unique<ViewProbe>();
    view->setFixedSize(width, height);
    if (!showUntilDrawn(*view, *view)) {
        return nullptr;
    }
    return view;
}

QImage drawnPicture(ViewProbe& view) {
    // RGB32 has no transparency, so pixels compare equal to qRgb values.
    return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

QColor colorAtPoint(const QImage& drawn, double ratio, double x, double yFromBottom) {
    // At ratio 2, x 5.5 reads column 11; rows count down from the top.
    return drawn.pixelColor(static_cast<int>(std::floor(x * ratio)),
                            drawn.height() - 1 - static_cast<int>(std::floor(yFromBottom * ratio)));
}

}  // namespace quorlith::testing
