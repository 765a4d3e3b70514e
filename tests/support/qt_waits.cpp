/*
 * Keeps the event loop turning while a test waits; showing a window first awaits its exposure,
 * then a positive width reported by the view.
 */
#include "tests/support/qt_waits.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QWidget>

#include "model/LatticeModel.h"

namespace quorlith::testing {

void processEventsAndSleep() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
}

bool showUntilDrawn(QWidget& window, const LatticeModel& view) {
    window.show();
    return QTest::qWaitForWindowExposed(&window) &&
           processEventsUntil([&view] { return view.getWidth() > 0.0; });
}

}  // namespace quorlith::testing
