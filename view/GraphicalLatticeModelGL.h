#pragma once
// The model and its view as one object: the lattice picture drawn with OpenGL, mouse painting, the
// full-screen keys, and full screen itself.

#include <QOpenGLWidget>

#include "model/LatticeModel.h"

namespace quorlith {

class GraphicalLatticeModelGL : public QOpenGLWidget, public LatticeModel {
    Q_OBJECT
public:
    /// Sets the redraw hook to post update() to the UI thread. UI thread.
    explicit GraphicalLatticeModelGL(QWidget* parent = nullptr);
    /// Ends and joins the run loop first, so that the loop never calls into a dying widget.
    ~GraphicalLatticeModelGL() override;

    /// Sets the full-screen flag and shows the view full screen on the primary screen; Escape
    /// (in full screen) stops a running simulation and puts the view back in its window.
    void enterFullScreenMode();

signals:
    /// The view is back in its window after full screen.
    void fullScreenLeft();
};

}  // namespace quorlith
