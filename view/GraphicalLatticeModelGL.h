#pragma once
// The model and its view as one object: the window's view of the lattice (view/LatticeViewGL.h:
// drawing, mouse painting, the full-screen keys), full screen, and the view's place in its window
// (view/ViewMargins.h).

#include <QPointer>
#include <QRect>

#include <atomic>

#include "model/LatticeModel.h"
#include "view/LatticeViewGL.h"
#include "view/ViewMargins.h"

namespace quorlith {

class GraphicalLatticeModelGL : public LatticeViewGL, public LatticeModel {
    Q_OBJECT
public:
    /// Sets the redraw hook to post update() to the UI thread, for this view and the full-screen
    /// one. UI thread.
    explicit GraphicalLatticeModelGL(QWidget* parent = nullptr);
    /// Ends and joins the run loop first, so that the loop never calls into a dying widget, and
    /// closes full screen.
    ~GraphicalLatticeModelGL() override;

    /// Sets the full-screen flag and shows the lattice full screen on the primary screen, in a
    /// second view of this model in a window of its own: this view never leaves its window, whose
    /// drawing a move out and back would break. Escape (in either view) stops a running
    /// simulation and closes the full-screen view, as closing its window does.
    void enterFullScreenMode();
    /// Whether the lattice is shown full screen now (by the window state). UI thread.
    bool isShownFullScreen() const;
    /// The full-screen view from entering full screen until leaving it, else null. UI thread.
    LatticeViewGL* fullScreenView() const;

signals:
    /// Full screen has been left: the full-screen view is closed.
    void fullScreenLeft();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Sets the view's frame from its window's size (nothing while it is its own window).
    void applyWindowLayout();
    /// Watches the view's current window for resizes.
    void watchWindow();
    void leaveFullScreenMode();

    std::atomic<bool> redrawPosted_{false};  // a posted update() not yet run: coalesces requests
    QPointer<QWidget> watchedWindow_;
    QPointer<LatticeViewGL>
        fullScreenView_;  // a window of its own; hidden, then deleted, when left
};

}  // namespace quorlith
