// quorlith: the desktop application. One window: the lattice view and its control panel.

#include <QApplication>

#include "ui/AppDelegate.h"
#include "ui/MainWindow.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorlith"));
    QApplication::setDesktopFileName(QStringLiteral("quorlith"));
    quorlith::AppDelegate delegate(app);
    // The window outlives the event loop and is destroyed after it: its view's destructor ends
    // a running simulation at once.
    quorlith::MainWindow window;
    delegate.window = &window;
    window.show();
    return QApplication::exec();
}
