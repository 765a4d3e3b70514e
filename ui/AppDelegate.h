#pragma once
// The application delegate: the application quits when its window closes, also while the
// simulation runs (the view's destructor ends the run loop at once, without waiting for a pause).

#include <QObject>
#include <QPointer>

class QApplication;

namespace quorlith {

class AppDelegate : public QObject {
    Q_OBJECT
public:
    /// Makes `app` quit when its last window closes. UI thread.
    explicit AppDelegate(QApplication& app);

    /// Closing the last window ends the application.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }

    /// The main window (weak).
    QPointer<QWidget> window;
};

}  // namespace quorlith
