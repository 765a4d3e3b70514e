// quorlith_screenshot SYSTEM.quorlith OUT.png [SWEEPS [RULE [column]]]: opens a system file in the
// real window as Open does, runs SWEEPS sweeps (200 by default) at full speed, shows rule RULE (0
// by default) in the inspector, and saves a picture of the whole window, trails and all, or with
// "column" of its control column only. It makes the README's screenshots; it needs a display.

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/qt_waits.h"
#include "ui/DoubleSlider.h"
#include "ui/MainViewController.h"
#include "ui/MainWindow.h"
#include "view/GraphicalLatticeModelGL.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: quorlith_screenshot SYSTEM.quorlith OUT.png [SWEEPS [RULE [column]]]\n");
        return 2;
    }
    const long sweeps = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 200;
    const int rule = argc > 4 ? static_cast<int>(std::strtol(argv[4], nullptr, 10)) : 0;
    const bool columnOnly = argc > 5 && std::string(argv[5]) == "column";
    QApplication app(argc, argv);
    using quorlith::testing::processEventsUntil;
    using namespace std::chrono_literals;
    quorlith::MainWindow window;
    quorlith::GraphicalLatticeModelGL& model = window.latticeView();
    quorlith::MainViewController& controller = window.controller();
    if (!quorlith::testing::showUntilDrawn(window, model)) {
        std::fprintf(stderr, "quorlith_screenshot: the window never drew\n");
        return 1;
    }
    if (!controller.openSystemPath(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "quorlith_screenshot: %s\n",
                     qPrintable(controller.textStatusLine->text()));
        return 1;
    }
    if (rule < 0 || rule >= controller.listSelectedRule->count()) {
        std::fprintf(stderr, "quorlith_screenshot: the system has no rule %d\n", rule);
        return 2;
    }
    controller.listSelectedRule->setCurrentIndex(rule);
    controller.listSelectedRuleChanged();

    controller.sliderSimulationSpeed->setDoubleValue(controller.sliderSimulationSpeed->maxValue());
    controller.sliderSimulationSpeedChanged();
    const int64_t start = model.getSweepCount();
    controller.buttonRunLatticeModelAction();
    if (!processEventsUntil([&] { return model.getSweepCount() - start >= sweeps; }, 120s)) {
        std::fprintf(stderr, "quorlith_screenshot: the simulation did not run\n");
        return 1;
    }
    // Some more frames so that the speed label shows a rate, then the picture of a live run.
    processEventsUntil([] { return false; }, 1500ms);
    const QRect column(window.width() - quorlith::ControlColumnWidth, 0,
                       quorlith::ControlColumnWidth, window.height());
    const QImage picture = (columnOnly ? window.grab(column) : window.grab()).toImage();
    controller.buttonStopLatticeModelAction();
    if (!picture.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "quorlith_screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
