// MainViewController, the live densities: samples of the site census while the simulation runs,
// and the plot of the two chosen types with its legend and the sweeps its samples span.
#include <QComboBox>
#include <QLabel>

#include "ui/MainViewController.h"
#include "ui/controller/ControllerHelpers.h"
#include "view/GraphicalLatticeModelGL.h"
#include "view/GraphicalPlot.h"

namespace quorlith {

using namespace controller;

namespace {

/// A legend entry: a square in the series' colour, then the type's title.
QString legendEntry(const char* color, const QString& title) {
    return QStringLiteral("<span style=\"color:%1\">&#9632;</span> %2")
        .arg(QLatin1String(color), title.toHtmlEscaped());
}

}  // namespace

void MainViewController::listPlotTypeChanged() {
    refreshDensityPlot();
}

void MainViewController::restartDensities() {
    densities_.clear();
    sweepsAtLastSample_ = -1;
    sweepsAtLatticeStart_ = myGraphicalLatticeModel->getSweepCount();
}

void MainViewController::sampleDensities() {
    if (!myGraphicalLatticeModel || myGraphicalLatticeModel->getState() != ModelStateRunning) {
        return;
    }
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    // The count and the census under one hold: a sweep that ends between the two would be sampled
    // twice, once under the count before it.
    const Lock hold(model);
    const int64_t sweeps = model.getSweepCount();
    if (sweeps == sweepsAtLastSample_) {
        return;
    }
    sweepsAtLastSample_ = sweeps;
    densities_.add(model.takeSiteCensus(), sweeps - sweepsAtLatticeStart_);
    refreshDensityPlot();
}

void MainViewController::refreshDensityPlot() {
    const int red = listPlotTypeRed->currentIndex();
    const int green = listPlotTypeGreen->currentIndex();
    const int points = densities_.size();
    plotDensities->setXMax(points);
    for (int k = 0; k < points; ++k) {
        plotDensities->setXYValue(0, k, densities_.fraction(k, red));
        plotDensities->setXYValue(1, k, densities_.fraction(k, green));
    }
    plotDensities->setState(points > 0 ? 1 : 0);
    plotDensities->refreshPlot();

    const auto sweepText = [this](int k) {
        return QStringLiteral("sweep %1").arg(densities_.sweepOf(k));
    };
    textPlotFirstSweep->setText(points > 0 ? sweepText(0) : QString());
    textPlotLastSweep->setText(points > 1 ? sweepText(points - 1) : QString());
    const bool chosen = red >= 0 && green >= 0;
    textPlotLegendRed->setText(chosen ? legendEntry("#ff0000", listPlotTypeRed->currentText())
                                      : QString());
    textPlotLegendGreen->setText(chosen ? legendEntry("#00ff00", listPlotTypeGreen->currentText())
                                        : QString());
}

}  // namespace quorlith
