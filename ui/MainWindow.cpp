#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"
#include "ui/LatticeSize.h"
#include "ui/MainViewController.h"
#include "ui/NameValidator.h"
#include "ui/PanelTitles.h"
#include "view/GraphicalLatticeModelGL.h"
#include "view/GraphicalPlot.h"

// The icon's resource lives in this static library: the program must register it by hand.
static void registerIconResource() {
    Q_INIT_RESOURCE(quorlith);
}

namespace quorlith {

namespace {

/// Resolution slider: sites across a view of the reference width.
constexpr int MinResolution = 4;
constexpr int InitialResolution = 100;

/// Speed slider. The pause after a sweep at speed s lasts about 1e10 / s counts (some 0.9 s at
/// speed 5 on a 2 GHz core, nothing left at 1e9); the scale is logarithmic so that every decade
/// of speed gets the same travel.
constexpr double MinSpeed = 5.0;
constexpr double MaxSpeed = 1e9;
constexpr double InitialSpeed = 100.0;
constexpr int SpeedSteps = 800;

constexpr int InitialViewSide = 502;

/// The plot of live densities never gets smaller than this, in points.
constexpr int PlotMinimumHeight = 40;

/// Gives a control its accessible name and its tooltip, and returns it.
template <class W>
W* described(W* widget, const QString& name, const QString& tip) {
    widget->setAccessibleName(name);
    widget->setToolTip(tip);
    return widget;
}

QLabel* caption(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

/// `keys` press `button` while it is enabled and do nothing while it is not, as a menu item's
/// shortcut does. (The button's own shortcut is its access key.)
void pressOnKeys(QWidget* window, QAbstractButton* button, const QKeySequence& keys) {
    auto* shortcut = new QShortcut(keys, window);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled()) {
            button->click();
        }
    });
}

/// Keeps a widget's place in its layout while it is hidden, so the panel does not jump.
void keepPlaceWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

DoubleSlider* unitSlider() {
    auto* slider = new DoubleSlider;
    slider->setScale(0.0, 1.0, 1000);
    return slider;
}

/// A row of widgets; with `stretch` they pack to the left.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch = false) {
    auto* layout = new QHBoxLayout;
    for (QWidget* w : widgets) {
        layout->addWidget(w);
    }
    if (stretch) {
        layout->addStretch(1);
    }
    return layout;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Quorlith"));
    registerIconResource();
    setWindowIcon(QIcon(QStringLiteral(":/icons/quorlith.png")));
    setAccessibleName(QStringLiteral("Quorlith"));

    view_ = new GraphicalLatticeModelGL(this);
    // No tooltip here: it would keep popping up over the picture while the user paints.
    view_->setAccessibleName(QStringLiteral("Lattice"));
    view_->setAccessibleDescription(
        QStringLiteral("The lattice: each site in its pixel type's colour, with fading trails "
                       "where types moved. Press and drag to paint sites."));
    controller_ = new MainViewController(this);
    controller_->myWindow = this;
    controller_->myGraphicalLatticeModel = view_;

    controlStrip_ = new QWidget(this);
    controlColumn_ = new QWidget(this);
    buildSetupStrip();
    buildControlColumn();
    setInitialStates();
    connectActions();
    setTabOrder();

    const int minWidth = std::max(ViewLeftMargin + ControlColumnWidth + MinViewSide,
                                  ControlColumnWidth + controlStrip_->minimumSizeHint().width());
    const int minHeight = std::max(ViewTopMargin + ControlStripHeight + MinViewSide,
                                   controlColumn_->minimumSizeHint().height());
    setMinimumSize(minWidth, minHeight);
    resize(sizeForView(InitialViewSide, InitialViewSide).expandedTo(minimumSize()));

    controller_->awakeFromNib();
}

MainWindow::~MainWindow() {
    if (view_ && view_->parent() != this) {
        delete view_;
    }
}

GraphicalLatticeModelGL& MainWindow::latticeView() const {
    return *view_;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (view_ && view_->isWindow()) {
        view_->close();
    }
    QWidget::closeEvent(event);
}

QSize MainWindow::sizeForView(int viewWidth, int viewHeight) {
    return {viewWidth + ViewLeftMargin + ControlColumnWidth,
            viewHeight + ViewTopMargin + ControlStripHeight};
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    controlColumn_->setGeometry(w - ControlColumnWidth, 0, ControlColumnWidth, h);
    controlStrip_->setGeometry(0, h - ControlStripHeight, w - ControlColumnWidth,
                               ControlStripHeight);
}

