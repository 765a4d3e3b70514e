// MainViewController, the live densities: samples of the site census while the simulation runs,
// and the plot of the two chosen types.
#include <QComboBox>

#include "ui/MainViewController.h"
#include "view/GraphicalLatticeModelGL.h"
#include "view/GraphicalPlot.h"

namespace quorlith {

void MainViewController::listPlotTypeChanged() {
    refreshDensityPlot();
}

void MainViewController::restartDensities() {
    densities_.clear();
    // -1 differs from a count of 0, so a new lattice is sampled even before its first sweep ends.
    sweepsAtLastSample_ = -1;
}

void MainViewController::sampleDensities() {
    if (!myGraphicalLatticeModel || myGraphicalLatticeModel->getState() != ModelStateRunning) {
        return;
    }
    const int64_t sweeps = myGraphicalLatticeModel->getSweepCount();
    // Without a new sweep since the last sample, another census would only add a duplicate point.
    if (sweeps == sweepsAtLastSample_) {
        return;
    }
    sweepsAtLastSample_ = sweeps;
    densities_.add(myGraphicalLatticeModel->takeSiteCensus());
    refreshDensityPlot();
}

void MainViewController::refreshDensityPlot() {
    const int red = listPlotTypeRed->currentIndex();
    const int green = listPlotTypeGreen->currentIndex();
    const int points = densities_.size();
    plotDensities->setXMax(points);
    // The x position is the sample's number, not its sweep: samples taken at sweeps 3, 4 and 9
    // stand at 0, 1 and 2. Both curves are rewritten in full because either type may have changed.
    for (int k = 0; k < points; ++k) {
        plotDensities->setXYValue(0, k, densities_.fraction(k, red));
        plotDensities->setXYValue(1, k, densities_.fraction(k, green));
    }
    plotDensities->setState(points > 0 ? 1 : 0);
    plotDensities->refreshPlot();
}

}  // namespace quorlith
