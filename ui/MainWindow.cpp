// The main window: the menu bar, the lattice view, the control strip below it and the control
// column on its right, each built by its own file in ui/window/; the window's size and tab order.
#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"
#include "ui/MainViewController.h"
#include "ui/window/Panels.h"
#include "view/GraphicalLatticeModelGL.h"

// The icon's resource lives in this static library: the program must register it by hand.
static void registerIconResource() {
    // Q_INIT_RESOURCE declares a function of the resource's name, so it must expand outside every
    // namespace. That is why this helper stands at file scope, while its caller is inside
    // quorlith.
    Q_INIT_RESOURCE(quorlith);
}

namespace quorlith {

namespace {

// The same number as ReferenceViewWidth in ui/LatticeSize.h, repeated by hand. At this width a
// cell side of 502 / resolution gives exactly `resolution` sites across; if only one of the two
// changes, the slider's value and the sites in a newly opened window drift apart.
constexpr int InitialViewSide = 502;

}  // namespace

// The order matters. The view and the controller exist first, because the builders take the
// controller and set its outlets; the tab order then reads those outlets. The minimum size is
// taken from the finished panels, and the controller starts last.
MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Quorlith"));
    registerIconResource();
    // The ":/" path is found only once the resource is registered, so the call above has to come
    // first; otherwise the icon stays empty.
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
    window::buildSystemFileControls(*controller_);
    window::buildSetupStrip(*controller_, controlStrip_);
    buildControlColumn();
    setTabOrder();
    menuBar_ = window::buildMenuBar(*controller_, this);
    // The menu bar takes the window's top, where the view counts its top margin from the frame's
    // top (view/ViewMargins.h): the view stands below both (a native menu bar takes no room).
    const int menuHeight = menuBar_->isNativeMenuBar() ? 0 : menuBar_->sizeHint().height();
    // This top margin also stores the menu height: resizeEvent reads it back to place the menu bar
    // and the column. It is set before the window gets its size.
    setContentsMargins(0, menuHeight, 0, 0);
    // The column starts menuHeight below the window's top, so taking that height off again leaves
    // its contents ViewTopMargin - 8 from the window's top, whatever the menu's height. A menu
    // taller than that would make the margin negative, hence the floor of 0. The margins count in
    // the column's minimumSizeHint, which is read below.
    controlColumn_->layout()->setContentsMargins(8, std::max(0, ViewTopMargin - 8 - menuHeight), 11,
                                                 8);

    // The strip spans the window without the column, so the width must hold either the smallest
    // view with its margins or the strip's own minimum, whichever is larger.
    const int minWidth = std::max(ViewLeftMargin + ControlColumnWidth + MinViewSide,
                                  ControlColumnWidth + controlStrip_->minimumSizeHint().width());
    // The menu overlaps the view's top margin, so the larger of the two counts, not their sum. The
    // column needs its own minimum below the menu.
    const int minHeight =
        std::max(std::max(ViewTopMargin, menuHeight) + ControlStripHeight + MinViewSide,
                 menuHeight + controlColumn_->minimumSizeHint().height());
    setMinimumSize(minWidth, minHeight);
    // expandedTo takes the larger value in each dimension, so the window opens larger than the 502
    // x 502 view needs where the panels demand it.
    resize(sizeForView(InitialViewSide, InitialViewSide).expandedTo(minimumSize()));

    // Last, because it uses the controls and the view without checking them and starts the refresh
    // timers.
    controller_->awakeFromNib();
}

GraphicalLatticeModelGL& MainWindow::latticeView() const {
    return *view_;
}

// Adds the margins around the view. The menu height is left out because the menu lies within
// ViewTopMargin, as long as it is no taller than that.
QSize MainWindow::sizeForView(int viewWidth, int viewHeight) {
    return {viewWidth + ViewLeftMargin + ControlColumnWidth,
            viewHeight + ViewTopMargin + ControlStripHeight};
}

// Places the menu bar, column and strip by hand from the new size. It uses all three pointers
// unchecked, so they must be set before the window is first resized.
void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    const int top = contentsMargins().top();
    menuBar_->setGeometry(0, 0, w, top);
    // The column reaches the window's bottom: in a window 900 high with a menu of 24, it starts at
    // 24 and is 876 high. The strip therefore ends at the column's left edge.
    controlColumn_->setGeometry(w - ControlColumnWidth, top, ControlColumnWidth, h - top);
    controlStrip_->setGeometry(0, h - ControlStripHeight, w - ControlColumnWidth,
                               ControlStripHeight);
}

