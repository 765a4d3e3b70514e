// MainViewController, the setup and run controls: the number of pixel types, initialise and
// remake, resolution, speed, run and stop, painting, full screen.
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <optional>
#include <string>

#include "model/Log.h"
#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"
#include "ui/LatticeSize.h"
#include "ui/MainViewController.h"
#include "ui/controller/ControllerHelpers.h"
#include "view/GraphicalLatticeModelGL.h"

namespace quorlith {

using namespace controller;

// Only the text follows the stepper. The number reaches the model when
// buttonInitializeModelAction() reads it, so stepping alone leaves the running system as it is.
void MainViewController::stepperChanged() {
    textNumPixelTypes->setText(QString::number(stepperNumPixelTypes->value()));
}

void MainViewController::sliderWidthHeightChanged() {
    textWidthHeight->setText(QString::number(sliderWidthHeight->intValue()));
}

// Works out the lattice for the present view and the resolution slider. iMax and jMax are written
// only when it returns true; on false the reason is logged and callers leave the model untouched.
bool MainViewController::latticeSizeFits(int& iMax, int& jMax) const {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    double width = 0.0;
    double height = 0.0;
    {
        // Width and height are read under one hold so that they belong to the same view size. The
        // hold ends before the calculation and the logging, which do not need the model.
        const Lock hold(model);
        width = model.getWidth();
        height = model.getHeight();
    }
    const LatticeSize size = latticeSizeForView(width, height, sliderWidthHeight->intValue());
    // One direction without a cell is enough to refuse: 0 x 40 is no lattice either.
    if (size.iMax < 1 || size.jMax < 1) {
        logLine(QStringLiteral("no lattice: a %1 x %2 view holds no cell at resolution %3")
                    .arg(width)
                    .arg(height)
                    .arg(sliderWidthHeight->intValue())
                    .toStdString());
        return false;
    }
    iMax = size.iMax;
    jMax = size.jMax;
    return true;
}

void MainViewController::buttonInitializeModelAction() {
    int iMax = 0;
    int jMax = 0;
    if (!latticeSizeFits(iMax, jMax)) {
        return;
    }
    myGraphicalLatticeModel->initializeLatticeModel(stepperNumPixelTypes->value(), iMax, jMax);
    // Has to follow the initialisation, because it takes the model's present sweep count as the
    // start from which the density samples are numbered.
    restartDensities();
    awakenControls();
    refreshLatticeSize();
    // A new system, as Initialise makes it: nothing to save yet.
    showSystemFile(QString(), latticeChanges());
}

void MainViewController::buttonRemakeModelClick() {
    int iMax = 0;
    int jMax = 0;
    if (!latticeSizeFits(iMax, jMax)) {
        return;
    }
    // Passes -1 where Initialise passes the stepper's number, so a stepper moved in the meantime
    // has no effect here. The remake counts as an edit of the present system, where Initialise
    // starts a new one.
    myGraphicalLatticeModel->initializeLatticeModel(-1, iMax, jMax);
    restartDensities();
    // The samples are gone but the plot still shows them; drawing it again with no points empties
    // it and its sweep labels.
    refreshDensityPlot();
    refreshLatticeSize();
    systemEdited();
}

void MainViewController::refreshLatticeSize() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    textLatticeSize->setText(
        QStringLiteral("%1 x %2 sites").arg(model.getIMax()).arg(model.getJMax()));
}

void MainViewController::sliderSimulationSpeedChanged() {
    myGraphicalLatticeModel->setSimulationSpeed(sliderSimulationSpeed->intValue());
    refreshSimulationSpeed();
}

void MainViewController::showRunControls(bool running) {
    // Keyboard users keep their place: focus moves from the button that goes grey to its partner.
    QPushButton* pressed = running ? buttonRunModel.data() : buttonStopModel.data();
    QPushButton* partner = running ? buttonStopModel.data() : buttonRunModel.data();
    // Asked before the buttons change, because Qt takes the focus away from a widget that is
    // disabled. The partner gets it only after it has been enabled, since a disabled widget cannot
    // take it.
    const bool moveFocus = pressed->hasFocus();
    setEnabled({buttonRunModel, sliderWidthHeight, buttonRemakeModel}, !running);
    buttonStopModel->setEnabled(running);
    if (moveFocus) {
        partner->setFocus(Qt::OtherFocusReason);
    }
}

void MainViewController::buttonRunLatticeModelAction() {
    // An empty result means that the model runs; otherwise it holds the reason for the refusal.
    // The controls are therefore set after the call, and a refusal leaves them in the stopped
    // state with the reason in the status.
    const std::optional<std::string> refused = myGraphicalLatticeModel->runLatticeModel();
    showRunControls(!refused);
    if (refused) {
        showStatus(QStringLiteral("Not running: %1").arg(QString::fromStdString(*refused)));
    }
    refreshSimulationSpeed();
}

void MainViewController::buttonStopLatticeModelAction() {
    showRunControls(false);
    myGraphicalLatticeModel->stopLatticeModel();
    // Comes after the stop, because the text depends on the state that the model reports by then.
    refreshSimulationSpeed();
}

void MainViewController::checkPauseWhilePaintChanged() {
    myGraphicalLatticeModel->setPauseWhilePaint(checkPauseWhilePaint->isChecked() ? 1 : 0);
}

void MainViewController::listPaintTypeChanged() {
    myGraphicalLatticeModel->setPaintbrushColor(listPaintType->currentIndex());
    refreshSelectedPaintTool();
}

void MainViewController::refreshSelectedPaintTool() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    colorPaintType->setColor(pixelColor(model, listPaintType->currentIndex()));
}

void MainViewController::EnterFullScreen() {
    showRunControls(false);
    myGraphicalLatticeModel->enterFullScreenMode();
}

// Shows the speed setting and, while the model runs, the measured rate. Each call during a run
// adds a sample to the meter, so the figure follows only as often as this is called. It does
// nothing while there is no model or label.
void MainViewController::refreshSimulationSpeed() {
    if (!myGraphicalLatticeModel || !labelSimulationSpeed) {
        return;
    }
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    QString text = QStringLiteral("speed %1").arg(sliderSimulationSpeed->intValue());
    if (model.getState() == ModelStateRunning) {
        // The meter expects seconds that never go back, and the elapsed nanoseconds of the clock
        // are scaled to that.
        const auto rate = rateMeter_.addSample(static_cast<double>(clock_.nsecsElapsed()) * 1e-9,
                                               model.getSweepCount());
        // Slow rates get two decimals and faster ones one: 3.456 reads 3.46 and 27.31 reads 27.3.
        // Until two samples at different times exist there is no rate, and the text says only that
        // it is running.
        text += rate ? QStringLiteral(": %1 sweeps/s").arg(*rate, 0, 'f', *rate < 10.0 ? 2 : 1)
                     : QStringLiteral(": running");
    } else {
        // Samples from before a stop would stretch the next run's first rates over the pause, so
        // they are dropped.
        rateMeter_.clear();
        text += QStringLiteral(": stopped");
    }
    labelSimulationSpeed->setText(text);
}

}  // namespace quorlith