void MainWindow::buildSetupStrip() {
    MainViewController& c = *controller_;
    auto* stepper = new QSpinBox;
    stepper->setRange(1, MaxPixelTypes);
    c.stepperNumPixelTypes = described(
        stepper, QStringLiteral("Number of pixel types"),
        QStringLiteral("How many pixel types Initialise makes (1 to %1).").arg(MaxPixelTypes));
    c.textNumPixelTypes = described(new QLabel, QStringLiteral("Pixel types to make"),
                                    QStringLiteral("The number of pixel types Initialise makes."));
    c.buttonInitialiseModel =
        described(new QPushButton(QStringLiteral("&Initialise")), QStringLiteral("Initialise"),
                  QStringLiteral("Make a new system of that many pixel types, without rules, on a "
                                 "random lattice that fits the view. Possible once."));
    c.buttonRemakeModel = described(
        new QPushButton(QStringLiteral("Re&make")), QStringLiteral("Remake lattice"),
        QStringLiteral("Fill a new random lattice at the chosen resolution, keeping the pixel "
                       "types and rules."));
    c.buttonOpenSystem = described(
        new QPushButton(QStringLiteral("&Open…")), QStringLiteral("Open system"),
        QStringLiteral("Open a system file (.quorlith) instead of initialising (Ctrl+O)."));
    c.buttonSaveSystem = described(
        new QPushButton(QStringLiteral("&Save…")), QStringLiteral("Save system"),
        QStringLiteral("Save the whole system, lattice included, to a file (Ctrl+S); also "
                       "while running."));
    c.buttonSavePicture =
        described(new QPushButton(QStringLiteral("Save &Picture…")), QStringLiteral("Save picture"),
                  QStringLiteral("Save the lattice view as a PNG picture, exactly as drawn."));
    c.textStatusLine = described(new QLabel, QStringLiteral("Status"),
                                 QStringLiteral("What the last Open or Save did, or why not."));
    c.textStatusLine->setWordWrap(true);
    c.textStatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* resolution = new DoubleSlider;
    resolution->setScale(MinResolution, LargestLatticeSide, LargestLatticeSide - MinResolution);
    resolution->setDoubleValue(InitialResolution);
    c.sliderWidthHeight = described(
        resolution, QStringLiteral("Resolution"),
        QStringLiteral("Sites across a 502-point-wide view for Initialise and Remake (%1 to %2); "
                       "a side never exceeds %2.")
            .arg(MinResolution)
            .arg(LargestLatticeSide));
    c.textWidthHeight = described(new QLabel, QStringLiteral("Resolution value"),
                                  QStringLiteral("The resolution: sites across a 502-point view."));
    c.textWidthHeight->setMinimumWidth(30);

    auto* speed = new DoubleSlider;
    speed->setScale(MinSpeed, MaxSpeed, SpeedSteps, DoubleSlider::Scale::Logarithmic);
    speed->setDoubleValue(InitialSpeed);
    c.sliderSimulationSpeed =
        described(speed, QStringLiteral("Simulation speed"),
                  QStringLiteral("Pause after each sweep: about a second at the left, none at the "
                                 "right. Takes effect at once, also while running."));
    c.labelSimulationSpeed = described(
        new QLabel, QStringLiteral("Speed and sweep rate"),
        QStringLiteral("The speed setting, from %1 (about a second of pause after each sweep) "
                       "to %2 (no pause), and, while running, the sweeps per second measured.")
            .arg(static_cast<int>(MinSpeed))
            .arg(static_cast<int>(MaxSpeed)));
    c.labelSimulationSpeed->setMinimumWidth(170);

    c.buttonRunModel = described(new QPushButton(QStringLiteral("&Run")), QStringLiteral("Run"),
                                 QStringLiteral("Start the simulation."));
    c.buttonStopModel = described(new QPushButton(QStringLiteral("S&top")), QStringLiteral("Stop"),
                                  QStringLiteral("Stop the simulation after the current sweep."));
    c.buttonFullScreen = described(
        new QPushButton(QStringLiteral("&Full Screen")), QStringLiteral("Full screen"),
        QStringLiteral("Show the lattice full screen: Space starts or stops the simulation, "
                       "Escape stops it and returns."));

    c.listPaintType =
        described(new QComboBox, QStringLiteral("Paint type"),
                  QStringLiteral("The pixel type that painting on the lattice sets."));
    c.colorPaintType = described(new ColorSwatchButton, QStringLiteral("Paint colour"),
                                 QStringLiteral("The colour of the paint type."));
    c.checkPauseWhilePaint = described(
        new QCheckBox(QStringLiteral("Pause while painting")),
        QStringLiteral("Pause while painting"),
        QStringLiteral("Pause a running simulation during each paint stroke, and resume after."));
    c.labelPainterHelp = described(
        new QLabel(QStringLiteral("Press and drag on the lattice to paint sites with the paint "
                                  "type.")),
        QStringLiteral("Painting help"), QStringLiteral("How to paint on the lattice."));
    c.labelPainterHelp->setWordWrap(true);

    auto* layout = new QVBoxLayout(controlStrip_);
    layout->setContentsMargins(ViewLeftMargin, 6, 8, 8);
    layout->setSpacing(4);
    auto* setup = row({caption(QStringLiteral("Pixel types:"), stepper), stepper,
                       c.textNumPixelTypes, c.buttonInitialiseModel, c.buttonRemakeModel},
                      true);
    setup->addWidget(c.buttonOpenSystem);
    setup->addWidget(c.buttonSaveSystem);
    layout->addLayout(setup);

    auto* sliders = new QGridLayout;
    sliders->addWidget(caption(QStringLiteral("Resolution:"), resolution), 0, 0);
    sliders->addWidget(resolution, 0, 1);
    sliders->addWidget(c.textWidthHeight, 0, 2);
    sliders->addWidget(caption(QStringLiteral("Speed:"), speed), 1, 0);
    sliders->addWidget(speed, 1, 1);
    sliders->addWidget(c.labelSimulationSpeed, 1, 2);
    sliders->setColumnStretch(1, 1);
    layout->addLayout(sliders);

    auto* run = row({c.buttonRunModel, c.buttonStopModel, c.buttonFullScreen}, true);
    run->addWidget(c.buttonSavePicture);
    layout->addLayout(run);
    layout->addLayout(row({caption(QStringLiteral("Paint:"), c.listPaintType), c.listPaintType,
                           c.colorPaintType, c.checkPauseWhilePaint},
                          true));
    layout->addWidget(c.labelPainterHelp);
    layout->addWidget(c.textStatusLine);
    layout->addStretch(1);
}

