#include "view/GraphicalLatticeModelGL.h"

// Drawing: the frame copies what it draws under one hold of the model's lock, composes every
// cell's stack of pixel types and then the whole view, pixel by pixel, on the CPU (picture/), and
// draws that as one texture on one quad, one texel per pixel. Drawing one rectangle per type and
// cell instead is hundreds of thousands of calls a frame, far too slow with Mesa's software
// renderer (docs/view-performance.md has the figures).

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QScreen>
#include <QThread>
#include <QWindow>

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

GraphicalLatticeModelGL::GraphicalLatticeModelGL(QWidget* parent) : QOpenGLWidget(parent) {
    static const bool rendererLimited = (leaveACoreToTheSimulation(), true);
    (void)rendererLimited;
    setFocusPolicy(Qt::ClickFocus);
    // A queued call to this object, which Qt drops if the widget is gone before it arrives; the
    // run loop, which calls the hook, is joined before the widget starts to die. One call is in
    // flight at a time, so a fast run loop cannot flood the event queue.
    setRedrawHook([this] {
        if (!redrawPosted_.exchange(true)) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    redrawPosted_.store(false);
                    update();
                },
                Qt::QueuedConnection);
        }
    });
}

GraphicalLatticeModelGL::~GraphicalLatticeModelGL() {
    shutdownRunLoop();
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

void GraphicalLatticeModelGL::initializeGL() {
    // Full screen moves the view to a new window, which ends this context and makes a new one.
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

void GraphicalLatticeModelGL::releaseGL() {
    if (texture_ != 0) {
        glDeleteTextures(1, &texture_);
        texture_ = 0;
    }
}

void GraphicalLatticeModelGL::resizeGL(int w, int h) {
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, static_cast<GLsizei>(w * ratio), static_cast<GLsizei>(h * ratio));
}

void GraphicalLatticeModelGL::paintGL() {
    ++framesDrawn_;
    const double viewWidth = width();
    const double viewHeight = height();
    {
        // One hold for the frame: the geometry painting will map with, and what is drawn.
        const UiLock hold(*this);
        setDrawGeometry(viewWidth, viewHeight);
        snapshot_.captureFrom(*this);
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

// ---- The view's place in its window ----

void GraphicalLatticeModelGL::applyWindowLayout() {
    QWidget* win = window();
    if (win == this || parentWidget() == nullptr) {
        return;
    }
    // Qt's window height leaves out the title bar, which the top margin counts (none under Xvfb).
    // The window's top contents margin (its menu bar) lies in that margin, or pushes the view
    // below it where it is taller.
    const int titleBar = std::max(0, win->geometry().top() - win->frameGeometry().top());
    const int top = std::max(win->contentsMargins().top(), ViewTopMargin - titleBar);
    const int viewWidth = std::max(0, win->width() - ViewLeftMargin - ViewRightMargin);
    const int viewHeight = std::max(0, win->height() - top - ViewBottomMargin);
    const QPoint origin = parentWidget()->mapFrom(win, QPoint(ViewLeftMargin, top));
    setGeometry(QRect(origin, QSize(viewWidth, viewHeight)));
}

void GraphicalLatticeModelGL::watchWindow() {
    QWidget* win = window();
    if (win == watchedWindow_.data()) {
        return;
    }
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
    }
    watchedWindow_ = win == this ? nullptr : win;
    if (watchedWindow_) {
        watchedWindow_->installEventFilter(this);
    }
}

bool GraphicalLatticeModelGL::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_.data() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        applyWindowLayout();
    }
    return QOpenGLWidget::eventFilter(watched, event);
}

bool GraphicalLatticeModelGL::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        watchWindow();
        applyWindowLayout();
    }
    return QOpenGLWidget::event(event);
}

void GraphicalLatticeModelGL::showEvent(QShowEvent* event) {
    watchWindow();
    applyWindowLayout();
    QOpenGLWidget::showEvent(event);
}

// ---- Painting and keys ----

QPointF GraphicalLatticeModelGL::latticePoint(const QMouseEvent* event) const {
    // Qt reports the pixel under the pointer; its centre lies in the cell drawn on it.
    const QPointF p = event->position();
    return {p.x() + 0.5, height() - (p.y() + 0.5)};
}

void GraphicalLatticeModelGL::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QOpenGLWidget::mousePressEvent(event);
        return;
    }
    const QPointF p = latticePoint(event);
    beginPaintStroke(p.x(), p.y());
}

void GraphicalLatticeModelGL::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        QOpenGLWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF p = latticePoint(event);
    continuePaintStroke(p.x(), p.y());
}

void GraphicalLatticeModelGL::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QOpenGLWidget::mouseReleaseEvent(event);
        return;
    }
    endPaintStroke();
}

void GraphicalLatticeModelGL::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
            spaceKeyPressed();
            break;
        case Qt::Key_Escape:
            if (escapeKeyPressed()) {
                leaveFullScreenMode();
            }
            break;
        default:
            QOpenGLWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

// ---- Full screen ----

bool GraphicalLatticeModelGL::isShownFullScreen() const {
    return isWindow() && (windowState() & Qt::WindowFullScreen);
}

void GraphicalLatticeModelGL::enterFullScreenMode() {
    setFullScreen(1);
    if (isShownFullScreen()) {
        return;
    }
    windowedParent_ = parentWidget();
    QScreen* screen = QGuiApplication::primaryScreen();
    setParent(nullptr, Qt::Window);
    if (screen != nullptr) {
        setGeometry(screen->geometry());
        winId();  // makes the native window, so that it can be put on the primary screen
        if (windowHandle() != nullptr) {
            windowHandle()->setScreen(screen);
        }
    }
    showFullScreen();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void GraphicalLatticeModelGL::leaveFullScreenMode() {
    if (!isWindow()) {
        return;
    }
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    if (windowedParent_) {
        setParent(windowedParent_, Qt::Widget);
        applyWindowLayout();
        show();
        windowedParent_->window()->activateWindow();
    } else {
        showNormal();
    }
    emit fullScreenLeft();
}

void GraphicalLatticeModelGL::closeEvent(QCloseEvent* event) {
    // Closing the full-screen view (a window manager's close) leaves full screen as Escape does.
    if (isShownFullScreen() && windowedParent_) {
        event->ignore();
        escapeKeyPressed();
        leaveFullScreenMode();
        return;
    }
    QOpenGLWidget::closeEvent(event);
}

}  // namespace quorlith
