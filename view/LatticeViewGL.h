#pragma once
// A view of a lattice model: the picture drawn with OpenGL, mouse painting and the full-screen
// keys. The window's view is the model itself (GraphicalLatticeModelGL); full screen shows a
// second view of the same model in a window of its own.

#include <QImage>
#include <QOpenGLWidget>

#include <cstdint>
#include <vector>

#include "model/LatticeModel.h"
#include "picture/LatticePicture.h"

namespace quorlith {

class LatticeViewGL : public QOpenGLWidget {
    Q_OBJECT
public:
    /// What a view does with the geometry of its frames.
    enum class Geometry {
        /// Stored in the model at every draw: painting maps with it, and the panel sizes new
        /// lattices with it. The window's view.
        Model,
        /// The view's own: its strokes map with its size, and the model keeps the window view's.
        Own,
    };

    /// The first view also caps Mesa's software renderer at two rasteriser threads
    /// (LP_NUM_THREADS, unless it is set), so that drawing leaves a core to the run loop. The
    /// model must outlive the view; it may still be under construction here. UI thread.
    LatticeViewGL(LatticeModel& model, Geometry geometry, QWidget* parent = nullptr);
    /// Frees the texture while the context still exists.
    ~LatticeViewGL() override;

    /// The picture this view shows, one pixel a point, top row first: what it draws on a
    /// display of one device pixel a point, at any display scale. Null for an empty view. UI
    /// thread.
    QImage pictureAtOnePixelAPoint() const;
    /// Frames drawn since the view was made (for redraw rates). UI thread.
    int64_t framesDrawn() const { return framesDrawn_; }

signals:
    /// Escape in full screen: the model has stopped and cleared its full-screen flag, and the
    /// full-screen view must go.
    void escapeLeavesFullScreen();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void releaseGL();
    /// The pointer in view units with the origin at the bottom-left: the centre of the pixel.
    QPointF latticePoint(const QMouseEvent* event) const;
    /// Runs a stroke step of the model with the geometry this view's strokes map with.
    template <class Step>
    void strokeStep(Step step);

    LatticeModel& model_;
    const Geometry geometry_;
    // Kept from frame to frame: the large buffers of a frame are made once per size.
    LatticeSnapshot snapshot_;
    CellColors cells_;
    std::vector<uint8_t> picture_;  // the view's pixels, bottom row first
    // GL name, valid between initializeGL and the end of the context it was made in.
    unsigned int texture_ = 0;
    int textureWidth_ = 0;  // pixels the texture was made for, 0 for not yet
    int textureHeight_ = 0;
    int64_t framesDrawn_ = 0;
};

}  // namespace quorlith