void MainWindow::buildPixelPanel(QWidget* box) {
    MainViewController& c = *controller_;
    c.listSelectPixelType = described(new QComboBox, QStringLiteral("Pixel type"),
                                      QStringLiteral("The pixel type shown and edited below."));
    c.textPixelName =
        described(new QLineEdit, QStringLiteral("Pixel type name"),
                  QStringLiteral("The pixel type's name (Enter to apply): plain ASCII, one line."));
    c.textPixelName->setValidator(new NameValidator(c.textPixelName));
    auto* color = new ColorSwatchButton;
    color->setEditable(true);
    c.colorSelectedPixelColor = described(color, QStringLiteral("Pixel type colour"),
                                          QStringLiteral("The pixel type's colour: press to "
                                                         "choose another."));
    c.sliderSelectedPixelPersistence =
        described(unitSlider(), QStringLiteral("Persistence"),
                  QStringLiteral("How slowly the type's trail fades: 0 none, 1 never fades."));
    c.sliderSelectedPixelTrans =
        described(unitSlider(), QStringLiteral("Opacity"),
                  QStringLiteral("How opaque the type is drawn (0 to 1)."));
    auto* field = new DoubleSlider;
    field->setScale(-10.0, 10.0, 2000);
    c.sliderPixelField = described(field, QStringLiteral("Field"),
                                   QStringLiteral("The type's field energy (-10 to 10)."));
    c.textPixelField = described(new QLabel, QStringLiteral("Field value"),
                                 QStringLiteral("The type's field energy."));
    c.textPixelField->setMinimumWidth(48);
    c.buttonZeroPixelField =
        described(new QPushButton(QStringLiteral("Zero")), QStringLiteral("Zero field"),
                  QStringLiteral("Set the type's field to 0."));
    c.checkImmobilePixel =
        described(new QCheckBox(QStringLiteral("Immobile")), QStringLiteral("Immobile"),
                  QStringLiteral("Sites of this type never swap."));
    c.checkMasqueradePixel = described(
        new QCheckBox(QStringLiteral("Masquerade")), QStringLiteral("Masquerade"),
        QStringLiteral("Let this type count as another type for its neighbours' energies."));
    c.labelMasqueradeType = new QLabel(QStringLiteral("as"));
    c.listMasqueradeType = described(new QComboBox, QStringLiteral("Masquerade type"),
                                     QStringLiteral("The type this type counts as."));
    c.labelMasqueradeType->setBuddy(c.listMasqueradeType);
    c.colorMasqueradeType = described(new ColorSwatchButton, QStringLiteral("Masquerade colour"),
                                      QStringLiteral("The colour of the type it counts as."));
    c.buttonAddNewPixel = described(
        new QPushButton(QStringLiteral("Add Pixel Type")), QStringLiteral("Add pixel type"),
        QStringLiteral("Add a pixel type (at most %1).").arg(MaxPixelTypes));
    for (QWidget* w :
         {static_cast<QWidget*>(c.labelMasqueradeType), static_cast<QWidget*>(c.listMasqueradeType),
          static_cast<QWidget*>(c.colorMasqueradeType)}) {
        keepPlaceWhenHidden(w);
    }

    auto* form = new QFormLayout(box);
    form->addRow(caption(QStringLiteral("Type:"), c.listSelectPixelType), c.listSelectPixelType);
    form->addRow(caption(QStringLiteral("Name:"), c.textPixelName), c.textPixelName);
    form->addRow(caption(QStringLiteral("Colour:"), color), row({color}, true));
    form->addRow(caption(QStringLiteral("Persistence:"), c.sliderSelectedPixelPersistence),
                 c.sliderSelectedPixelPersistence);
    form->addRow(caption(QStringLiteral("Opacity:"), c.sliderSelectedPixelTrans),
                 c.sliderSelectedPixelTrans);
    form->addRow(caption(QStringLiteral("Field:"), field), field);
    form->addRow(QString(), row({c.textPixelField, c.buttonZeroPixelField}, true));
    form->addRow(row({c.checkImmobilePixel, c.checkMasqueradePixel}, true));
    form->addRow(row({c.labelMasqueradeType, c.listMasqueradeType, c.colorMasqueradeType}, true));
    form->addRow(row({c.buttonAddNewPixel}, true));
}

