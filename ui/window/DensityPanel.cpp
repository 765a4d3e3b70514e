// The live densities: the plot with its levels, the sweeps its samples span and its legend, and
// the choice of its red and green pixel types.
#include <QComboBox>
#include <QGridLayout>
#include <QVBoxLayout>

#include "ui/MainViewController.h"
#include "ui/window/BuildingHelpers.h"
#include "ui/window/Panels.h"
#include "view/GraphicalPlot.h"

namespace quorlith::window {

namespace {

/// The plot of live densities never gets smaller than this, in points.
constexpr int PlotMinimumHeight = 40;
/// Between the legend's two entries, in points.
constexpr int LegendSpacing = 16;

/// A pop-up that grows with its items: the types' names arrive after the window is first shown.
QComboBox* typeList(const QString& name, const QString& tip) {
    auto* list = described(new QComboBox, name, tip);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

}  // namespace

void buildDensityPanel(MainViewController& controller, QWidget* box) {
    controller.plotDensities = described(
        new GraphicalPlot, QStringLiteral("Densities"),
        QStringLiteral("The fraction of sites of the two chosen types (0 at the bottom, 1 at the "
                       "top) over the latest 256 samples while the simulation runs, at most one "
                       "a sweep."));
    controller.plotDensities->setMinimumHeight(PlotMinimumHeight);
    controller.listPlotTypeRed = typeList(QStringLiteral("Red density type"),
                                          QStringLiteral("The pixel type whose density is drawn "
                                                         "in red."));
    controller.listPlotTypeGreen = typeList(QStringLiteral("Green density type"),
                                            QStringLiteral("The pixel type whose density is "
                                                           "drawn in green."));
    // The levels sit at the plot's top and bottom edges, the sweeps of the first and the latest
    // sample under its left and right ends.
    controller.labelPlotLevelOne = new QLabel(QStringLiteral("1"));
    controller.labelPlotLevelZero = new QLabel(QStringLiteral("0"));
    controller.textPlotFirstSweep =
        valueLabel(new QLabel, QStringLiteral("The sweep of the oldest sample shown."));
    controller.textPlotLastSweep =
        valueLabel(new QLabel, QStringLiteral("The sweep of the latest sample shown."));
    controller.textPlotLegendRed =
        valueLabel(new QLabel, QStringLiteral("The pixel type drawn in red."));
    controller.textPlotLegendGreen =
        valueLabel(new QLabel, QStringLiteral("The pixel type drawn in green."));
    controller.labelPlotLevelOne->setAlignment(Qt::AlignRight | Qt::AlignTop);
    controller.labelPlotLevelZero->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    controller.textPlotLastSweep->setAlignment(Qt::AlignRight);

    auto* plot = new QGridLayout;
    plot->setHorizontalSpacing(4);
    plot->setVerticalSpacing(2);
    auto* legend = row({controller.textPlotLegendRed, controller.textPlotLegendGreen}, true);
    legend->setSpacing(LegendSpacing);
    plot->addLayout(legend, 0, 1, 1, 2);
    plot->addWidget(controller.labelPlotLevelOne, 1, 0);
    plot->addWidget(controller.labelPlotLevelZero, 2, 0);
    plot->addWidget(controller.plotDensities, 1, 1, 2, 2);
    plot->addWidget(controller.textPlotFirstSweep, 3, 1);
    plot->addWidget(controller.textPlotLastSweep, 3, 2);
    plot->setRowStretch(1, 1);
    plot->setRowStretch(2, 1);
    plot->setColumnStretch(1, 1);
    plot->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(box);
    layout->addLayout(plot, 1);
    layout->addLayout(row(
        {caption(QStringLiteral("Red:"), controller.listPlotTypeRed), controller.listPlotTypeRed,
         caption(QStringLiteral("Green:"), controller.listPlotTypeGreen),
         controller.listPlotTypeGreen},
        true));

    startDisabled({controller.listPlotTypeRed, controller.listPlotTypeGreen});

    using C = MainViewController;
    QObject::connect(controller.listPlotTypeRed, &QComboBox::currentIndexChanged, &controller,
                     &C::listPlotTypeChanged);
    QObject::connect(controller.listPlotTypeGreen, &QComboBox::currentIndexChanged, &controller,
                     &C::listPlotTypeChanged);
}

}  // namespace quorlith::window
