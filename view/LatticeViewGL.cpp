#include "view/LatticeViewGL.h"

// Drawing: the frame copies what it draws under one hold of the model's lock, composes every
// cell's stack of pixel types and then the whole view, pixel by pixel, on the CPU (picture/), and
// draws that as one texture on one quad, one texel per pixel. Drawing one rectangle per type and
// cell instead is hundreds of thousands of calls a frame, far too slow with Mesa's software
// renderer (docs/view-performance.md has the figures).

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QThread>

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

namespace quorlith {

namespace {

/// Mesa's software renderer starts one rasteriser thread per processor, and they take the core
/// that the run loop needs: on 2 cores the simulation then runs visibly slower with the view shown
/// (docs/view-performance.md). A frame here is one textured quad, which one or two threads draw
/// as fast. A value the user set is kept; only the software
/// renderer reads it, and only when it starts, so this must run before the first GL context.
void leaveACoreToTheSimulation() {
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS")) {
        const int threads = std::clamp(QThread::idealThreadCount() - 1, 1, 2);
        qputenv("LP_NUM_THREADS", QByteArray::number(threads));
    }
}

}  // namespace

LatticeViewGL::LatticeViewGL(LatticeModel& model, Geometry geometry, QWidget* parent)
    : QOpenGLWidget(parent), model_(model), geometry_(geometry) {
    static const bool rendererLimited = (leaveACoreToTheSimulation(), true);
    (void)rendererLimited;
    setFocusPolicy(Qt::ClickFocus);
}

LatticeViewGL::~LatticeViewGL() {
    if (context() != nullptr) {
        // The base class ends the context after this object's own part is gone: free the
        // texture now, and take back the call that would free it then.
        disconnect(context(), nullptr, this, nullptr);
        makeCurrent();
        releaseGL();
        doneCurrent();
    }
}

// ---- Drawing ----

void LatticeViewGL::initializeGL() {
    // A context may end and a new one begin (a new native window): start the texture afresh.
    textureWidth_ = 0;
    textureHeight_ = 0;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The context is still current-able while it announces its end: free the texture in it.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        releaseGL();
        doneCurrent();
    });
}

void LatticeViewGL::releaseGL() {
    if (texture_ != 0) {
        glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
}

void LatticeViewGL::resizeGL(int w, int h) {
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(w * ratio), static_cast<GLsizei>(h * ratio));
}

void LatticeViewGL::paintGL() {
    ++framesDrawn_;
    const double viewWidth = width();
    const double viewHeight = height();
    {
        // One hold for the frame: the geometry painting will map with, and what is drawn.
        const LatticeModel::UiLock hold(model_);
        if (geometry_ == Geometry::Model) {
            model_.setDrawGeometry(viewWidth, viewHeight);
        }
        snapshot_.captureFrom(model_);
    }

    if (snapshot_.state == ModelStateNone || texture_ == 0) {
        glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    composeCells(snapshot_, cells_);
    const qreal ratio = devicePixelRatioF();
    const int pixelWidth = static_cast<int>(std::lround(viewWidth * ratio));
    const int pixelHeight = static_cast<int>(std::lround(viewHeight * ratio));
    renderView(cells_, viewWidth, viewHeight, pixelWidth, pixelHeight, picture_);
    if (pixelWidth == 0 || pixelHeight == 0) {
        return;
    }
    // The picture covers the view, black where no cell is, so it needs no clear beneath.

    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);

    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (pixelWidth != textureWidth_ || pixelHeight != textureHeight_) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixelWidth, pixelHeight, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, picture_.data());
        textureWidth_ = pixelWidth;
        textureHeight_ = pixelHeight;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pixelWidth, pixelHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                        picture_.data());
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The whole viewport, in normalised device coordinates: texel (x, y) on pixel (x, y).
    glBegin(GL_QUADS);
    glTexCoord2d(0.0, 0.0);
    glVertex2d(-1.0, -1.0);
    glTexCoord2d(1.0, 0.0);
    glVertex2d(1.0, -1.0);
    glTexCoord2d(1.0, 1.0);
    glVertex2d(1.0, 1.0);
    glTexCoord2d(0.0, 1.0);
    glVertex2d(-1.0, 1.0);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
    glFlush();
}

QImage LatticeViewGL::pictureAtOnePixelAPoint() const {
    LatticeSnapshot snapshot;
    snapshot.captureFrom(model_);
    CellColors cells;
    composeCells(snapshot, cells);
    std::vector<uint8_t> rgba;
    renderView(cells, width(), height(), width(), height(), rgba);
    if (rgba.empty()) {
        return {};
    }
    const QImage bottomUp(rgba.data(), width(), height(), width() * 4, QImage::Format_RGBA8888);
    return bottomUp.mirrored().convertToFormat(QImage::Format_RGB32);
}

// ---- Painting and keys ----

QPointF LatticeViewGL::latticePoint(const QMouseEvent* event) const {
    // Qt reports the corner of the device pixel under the pointer, in points; that pixel's centre
    // lies in the cell drawn on it.
    const double halfPixel = 0.5 / devicePixelRatioF();
    const QPointF p = event->position();
    return {p.x() + halfPixel, height() - (p.y() + halfPixel)};
}

template <class Step>
void LatticeViewGL::strokeStep(Step step) {
    if (geometry_ == Geometry::Model) {
        step();
        return;
    }
    // Under one hold, so that no frame or handler sees this view's geometry in the model, which
    // gets the window view's back at once.
    const LatticeModel::UiLock hold(model_);
    const double modelWidth = model_.getWidth();
    const double modelHeight = model_.getHeight();
    model_.setDrawGeometry(width(), height());
    step();
    model_.setDrawGeometry(modelWidth, modelHeight);
}

void LatticeViewGL::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QOpenGLWidget::mousePressEvent(event);
        return;
    }
    const QPointF p = latticePoint(event);
    strokeStep([&] { model_.beginPaintStroke(p.x(), p.y()); });
}

void LatticeViewGL::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        QOpenGLWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF p = latticePoint(event);
    strokeStep([&] { model_.continuePaintStroke(p.x(), p.y()); });
}

void LatticeViewGL::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QOpenGLWidget::mouseReleaseEvent(event);
        return;
    }
    // Maps no point; it may start the run loop, which must not find the lock held.
    model_.endPaintStroke();
}

void LatticeViewGL::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
            model_.spaceKeyPressed();
            break;
        case Qt::Key_Escape:
            if (model_.escapeKeyPressed()) {
                emit escapeLeavesFullScreen();
            }
            break;
        default:
            QOpenGLWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

}  // namespace quorlith
