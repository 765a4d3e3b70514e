#pragma once
// The main window as the interface description: a menu bar at the top, the lattice view on the
// left, the setup and run controls in a strip below it, the pixel type panel, the selected rule's
// panel and the new-rule form in a column on the right, with the densities below them. Each panel
// is built by a file of its own in ui/window/ (Panels.h): every control with its title, range,
// initial value, enabled state, tooltip and accessible name, connected to the controller. The
// window assembles the panels, sets the tab order, and starts the controller.

#include <QPointer>
#include <QWidget>

class QMenuBar;

#include "view/ViewMargins.h"

namespace quorlith {

class GraphicalLatticeModelGL;
class MainViewController;

/// Width of the control column at the window's right edge, in points: the view's right margin.
constexpr int ControlColumnWidth = ViewRightMargin;
/// Height of the control strip at the window's bottom edge, in points: the view's bottom margin.
constexpr int ControlStripHeight = ViewBottomMargin;
/// Smallest side the window leaves the view: even at the coarsest resolution (4 sites across 502
/// points, 125.5 points a cell) a lattice of at least 2 x 2 fits.
constexpr int MinViewSide = 252;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    /// Sized so that the view is 502 wide, where the resolution slider counts sites exactly.
    explicit MainWindow(QWidget* parent = nullptr);

    MainViewController& controller() const { return *controller_; }
    GraphicalLatticeModelGL& latticeView() const;
    QMenuBar* menuBar() const { return menuBar_; }
    /// The window size that gives the view `viewWidth` x `viewHeight`.
    static QSize sizeForView(int viewWidth, int viewHeight);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The pixel type panel and the selected rule's panel side by side, the new-rule form and the
    /// densities below them.
    void buildControlColumn();
    void setTabOrder();

    QPointer<GraphicalLatticeModelGL> view_;  // a child: it never leaves the window
    MainViewController* controller_ = nullptr;
    QWidget* controlStrip_ = nullptr;
    QWidget* controlColumn_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
};

}  // namespace quorlith
