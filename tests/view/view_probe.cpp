#include "tests/view/view_probe.h"

#include <QCoreApplication>
#include <QTest>

namespace quorlith::testing {

bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

std::unique_ptr<ViewProbe> shownView(int width, int height) {
    auto view = std::make_unique<ViewProbe>();
    view->setFixedSize(width, height);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get())) {
        return nullptr;
    }
    return view;
}

QImage drawnPicture(ViewProbe& view) {
    return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

}  // namespace quorlith::testing