// The group boxes start without a parent; adding them to the layout installed on controlColumn_
// makes them its children, which it then deletes.
void MainWindow::buildControlColumn() {
    auto* pixels = new QGroupBox(QStringLiteral("Pixel type"));
    auto* rules = new QGroupBox(QStringLiteral("Rule"));
    auto* newRule = new QGroupBox(QStringLiteral("New rule"));
    auto* densities = new QGroupBox(QStringLiteral("Densities"));
    window::buildPixelTypePanel(*controller_, pixels);
    window::buildSelectedRulePanel(*controller_, rules);
    window::buildNewRuleForm(*controller_, newRule);
    window::buildDensityPanel(*controller_, densities);

    auto* layout = new QVBoxLayout(controlColumn_);
    auto* panels = new QHBoxLayout;
    // Equal stretch factors share the width evenly between the two panels, as far as their minimum
    // widths allow.
    panels->addWidget(pixels, 1);
    panels->addWidget(rules, 1);
    layout->addLayout(panels);
    layout->addWidget(newRule);
    // The plot takes the room the panels leave; it sets no minimum, so that the window can still
    // give the view the sizes the other panels allow.
    densities->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The only stretch factor in the vertical layout, so extra height goes to the plot and not to
    // the panels above.
    layout->addWidget(densities, 1);
}

void MainWindow::setTabOrder() {
    // Below the lattice first (set up, run, paint), then the column on the right, top to bottom.
    const MainViewController& controller = *controller_;
    // Reads the outlets as they are now, so every panel must be built already. A control added to
    // a panel needs an entry here too, or its place in the tab order is left to the order of
    // creation.
    const std::initializer_list<QWidget*> order = {controller.stepperNumPixelTypes,
                                                   controller.buttonInitialiseModel,
                                                   controller.buttonRemakeModel,
                                                   controller.buttonOpenSystem,
                                                   controller.buttonSaveSystem,
                                                   controller.sliderWidthHeight,
                                                   controller.sliderSimulationSpeed,
                                                   controller.buttonRunModel,
                                                   controller.buttonStopModel,
                                                   controller.buttonFullScreen,
                                                   controller.buttonSavePicture,
                                                   controller.listPaintType,
                                                   controller.checkPauseWhilePaint,
                                                   controller.listSelectPixelType,
                                                   controller.textPixelName,
                                                   controller.colorSelectedPixelColor,
                                                   controller.sliderSelectedPixelPersistence,
                                                   controller.sliderSelectedPixelTrans,
                                                   controller.sliderPixelField,
                                                   controller.buttonZeroPixelField,
                                                   controller.checkImmobilePixel,
                                                   controller.checkMasqueradePixel,
                                                   controller.listMasqueradeType,
                                                   controller.buttonAddNewPixel,
                                                   controller.listSelectedRule,
                                                   controller.textSelectedRuleName,
                                                   controller.sliderSelectedRuleParam,
                                                   controller.buttonZeroParam,
                                                   controller.checkSelectedRuleDisabled,
                                                   controller.checkSelectedRuleIgnoreEnergy,
                                                   controller.listSelectedRuleFacNum,
                                                   controller.listSelectedRuleFacPixel,
                                                   controller.buttonDelRule,
                                                   controller.textNewRuleName,
                                                   controller.listNewRuleType,
                                                   controller.listNewRulePixelA,
                                                   controller.listNewRulePixelB,
                                                   controller.buttonAddNewRule,
                                                   controller.listPlotTypeRed,
                                                   controller.listPlotTypeGreen};
    QWidget* previous = nullptr;
    // Links neighbours front to back: stepper to initialise, initialise to remake, and so on. The
    // first widget has no predecessor, so it only becomes `previous`.
    for (QWidget* w : order) {
        if (previous != nullptr) {
            // The qualification is needed: this class's own setTabOrder() hides the static QWidget
            // function of that name.
            QWidget::setTabOrder(previous, w);
        }
        previous = w;
    }
}

}  // namespace quorlith
