// quorlith_screenshot SYSTEM.quorlith OUT.png [SWEEPS]: opens a system file in the real window,
// brings up its panel, runs SWEEPS sweeps (200 by default) at full speed, and saves a picture of
// the whole window, trails and all. It makes the README's screenshot; it needs a display.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSpinBox>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "files/SystemFileReader.h"
#include "ui/DoubleSlider.h"
#include "ui/MainViewController.h"
#include "ui/MainWindow.h"
#include "view/GraphicalLatticeModelGL.h"

namespace {

/// Processes events until `done` holds or `limitMs` passes; returns whether it held.
template <class F>
bool processEventsUntil(F done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quorlith_screenshot SYSTEM.quorlith OUT.png [SWEEPS]\n");
        return 2;
    }
    const long sweeps = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 200;
    QApplication app(argc, argv);
    quorlith::MainWindow window;
    window.show();
    quorlith::GraphicalLatticeModelGL& model = window.latticeView();
    quorlith::MainViewController& controller = window.controller();
    if (!processEventsUntil([&] { return model.getWidth() > 0.0; }, 20000)) {
        std::fprintf(stderr, "quorlith_screenshot: the window never drew\n");
        return 1;
    }
    const quorlith::ReadOutcome opened = quorlith::openSystemFile(argv[1], model);
    if (!opened.opened) {
        std::fprintf(stderr, "quorlith_screenshot: %s: %s\n", argv[1], opened.reason.c_str());
        return 1;
    }
    // As opening a file from the window does: the stepper shows the system's number of types.
    controller.stepperNumPixelTypes->setValue(model.getNumPixelTypes());
    controller.awakenControls();

    controller.sliderSimulationSpeed->setDoubleValue(controller.sliderSimulationSpeed->maxValue());
    controller.sliderSimulationSpeedChanged();
    const int64_t start = model.getSweepCount();
    controller.buttonRunLatticeModelAction();
    if (!processEventsUntil([&] { return model.getSweepCount() - start >= sweeps; }, 120000)) {
        std::fprintf(stderr, "quorlith_screenshot: the simulation did not run\n");
        return 1;
    }
    // Some more frames so that the speed label shows a rate, then the picture of a live run.
    processEventsUntil([] { return false; }, 1500);
    const QImage picture = window.grab().toImage();
    controller.buttonStopLatticeModelAction();
    if (!picture.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "quorlith_screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