void MainWindow::buildRuleInspector(QWidget* box) {
    MainViewController& c = *controller_;
    c.listSelectedRule = described(new QComboBox, QStringLiteral("Rule"),
                                   QStringLiteral("The rule shown and edited below."));
    c.textSelectedRuleName =
        described(new QLineEdit, QStringLiteral("Rule name"),
                  QStringLiteral("The rule's name (Enter to apply): plain ASCII, one line."));
    c.textSelectedRuleName->setValidator(new NameValidator(c.textSelectedRuleName));
    c.textSelectedRuleType =
        described(new QLabel, QStringLiteral("Rule type"), QStringLiteral("The kind of rule."));
    c.textSelectedRulePixelA = described(new QLabel, QStringLiteral("End point A"),
                                         QStringLiteral("The pixel type at the rule's end A."));
    c.textSelectedRulePixelB = described(new QLabel, QStringLiteral("End point B"),
                                         QStringLiteral("The pixel type at the rule's end B."));
    c.colorSelectedRulePixelA = described(new ColorSwatchButton, QStringLiteral("End A colour"),
                                          QStringLiteral("The colour of end point A."));
    c.colorSelectedRulePixelB = described(new ColorSwatchButton, QStringLiteral("End B colour"),
                                          QStringLiteral("The colour of end point B."));
    c.sliderSelectedRuleParam = described(
        unitSlider(), QStringLiteral("Rule parameter"),
        QStringLiteral("A flip's or swap's probability factor (0 to 1), or an interaction's pair "
                       "energy (-10 to 10)."));
    c.textSelectedRuleParam = described(new QLabel, QStringLiteral("Rule parameter value"),
                                        QStringLiteral("The rule's parameter."));
    c.textSelectedRuleParam->setMinimumWidth(48);
    c.buttonZeroParam =
        described(new QPushButton(QStringLiteral("Zero")), QStringLiteral("Zero parameter"),
                  QStringLiteral("Set the rule's parameter to 0."));
    c.checkSelectedRuleDisabled =
        described(new QCheckBox(QStringLiteral("Disabled")), QStringLiteral("Rule disabled"),
                  QStringLiteral("Switch the rule off."));
    c.checkSelectedRuleIgnoreEnergy = described(
        new QCheckBox(QStringLiteral("Ignore energy")), QStringLiteral("Ignore energy"),
        QStringLiteral("Accept the move with the rule's probability alone, whatever the energy."));
    auto* facNum = new QComboBox;
    for (int n = 0; n <= 8; ++n) {
        facNum->addItem(n == 0 ? QStringLiteral("0 (none)") : QString::number(n));
    }
    c.listSelectedRuleFacNum = described(
        facNum, QStringLiteral("Facilitating neighbours"),
        QStringLiteral("How many of the eight neighbours must be the facilitating type."));
    c.labelSelectedRuleFacNum = caption(QStringLiteral("Needs neighbours:"), facNum);
    c.listSelectedRuleFacPixel = described(new QComboBox, QStringLiteral("Facilitating type"),
                                           QStringLiteral("The type those neighbours must be."));
    c.labelSelectedRuleFacPixel = caption(QStringLiteral("of type"), c.listSelectedRuleFacPixel);
    c.colorSelectedRuleFacPixel =
        described(new ColorSwatchButton, QStringLiteral("Facilitating colour"),
                  QStringLiteral("The colour of the facilitating type."));
    c.buttonDelRule =
        described(new QPushButton(QStringLiteral("Delete Rule")), QStringLiteral("Delete rule"),
                  QStringLiteral("Delete the rule shown; later rules move down."));
    for (QWidget* w : {static_cast<QWidget*>(c.listSelectedRuleFacNum),
                       static_cast<QWidget*>(c.labelSelectedRuleFacNum),
                       static_cast<QWidget*>(c.listSelectedRuleFacPixel),
                       static_cast<QWidget*>(c.labelSelectedRuleFacPixel),
                       static_cast<QWidget*>(c.colorSelectedRuleFacPixel),
                       static_cast<QWidget*>(c.colorSelectedRulePixelA),
                       static_cast<QWidget*>(c.colorSelectedRulePixelB),
                       static_cast<QWidget*>(c.checkSelectedRuleIgnoreEnergy)}) {
        keepPlaceWhenHidden(w);
    }

    auto* form = new QFormLayout(box);
    form->addRow(caption(QStringLiteral("Rule:"), c.listSelectedRule), c.listSelectedRule);
    form->addRow(caption(QStringLiteral("Name:"), c.textSelectedRuleName), c.textSelectedRuleName);
    form->addRow(new QLabel(QStringLiteral("Type:")), c.textSelectedRuleType);
    form->addRow(new QLabel(QStringLiteral("A:")),
                 row({c.textSelectedRulePixelA, c.colorSelectedRulePixelA}, true));
    form->addRow(new QLabel(QStringLiteral("B:")),
                 row({c.textSelectedRulePixelB, c.colorSelectedRulePixelB}, true));
    form->addRow(caption(QStringLiteral("Parameter:"), c.sliderSelectedRuleParam),
                 c.sliderSelectedRuleParam);
    form->addRow(QString(), row({c.textSelectedRuleParam, c.buttonZeroParam}, true));
    form->addRow(row({c.checkSelectedRuleDisabled, c.checkSelectedRuleIgnoreEnergy}, true));
    form->addRow(row({c.labelSelectedRuleFacNum, c.listSelectedRuleFacNum}, true));
    form->addRow(
        row({c.labelSelectedRuleFacPixel, c.listSelectedRuleFacPixel, c.colorSelectedRuleFacPixel},
            true));
    form->addRow(row({c.buttonDelRule}, true));
}

