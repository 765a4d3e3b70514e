#pragma once
// The model and its view as one object: the lattice picture drawn with OpenGL, mouse painting, the
// full-screen keys, full screen itself, and the view's place in its window (view/ViewMargins.h).

#include <QOpenGLWidget>
#include <QPointer>
#include <QRect>

#include <atomic>
#include <cstdint>
#include <vector>

#include "model/LatticeModel.h"
#include "picture/LatticePicture.h"
#include "view/ViewMargins.h"

namespace quorlith {

class GraphicalLatticeModelGL : public QOpenGLWidget, public LatticeModel {
    Q_OBJECT
public:
    /// Sets the redraw hook to post update() to the UI thread. The first view also caps Mesa's
    /// software renderer at two rasteriser threads (LP_NUM_THREADS, unless it is set), so that
    /// drawing leaves a core to the run loop. UI thread.
    explicit GraphicalLatticeModelGL(QWidget* parent = nullptr);
    /// Ends and joins the run loop first, so that the loop never calls into a dying widget.
    ~GraphicalLatticeModelGL() override;

    /// Sets the full-screen flag and shows the view full screen on the primary screen; Escape
    /// (in full screen) stops a running simulation and puts the view back in its window.
    void enterFullScreenMode();
    /// Whether the view is shown full screen now (by its window state). UI thread.
    bool isShownFullScreen() const;
    /// Frames drawn since the view was made (for redraw rates). UI thread.
    int64_t framesDrawn() const { return framesDrawn_; }

signals:
    /// The view is back in its window after full screen.
    void fullScreenLeft();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Sets the view's frame from its window's size (nothing while it is its own window).
    void applyWindowLayout();
    /// Watches the view's current window for resizes.
    void watchWindow();
    void leaveFullScreenMode();
    void releaseGL();
    /// The pointer in view units with the origin at the bottom-left: the centre of the pixel.
    QPointF latticePoint(const QMouseEvent* event) const;

    // Kept from frame to frame: the large buffers of a frame are made once per size.
    LatticeSnapshot snapshot_;
    CellColors cells_;
    std::vector<uint8_t> picture_;  // the view's pixels, bottom row first
    // GL name, valid between initializeGL and the end of the context it was made in.
    unsigned int texture_ = 0;
    int textureWidth_ = 0;  // pixels the texture was made for, 0 for not yet
    int textureHeight_ = 0;
    int64_t framesDrawn_ = 0;
    std::atomic<bool> redrawPosted_{false};  // a posted update() not yet run: coalesces requests
    QPointer<QWidget> watchedWindow_;
    QPointer<QWidget> windowedParent_;  // where the view goes back after full screen
};

}  // namespace quorlith
