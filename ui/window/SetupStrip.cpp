// The strip below the lattice view: the number of pixel types, initialise and remake, resolution
// and speed, run, stop and full screen, the paint controls, and the system file controls.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "model/LatticeModel.h"
#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"
#include "ui/LatticeSize.h"
#include "ui/MainViewController.h"
#include "ui/window/BuildingHelpers.h"
#include "ui/window/Panels.h"
#include "view/ViewMargins.h"

namespace quorlith::window {

namespace {

/// Resolution slider: sites across a view of the reference width.
constexpr int MinResolution = 4;
// Lies within the slider's range, and the slider is set to it before any lattice exists, so the
// first Initialise starts from 100 unless the user moves it.
constexpr int InitialResolution = 100;

/// Speed slider. The pause after a sweep at speed s lasts as long as a spin of about 1e10 / s
/// turns (docs/run-loop-performance.md has durations), nothing left at 1e9; the scale is
/// logarithmic so that every decade of speed gets the same travel.
constexpr double MinSpeed = 5.0;
// Also printed through a cast to int in the speed label's tooltip; 1e9 fits a 32-bit int, whose
// largest value is 2147483647, but a limit above that would not.
constexpr double MaxSpeed = 1e9;
// By the rule above, about 1e10 / 100 = 1e8 turns of pause after each sweep.
constexpr double InitialSpeed = 100.0;
// From 5 to 1e9 is about 8.3 decades, so 800 steps give about 96 a decade, and one step changes
// the speed by roughly 2.4 percent.
constexpr int SpeedSteps = 800;

}  // namespace

// Works in four stages: make the controls, lay them out, disable those that need a lattice, and
// connect them. Connecting last means that the ranges and values set on the way reach no
// controller action.
void buildSetupStrip(MainViewController& controller, QWidget* strip) {
    auto* stepper = new QSpinBox;
    // A new spin box holds 0, so this range also moves it to its starting value, 1.
    stepper->setRange(1, MaxPixelTypes);
    controller.stepperNumPixelTypes = described(
        stepper, QStringLiteral("Number of pixel types"),
        QStringLiteral("How many pixel types Initialise makes (1 to %1).").arg(MaxPixelTypes));
    controller.textNumPixelTypes =
        valueLabel(new QLabel, QStringLiteral("The number of pixel types Initialise makes."));
    // The accessible name is given separately because the button's text carries the mnemonic's
    // ampersand. The mnemonics in this strip are I, M, R, T and U, distinct from one another and
    // from the menu bar's F, V and H; a shared one would be ambiguous, and Qt would then not
    // simply click the button.
    controller.buttonInitialiseModel =
        described(new QPushButton(QStringLiteral("&Initialise")), QStringLiteral("Initialise"),
                  QStringLiteral("Make a new system of that many pixel types, without rules, on a "
                                 "random lattice that fits the view. Possible once."));
    controller.buttonRemakeModel = described(
        new QPushButton(QStringLiteral("Re&make")), QStringLiteral("Remake lattice"),
        QStringLiteral("Fill a new random lattice at the chosen resolution, keeping the pixel "
                       "types and rules."));
    auto* resolution = new DoubleSlider;
    // As many steps as there are sites between the ends, so each step is exactly one site: 4 to
    // 254 takes 250 steps, and 100 is step 96.
    resolution->setScale(MinResolution, LargestLatticeSide, LargestLatticeSide - MinResolution);
    resolution->setDoubleValue(InitialResolution);
    // The first arg fills %1 and the second fills both places of %2. The 502 is plain text here
    // and in the next tooltip, so a change of the reference width has to be made in both.
    controller.sliderWidthHeight = described(
        resolution, QStringLiteral("Resolution"),
        QStringLiteral("Sites across a 502-point-wide view for Initialise and Remake (%1 to %2); "
                       "a side never exceeds %2.")
            .arg(MinResolution)
            .arg(LargestLatticeSide));
    controller.textWidthHeight =
        valueLabel(new QLabel, QStringLiteral("The resolution: sites across a 502-point view."));
    controller.textWidthHeight->setMinimumWidth(30);
    controller.textLatticeSize =
        valueLabel(new QLabel(QStringLiteral("no lattice")),
                   QStringLiteral("The lattice's size in sites: across, then up."));

    auto* speed = new DoubleSlider;
    // A logarithmic scale needs a minimum above zero. Its middle is the geometric mean, about
    // 70,700 here, where a linear scale would have 500 million and squeeze all slow speeds into
    // the left end.
    speed->setScale(MinSpeed, MaxSpeed, SpeedSteps, DoubleSlider::Scale::Logarithmic);
    speed->setDoubleValue(InitialSpeed);
    controller.sliderSimulationSpeed =
        described(speed, QStringLiteral("Simulation speed"),
                  QStringLiteral("Pause after each sweep: about a second at the left, none at the "
                                 "right. Takes effect at once, also while running."));
    // The casts make the tooltip read 5 and 1000000000; a double would be formatted as 1e+09.
    controller.labelSimulationSpeed = valueLabel(
        new QLabel,
        QStringLiteral("The speed setting, from %1 (about a second of pause after each sweep) "
                       "to %2 (no pause), and, while running, the sweeps per second measured.")
            .arg(static_cast<int>(MinSpeed))
            .arg(static_cast<int>(MaxSpeed)));
    // Room for the measured rate that joins the speed while running; without it the label's growth
    // would take width from the stretching slider beside it.
    controller.labelSimulationSpeed->setMinimumWidth(170);

    controller.buttonRunModel =
        described(new QPushButton(QStringLiteral("&Run")), QStringLiteral("Run"),
                  QStringLiteral("Start the simulation."));
    controller.buttonStopModel =
        described(new QPushButton(QStringLiteral("S&top")), QStringLiteral("Stop"),
                  QStringLiteral("Stop the simulation after the current sweep."));
    controller.buttonFullScreen = described(
        new QPushButton(QStringLiteral("F&ull Screen")), QStringLiteral("Full screen"),
        QStringLiteral("Show the lattice full screen (F11): Space starts or stops the simulation, "
                       "Escape stops it and returns."));

    controller.listPaintType =
        described(new QComboBox, QStringLiteral("Paint type"),
                  QStringLiteral("The pixel type that painting on the lattice sets."));
    controller.colorPaintType = described(new ColorSwatchButton, QStringLiteral("Paint colour"),
                                          QStringLiteral("The colour of the paint type."));
    controller.checkPauseWhilePaint = described(
        new QCheckBox(QStringLiteral("Pause while painting")),
        QStringLiteral("Pause while painting"),
        QStringLiteral("Pause a running simulation during each paint stroke, and resume after."));
    // Made as a value label so that assistive technology reads the instruction itself instead of a
    // name.
    controller.labelPainterHelp = valueLabel(
        new QLabel(QStringLiteral("Press and drag on the lattice to paint sites with the paint "
                                  "type.")),
        QStringLiteral("How to paint on the lattice."));
    // Unwrapped, the sentence's full length would set a minimum width for the whole strip.
    controller.labelPainterHelp->setWordWrap(true);

    // Installing the layout on the strip makes the strip the parent of the widgets added below,
    // which were created without one, and so their owner.
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(ViewLeftMargin, 6, 8, 8);
    layout->setSpacing(4);
    auto* setup = row(
        {caption(QStringLiteral("Pixel types:"), stepper), stepper, controller.textNumPixelTypes,
         controller.buttonInitialiseModel, controller.buttonRemakeModel},
        true);
    // Added after the row's stretch, so Open and Save sit at the right end while the set-up
    // controls stay at the left.
    setup->addWidget(controller.buttonOpenSystem);
    setup->addWidget(controller.buttonSaveSystem);
    layout->addLayout(setup);

    auto* sliders = new QGridLayout;
    sliders->addWidget(caption(QStringLiteral("Resolution:"), resolution), 0, 0);
    sliders->addWidget(resolution, 0, 1);
    sliders->addWidget(controller.textWidthHeight, 0, 2);
    sliders->addWidget(controller.textLatticeSize, 0, 3);
    sliders->addWidget(caption(QStringLiteral("Speed:"), speed), 1, 0);
    sliders->addWidget(speed, 1, 1);
    // Spans the two columns that the resolution and the lattice size take in the row above.
    sliders->addWidget(controller.labelSimulationSpeed, 1, 2, 1, 2);
    sliders->setColumnStretch(1, 1);
    layout->addLayout(sliders);

    auto* run = row(
        {controller.buttonRunModel, controller.buttonStopModel, controller.buttonFullScreen}, true);
    // Follows the stretch as well, which puts it at the right end.
    run->addWidget(controller.buttonSavePicture);
    layout->addLayout(run);
    layout->addLayout(
        row({caption(QStringLiteral("Paint:"), controller.listPaintType), controller.listPaintType,
             controller.colorPaintType, controller.checkPauseWhilePaint},
            true));
    layout->addWidget(controller.labelPainterHelp);
    layout->addWidget(controller.textStatusLine);
    // Takes up spare height, so the rows stay together at the top.
    layout->addStretch(1);

    // Has to come before the menu bar is made or be followed by it: the Full Screen item copies
    // its button's state at that moment and then follows its changes.
    startDisabled({controller.buttonRemakeModel, controller.buttonRunModel,
                   controller.buttonStopModel, controller.buttonFullScreen,
                   controller.listPaintType, controller.checkPauseWhilePaint});

    using C = MainViewController;
    // Fires for values set by code too, which is why openSystemPath blocks the stepper's signals
    // while it shows an opened system's count.
    QObject::connect(controller.stepperNumPixelTypes, &QSpinBox::valueChanged, &controller,
                     &C::stepperChanged);
    // Unlike the stepper, this slider is set by openSystemPath without blocking its signals;
    // connecting a plain value change here instead would run the action on every file opened.
    QObject::connect(controller.sliderWidthHeight, &DoubleSlider::userMoved, &controller,
                     &C::sliderWidthHeightChanged);
    QObject::connect(controller.buttonInitialiseModel, &QPushButton::clicked, &controller,
                     &C::buttonInitializeModelAction);
    QObject::connect(controller.buttonRemakeModel, &QPushButton::clicked, &controller,
                     &C::buttonRemakeModelClick);
    QObject::connect(controller.sliderSimulationSpeed, &DoubleSlider::userMoved, &controller,
                     &C::sliderSimulationSpeedChanged);
    QObject::connect(controller.buttonRunModel, &QPushButton::clicked, &controller,
                     &C::buttonRunLatticeModelAction);
    QObject::connect(controller.buttonStopModel, &QPushButton::clicked, &controller,
                     &C::buttonStopLatticeModelAction);
    QObject::connect(controller.checkPauseWhilePaint, &QCheckBox::toggled, &controller,
                     &C::checkPauseWhilePaintChanged);
    // Also fires when code changes the index: the first item added to an empty list moves it from
    // -1 to 0.
    QObject::connect(controller.listPaintType, &QComboBox::currentIndexChanged, &controller,
                     &C::listPaintTypeChanged);
    // F11 and the View menu's item click the button, so they arrive here too, and do nothing while
    // it is disabled.
    QObject::connect(controller.buttonFullScreen, &QPushButton::clicked, &controller,
                     &C::EnterFullScreen);
}

}  // namespace quorlith::window