void MainWindow::buildNewRuleForm(QWidget* box) {
    MainViewController& c = *controller_;
    c.textNewRuleName = described(
        new QLineEdit(QStringLiteral("(Enter New Rule Name)")), QStringLiteral("New rule name"),
        QStringLiteral("The name of the rule to add: plain ASCII, one line."));
    c.textNewRuleName->setValidator(new NameValidator(c.textNewRuleName));
    auto* types = new QComboBox;
    for (int t = 0; t < NumRuleTypes; ++t) {
        types->addItem(ruleTypeLabel(t));
    }
    c.listNewRuleType = described(types, QStringLiteral("New rule type"),
                                  QStringLiteral("The kind of rule to add."));
    c.listNewRulePixelA = described(new QComboBox, QStringLiteral("New rule end A"),
                                    QStringLiteral("The pixel type at end A of the new rule."));
    c.listNewRulePixelB = described(new QComboBox, QStringLiteral("New rule end B"),
                                    QStringLiteral("The pixel type at end B of the new rule."));
    c.colorNewRulePixelA = described(new ColorSwatchButton, QStringLiteral("New end A colour"),
                                     QStringLiteral("The colour of end A."));
    c.colorNewRulePixelB = described(new ColorSwatchButton, QStringLiteral("New end B colour"),
                                     QStringLiteral("The colour of end B."));
    keepPlaceWhenHidden(c.colorNewRulePixelA);
    keepPlaceWhenHidden(c.colorNewRulePixelB);
    c.buttonAddNewRule =
        described(new QPushButton(QStringLiteral("Add Rule")), QStringLiteral("Add rule"),
                  QStringLiteral("Add a rule of that name, type and end points."));

    auto* grid = new QGridLayout(box);
    grid->addWidget(caption(QStringLiteral("Name:"), c.textNewRuleName), 0, 0);
    grid->addWidget(c.textNewRuleName, 0, 1, 1, 2);
    grid->addWidget(caption(QStringLiteral("Type:"), types), 0, 3);
    grid->addWidget(types, 0, 4, 1, 2);
    grid->addWidget(caption(QStringLiteral("A:"), c.listNewRulePixelA), 1, 0);
    grid->addWidget(c.listNewRulePixelA, 1, 1);
    grid->addWidget(c.colorNewRulePixelA, 1, 2);
    grid->addWidget(caption(QStringLiteral("B:"), c.listNewRulePixelB), 1, 3);
    grid->addWidget(c.listNewRulePixelB, 1, 4);
    grid->addWidget(c.colorNewRulePixelB, 1, 5);
    grid->addWidget(c.buttonAddNewRule, 2, 4, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
}

void MainWindow::buildDensityPlot(QWidget* box) {
    MainViewController& c = *controller_;
    c.plotDensities = described(
        new GraphicalPlot, QStringLiteral("Densities"),
        QStringLiteral("The fraction of sites of the two chosen types (0 at the bottom, 1 at the "
                       "top) over the latest 256 samples while the simulation runs."));
    c.plotDensities->setMinimumHeight(PlotMinimumHeight);
    c.listPlotTypeRed = described(new QComboBox, QStringLiteral("Red density type"),
                                  QStringLiteral("The pixel type whose density is drawn in red."));
    c.listPlotTypeGreen =
        described(new QComboBox, QStringLiteral("Green density type"),
                  QStringLiteral("The pixel type whose density is drawn in green."));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(c.plotDensities, 1);
    layout->addLayout(
        row({caption(QStringLiteral("Red:"), c.listPlotTypeRed), c.listPlotTypeRed,
             caption(QStringLiteral("Green:"), c.listPlotTypeGreen), c.listPlotTypeGreen},
            true));
}

void MainWindow::buildControlColumn() {
    auto* pixels = new QGroupBox(QStringLiteral("Pixel type"));
    auto* rules = new QGroupBox(QStringLiteral("Rule"));
    auto* newRule = new QGroupBox(QStringLiteral("New rule"));
    auto* densities = new QGroupBox(QStringLiteral("Densities"));
    buildPixelPanel(pixels);
    buildRuleInspector(rules);
    buildNewRuleForm(newRule);
    buildDensityPlot(densities);

    auto* layout = new QVBoxLayout(controlColumn_);
    layout->setContentsMargins(8, ViewTopMargin - 8, 11, 8);
    auto* panels = new QHBoxLayout;
    panels->addWidget(pixels, 1);
    panels->addWidget(rules, 1);
    layout->addLayout(panels);
    layout->addWidget(newRule);
    // The plot takes the room the panels leave; it sets no minimum, so that the window can still
    // give the view the sizes the other panels allow.
    densities->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    layout->addWidget(densities, 1);
}

void MainWindow::setInitialStates() {
    // Before the first lattice only the ways to one are open: the stepper, initialise, open and
    // the two sliders. What the set-up enables starts disabled; controls that nothing in the
    // panel ever enables start enabled (shown or hidden by the refreshes).
    const MainViewController& c = *controller_;
    for (QWidget* w : std::initializer_list<QWidget*>{c.buttonRemakeModel,
                                                      c.buttonSaveSystem,
                                                      c.buttonRunModel,
                                                      c.buttonStopModel,
                                                      c.buttonFullScreen,
                                                      c.listPaintType,
                                                      c.checkPauseWhilePaint,
                                                      c.listSelectPixelType,
                                                      c.textPixelName,
                                                      c.colorSelectedPixelColor,
                                                      c.sliderSelectedPixelPersistence,
                                                      c.sliderSelectedPixelTrans,
                                                      c.buttonAddNewPixel,
                                                      c.checkImmobilePixel,
                                                      c.checkMasqueradePixel,
                                                      c.sliderPixelField,
                                                      c.buttonZeroPixelField,
                                                      c.listSelectedRule,
                                                      c.textSelectedRuleName,
                                                      c.checkSelectedRuleDisabled,
                                                      c.checkSelectedRuleIgnoreEnergy,
                                                      c.sliderSelectedRuleParam,
                                                      c.buttonZeroParam,
                                                      c.buttonDelRule,
                                                      c.listNewRulePixelA,
                                                      c.listNewRulePixelB,
                                                      c.buttonAddNewRule,
                                                      c.buttonSavePicture,
                                                      c.listPlotTypeRed,
                                                      c.listPlotTypeGreen}) {
        w->setEnabled(false);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             c.labelMasqueradeType, c.listMasqueradeType, c.colorMasqueradeType,
             c.listSelectedRuleFacNum, c.labelSelectedRuleFacNum, c.listSelectedRuleFacPixel,
             c.labelSelectedRuleFacPixel, c.colorSelectedRuleFacPixel, c.colorSelectedRulePixelA,
             c.colorSelectedRulePixelB, c.colorNewRulePixelA, c.colorNewRulePixelB}) {
        w->setVisible(false);
    }
    c.textSelectedRuleParam->setText(QStringLiteral("0.000"));
}

