// quorlith [FILE.quorlith]: the desktop application. One window: the lattice view and its control
// panel, with the system of FILE opened in it as the Open button would.

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

#include "ui/AppDelegate.h"
#include "ui/MainViewController.h"
#include "ui/MainWindow.h"

namespace {

/// The command line as Qt reads it, before an application object exists.
QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int k = 0; k < argc; ++k) {
        arguments << QString::fromLocal8Bit(argv[k]);
    }
    return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("Quorlith"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORLITH_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Interactive simulator of stochastic two-dimensional lattice models."));
    const QCommandLineOption help = parser.addHelpOption();  // also --help-all
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A system file (.quorlith) to open."),
                                 QStringLiteral("[FILE.quorlith]"));
    // Help and version are answered before the application object, which needs a display.
    if (parser.parse(argumentsOf(argc, argv))) {
        if (parser.isSet(help)) {
            // Without an application object Qt cannot name the program in the usage line.
            const QString usage =
                parser.helpText().replace(QStringLiteral("<executable_name>"),
                                          QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
            std::fputs(qPrintable(usage), stdout);
            return 0;
        }
        if (parser.isSet(QStringLiteral("help-all"))) {
            // Qt lists its own options only with an application object: one on the offscreen
            // platform needs no display, and Qt lists the same options there as under X.
            // process() prints the help and exits with 0.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            const QGuiApplication offscreen(argc, argv);
            parser.process(offscreen);
        }
        if (parser.isSet(version)) {
            std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                        qPrintable(QCoreApplication::applicationVersion()));
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("quorlith"));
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
