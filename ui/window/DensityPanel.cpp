// The live densities: the plot and the choice of its red and green pixel types.
#include <QComboBox>
#include <QVBoxLayout>

#include "ui/MainViewController.h"
#include "ui/window/BuildingHelpers.h"
#include "ui/window/Panels.h"
#include "view/GraphicalPlot.h"

namespace quorlith::window {

namespace {

/// The plot of live densities never gets smaller than this, in points.
constexpr int PlotMinimumHeight = 40;

}  // namespace

// Fills the box with the plot and two type lists and stores their pointers in the controller. The
// widgets are made without a parent; adding them to the layout installed on the box makes them its
// children, so the box deletes them. The box must not have a layout yet, since a widget takes only
// one. Both lists are left without items here.
void buildDensityPanel(MainViewController& controller, QWidget* box) {
    controller.plotDensities = described(
        new GraphicalPlot, QStringLiteral("Densities"),
        QStringLiteral("The fraction of sites of the two chosen types (0 at the bottom, 1 at the "
                       "top) over the latest 256 samples while the simulation runs."));
    controller.plotDensities->setMinimumHeight(PlotMinimumHeight);
    controller.listPlotTypeRed =
        described(new QComboBox, QStringLiteral("Red density type"),
                  QStringLiteral("The pixel type whose density is drawn in red."));
    controller.listPlotTypeGreen =
        described(new QComboBox, QStringLiteral("Green density type"),
                  QStringLiteral("The pixel type whose density is drawn in green."));
    auto* layout = new QVBoxLayout(box);
    // The row below has stretch 0, so the plot takes all the spare height.
    layout->addWidget(controller.plotDensities, 1);
    layout->addLayout(row(
        {caption(QStringLiteral("Red:"), controller.listPlotTypeRed), controller.listPlotTypeRed,
         caption(QStringLiteral("Green:"), controller.listPlotTypeGreen),
         controller.listPlotTypeGreen},
        true));

    startDisabled({controller.listPlotTypeRed, controller.listPlotTypeGreen});

    using C = MainViewController;
    // Both lists share one action. The first item added to an empty combo box moves its index from
    // -1 to 0, which calls the action unless signals are blocked.
    QObject::connect(controller.listPlotTypeRed, &QComboBox::currentIndexChanged, &controller,
                     &C::listPlotTypeChanged);
    QObject::connect(controller.listPlotTypeGreen, &QComboBox::currentIndexChanged, &controller,
                     &C::listPlotTypeChanged);
}

}  // namespace quorlith::window