void MainWindow::connectActions() {
    MainViewController* c = controller_;
    using C = MainViewController;
    connect(c->stepperNumPixelTypes, &QSpinBox::valueChanged, c, &C::stepperChanged);
    connect(c->sliderWidthHeight, &DoubleSlider::userMoved, c, &C::sliderWidthHeightChanged);
    connect(c->buttonInitialiseModel, &QPushButton::clicked, c, &C::buttonInitializeModelAction);
    connect(c->buttonRemakeModel, &QPushButton::clicked, c, &C::buttonRemakeModelClick);
    connect(c->sliderSimulationSpeed, &DoubleSlider::userMoved, c,
            &C::sliderSimulationSpeedChanged);
    connect(c->buttonRunModel, &QPushButton::clicked, c, &C::buttonRunLatticeModelAction);
    connect(c->buttonStopModel, &QPushButton::clicked, c, &C::buttonStopLatticeModelAction);
    connect(c->checkPauseWhilePaint, &QCheckBox::clicked, c, &C::checkPauseWhilePaintChanged);
    connect(c->listPaintType, &QComboBox::activated, c, &C::listPaintTypeChanged);
    connect(c->buttonFullScreen, &QPushButton::clicked, c, &C::EnterFullScreen);

    connect(c->buttonOpenSystem, &QPushButton::clicked, c, &C::buttonOpenSystemClicked);
    connect(c->buttonSaveSystem, &QPushButton::clicked, c, &C::buttonSaveSystemClicked);
    connect(c->buttonSavePicture, &QPushButton::clicked, c, &C::buttonSavePictureClicked);
    pressOnKeys(this, c->buttonOpenSystem, QKeySequence(Qt::CTRL | Qt::Key_O));
    pressOnKeys(this, c->buttonSaveSystem, QKeySequence(Qt::CTRL | Qt::Key_S));
    // Ctrl+Q closes the window, which quits, as the window's close button does.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);

    connect(c->listSelectPixelType, &QComboBox::activated, c, &C::listSelectedPixelChanged);
    connect(c->textPixelName, &QLineEdit::editingFinished, c, &C::textPixelNameChanged);
    connect(c->colorSelectedPixelColor, &ColorSwatchButton::colorPicked, c,
            &C::colorSelectedPixelColorChanged);
    connect(c->sliderSelectedPixelPersistence, &DoubleSlider::userMoved, c,
            &C::sliderSelectedPixelPersChanged);
    connect(c->sliderSelectedPixelTrans, &DoubleSlider::userMoved, c,
            &C::sliderSelectedPixelTransChanged);
    connect(c->sliderPixelField, &DoubleSlider::userMoved, c, &C::sliderPixelFieldChanged);
    connect(c->buttonZeroPixelField, &QPushButton::clicked, c, &C::buttonZeroPixelFieldPushed);
    connect(c->checkImmobilePixel, &QCheckBox::clicked, c, &C::checkImmobilePixelChanged);
    connect(c->checkMasqueradePixel, &QCheckBox::clicked, c, &C::checkMasqueradePixelChanged);
    connect(c->listMasqueradeType, &QComboBox::activated, c, &C::listMasqueradeTypeChanged);
    connect(c->buttonAddNewPixel, &QPushButton::clicked, c, &C::buttonAddNewPixelClicked);

    connect(c->listSelectedRule, &QComboBox::activated, c, &C::listSelectedRuleChanged);
    connect(c->textSelectedRuleName, &QLineEdit::editingFinished, c, &C::textRuleNameChanged);
    connect(c->checkSelectedRuleDisabled, &QCheckBox::clicked, c,
            &C::checkSelectedRuleDisabledChanged);
    connect(c->checkSelectedRuleIgnoreEnergy, &QCheckBox::clicked, c,
            &C::checkSelectedRuleIgnoreEnergyChanged);
    connect(c->sliderSelectedRuleParam, &DoubleSlider::userMoved, c,
            &C::sliderSelectedRuleParamChanged);
    connect(c->buttonZeroParam, &QPushButton::clicked, c, &C::buttonZeroParamClicked);
    connect(c->listSelectedRuleFacNum, &QComboBox::activated, c, &C::listSelectedRuleFacNumChanged);
    connect(c->listSelectedRuleFacPixel, &QComboBox::activated, c,
            &C::listSelectedRuleFacPixelChanged);

    connect(c->listNewRulePixelA, &QComboBox::activated, c, &C::listNewRulePixelAChanged);
    connect(c->listNewRulePixelB, &QComboBox::activated, c, &C::listNewRulePixelBChanged);
    connect(c->buttonAddNewRule, &QPushButton::clicked, c, &C::buttonAddNewRuleClicked);
    connect(c->buttonDelRule, &QPushButton::clicked, c, &C::buttonDelRuleClicked);

    connect(c->listPlotTypeRed, &QComboBox::activated, c, &C::listPlotTypeChanged);
    connect(c->listPlotTypeGreen, &QComboBox::activated, c, &C::listPlotTypeChanged);
}

