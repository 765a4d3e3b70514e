/*
 * Gives itself to the application as a child and sets its quit policy.
 */
#include "ui/AppDelegate.h"

#include <QApplication>

namespace quorlith {

AppDelegate::AppDelegate(QApplication& app) : QObject(&app) {
    QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}

}  // namespace quorlith
