// quorlith [FILE.quorlith]: the desktop application. One window: the lattice view and its control
// panel, with the system of FILE opened in it as the Open button would.

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "ui/AppDelegate.h"
#include "ui/MainViewController.h"
#include "ui/MainWindow.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorlith"));
    QApplication::setDesktopFileName(QStringLiteral("quorlith"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Interactive simulator of stochastic two-dimensional lattice models."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A system file (.quorlith) to open."),
                                 QStringLiteral("[FILE.quorlith]"));
    parser.process(app);
    if (parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "quorlith: one system file at a time\n%s",
                     qPrintable(parser.helpText()));
        return 2;
    }

    quorlith::AppDelegate delegate(app);
    // The window outlives the event loop and is destroyed after it: its view's destructor ends
    // a running simulation at once.
    quorlith::MainWindow window;
    delegate.window = &window;
    window.show();
    if (!parser.positionalArguments().isEmpty()) {
        // A refused file leaves the empty window, with the reason in its status line.
        window.controller().openSystemPath(parser.positionalArguments().constFirst());
    }
    return QApplication::exec();
}
