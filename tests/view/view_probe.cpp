/*
 * Hands out a fixed-size view only once it has been drawn, and reads its framebuffer back as
 * 32-bit RGB without alpha.
 */
#include "tests/view/view_probe.h"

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
    return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

}  // namespace quorlith::testing