void MainWindow::setTabOrder() {
    // Below the lattice first (set up, run, paint), then the column on the right, top to bottom.
    const MainViewController& c = *controller_;
    const std::initializer_list<QWidget*> order = {c.stepperNumPixelTypes,
                                                   c.buttonInitialiseModel,
                                                   c.buttonRemakeModel,
                                                   c.buttonOpenSystem,
                                                   c.buttonSaveSystem,
                                                   c.sliderWidthHeight,
                                                   c.sliderSimulationSpeed,
                                                   c.buttonRunModel,
                                                   c.buttonStopModel,
                                                   c.buttonFullScreen,
                                                   c.buttonSavePicture,
                                                   c.listPaintType,
                                                   c.checkPauseWhilePaint,
                                                   c.listSelectPixelType,
                                                   c.textPixelName,
                                                   c.colorSelectedPixelColor,
                                                   c.sliderSelectedPixelPersistence,
                                                   c.sliderSelectedPixelTrans,
                                                   c.sliderPixelField,
                                                   c.buttonZeroPixelField,
                                                   c.checkImmobilePixel,
                                                   c.checkMasqueradePixel,
                                                   c.listMasqueradeType,
                                                   c.buttonAddNewPixel,
                                                   c.listSelectedRule,
                                                   c.textSelectedRuleName,
                                                   c.sliderSelectedRuleParam,
                                                   c.buttonZeroParam,
                                                   c.checkSelectedRuleDisabled,
                                                   c.checkSelectedRuleIgnoreEnergy,
                                                   c.listSelectedRuleFacNum,
                                                   c.listSelectedRuleFacPixel,
                                                   c.buttonDelRule,
                                                   c.textNewRuleName,
                                                   c.listNewRuleType,
                                                   c.listNewRulePixelA,
                                                   c.listNewRulePixelB,
                                                   c.buttonAddNewRule,
                                                   c.listPlotTypeRed,
                                                   c.listPlotTypeGreen};
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, w);
        }
        previous = w;
    }
}

}  // namespace quorlith
