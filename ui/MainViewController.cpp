// MainViewController: construction, start-up, and the set-up of every panel once a lattice exists.
// Each panel's actions and refreshers are in ui/controller/.
#include "ui/MainViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"
#include "ui/controller/ControllerHelpers.h"
#include "view/GraphicalLatticeModelGL.h"
#include "view/GraphicalPlot.h"

namespace quorlith {

namespace {

/// How often the speed label re-reads the sweep counter, in milliseconds.
constexpr int RateRefreshMs = 250;
/// How often the densities are sampled while the simulation runs, in milliseconds: 256 samples
/// then span about 25 seconds. A slower simulation gives one sample per sweep.
constexpr int DensitySampleMs = 100;

}  // namespace

using namespace controller;

MainViewController::MainViewController(QObject* parent) : QObject(parent) {
    rateTimer_.setInterval(RateRefreshMs);
    connect(&rateTimer_, &QTimer::timeout, this, &MainViewController::refreshSimulationSpeed);
    densityTimer_.setInterval(DensitySampleMs);
    connect(&densityTimer_, &QTimer::timeout, this, &MainViewController::sampleDensities);
}

void MainViewController::awakeFromNib() {
    {
        const QSignalBlocker quiet(stepperNumPixelTypes.data());
        stepperNumPixelTypes->setValue(2);
    }
    textNumPixelTypes->setText(QStringLiteral("2"));
    textWidthHeight->setText(QString::number(sliderWidthHeight->intValue()));
    myGraphicalLatticeModel->setSimulationSpeed(sliderSimulationSpeed->intValue());
    // Painting and sweeps show in a new frame: each frame tells the title whether they changed
    // the system.
    connect(myGraphicalLatticeModel, &QOpenGLWidget::frameSwapped, this,
            &MainViewController::refreshSystemModified);
    clock_.start();
    rateTimer_.start();
    densityTimer_.start();
    refreshSimulationSpeed();
}

void MainViewController::awakenControls() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);  // one consistent system for every list and control it refreshes
    for (QComboBox* list :
         {listPaintType.data(), listSelectPixelType.data(), listSelectedRule.data(),
          listSelectedRuleFacPixel.data(), listNewRulePixelA.data(), listNewRulePixelB.data()}) {
        selectQuietly(list, 0);
    }
    refreshPixelLists();
    refreshRuleList();
    setEnabled({buttonInitialiseModel, stepperNumPixelTypes}, false);
    buttonRemakeModel->setEnabled(true);
    // The model holds at most MaxRules rules: a system opened with that many takes no more.
    buttonAddNewRule->setEnabled(model.getNumRules() < MaxRules);
    if (model.getNumPixelTypes() < MaxPixelTypes) {
        buttonAddNewPixel->setEnabled(true);
    }
    buttonOpenSystem->setEnabled(false);
    setEnabled({buttonSaveSystem, listSelectPixelType, textPixelName, sliderSelectedPixelTrans,
                sliderSelectedPixelPersistence, checkImmobilePixel, colorSelectedPixelColor,
                sliderPixelField, buttonZeroPixelField, listNewRulePixelA, listNewRulePixelB,
                listPaintType, checkPauseWhilePaint, buttonRunModel, buttonFullScreen,
                buttonSavePicture, listPlotTypeRed, listPlotTypeGreen},
               true);
    // The plot starts with the first two types (the first alone in a system of one).
    selectQuietly(listPlotTypeRed, 0);
    selectQuietly(listPlotTypeGreen, model.getNumPixelTypes() > 1 ? 1 : 0);
    refreshDensityPlot();
}

}  // namespace quorlith
