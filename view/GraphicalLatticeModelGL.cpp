#include "view/GraphicalLatticeModelGL.h"

#include <QMetaObject>

namespace quorlith {

GraphicalLatticeModelGL::GraphicalLatticeModelGL(QWidget* parent) : QOpenGLWidget(parent) {
    // A queued call to this object: Qt drops it if the widget is gone before it arrives, and the
    // run loop (which may call the hook) is joined before the widget starts to die.
    setRedrawHook([this] { QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection); });
}

GraphicalLatticeModelGL::~GraphicalLatticeModelGL() { shutdownRunLoop(); }

void GraphicalLatticeModelGL::enterFullScreenMode() { setFullScreen(1); }

}  // namespace quorlith
