#include "view/GraphicalLatticeModelGL.h"

// Drawing: the frame copies what it draws under one hold of the model's lock, composes every
// cell's stack of pixel types on the CPU into one texel (picture/), uploads one texture of
// iMax x jMax texels and draws it as a few textured quads with nearest sampling, the texture
// repeating upward. Drawing one rectangle per type and cell instead (up to 645,160 a frame) costs
// 150-200 ms with Mesa's software renderer; this costs a few milliseconds.
//
// Cells wider than 8 points: the cells fill the lattice quad and a black line 2 points wide is
// drawn to the left of and below every cell. Narrower cells reach 1 point into their right and
// upper neighbours, which are drawn after them; where the reach overlaps a cell that is not
// opaque, the earlier cell shows through. That is drawn back to front with premultiplied "over"
// blending: the lower-left diagonal neighbour where four cells meet, the left neighbour along the
// vertical strips, the lower neighbour along the horizontal strips, then the cells themselves.
// Each layer is the same texture shifted by the overlap, so a frame is a few hundred thin quads.

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

namespace quorlith {

namespace {

/// The lattice texture drawn on rectangles of the view, shifted right and up by (dx, dy) points.
class TexturedQuads {
public:
    TexturedQuads(double latticeWidth, double latticeHeight, double dx, double dy)
        : width_(latticeWidth), height_(latticeHeight), dx_(dx), dy_(dy) {
        glBegin(GL_QUADS);
    }
    ~TexturedQuads() { glEnd(); }
    TexturedQuads(const TexturedQuads&) = delete;
    TexturedQuads& operator=(const TexturedQuads&) = delete;

    void rect(double x0, double y0, double x1, double y1) const {
        vertex(x0, y0);
        vertex(x1, y0);
        vertex(x1, y1);
        vertex(x0, y1);
    }

private:
    void vertex(double x, double y) const {
        glTexCoord2d((x - dx_) / width_, (y - dy_) / height_);
        glVertex2d(x, y);
    }
    double width_, height_, dx_, dy_;
};

/// Plain rectangles in the current colour.
void plainRect(double x0, double y0, double x1, double y1) {
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glVertex2d(x1, y1);
    glVertex2d(x0, y1);
}

}  // namespace

GraphicalLatticeModelGL::GraphicalLatticeModelGL(QWidget* parent) : QOpenGLWidget(parent) {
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
    if (texture_ != 0 && context() != nullptr) {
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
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
    setDrawGeometry(viewWidth, viewHeight);
    snapshot_.captureFrom(*this);

    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    const CellGeometry geometry = CellGeometry::forView(viewWidth, viewHeight, snapshot_.iMax);
    if (snapshot_.state == ModelStateNone || geometry.spacing <= 0.0 || snapshot_.jMax <= 0 ||
        texture_ == 0) {
        return;
    }
    composeCells(snapshot_, cells_);

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, viewWidth, 0.0, viewHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_LIGHTING);

    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (cells_.width != textureWidth_ || cells_.height != textureHeight_) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, cells_.width, cells_.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, cells_.rgba.data());
        textureWidth_ = cells_.width;
        textureHeight_ = cells_.height;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, cells_.width, cells_.height, GL_RGBA,
                        GL_UNSIGNED_BYTE, cells_.rgba.data());
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    drawCells(geometry);
    glBindTexture(GL_TEXTURE_2D, 0);

    // The cells' coverage stays out of the widget's own alpha: the picture is opaque over black.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
    glFlush();
}

void GraphicalLatticeModelGL::drawCells(const CellGeometry& g) {
    const double w = width();
    const double h = height();
    const double s = g.spacing;
    const double latticeWidth = snapshot_.iMax * s;
    const double latticeHeight = snapshot_.jMax * s;
    const int columns = snapshot_.iMax;

    if (g.grid) {
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        TexturedQuads(latticeWidth, latticeHeight, 0.0, 0.0).rect(0.0, 0.0, w, h);
        glDisable(GL_TEXTURE_2D);
        glColor4d(0.0, 0.0, 0.0, 1.0);
        glBegin(GL_QUADS);
        for (int k = 0; k < columns; ++k) {
            plainRect(k * s, 0.0, k * s + CellGeometry::GridGap, h);
        }
        // Up to the top edge: a row whose cell would start above the view still has its gap.
        for (int l = 0; l * s < h; ++l) {
            plainRect(0.0, l * s, w, l * s + CellGeometry::GridGap);
        }
        glEnd();
        return;
    }

    const double reach = CellGeometry::Overlap;
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // Cells smaller than their reach would overlap more than their neighbours: they are drawn
    // side by side, without the overlap.
    const bool overlap = s >= reach;
    if (overlap) {
        TexturedQuads(latticeWidth, latticeHeight, reach, reach).rect(0.0, 0.0, w, h);
        // Keep the diagonal neighbour only where four cells meet: clear every band between strips.
        glDisable(GL_TEXTURE_2D);
        glColor4d(0.0, 0.0, 0.0, 0.0);
        glBegin(GL_QUADS);
        for (int k = 0; k < columns; ++k) {
            plainRect(k == 0 ? 0.0 : k * s + reach, 0.0, (k + 1) * s, h);
        }
        for (int l = 0; l < g.rows; ++l) {
            plainRect(0.0, l == 0 ? 0.0 : l * s + reach, w, (l + 1) * s);
        }
        glEnd();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        {
            const TexturedQuads leftNeighbour(latticeWidth, latticeHeight, reach, 0.0);
            for (int k = 1; k < columns; ++k) {
                leftNeighbour.rect(k * s, 0.0, k * s + reach, h);
            }
        }
        {
            const TexturedQuads lowerNeighbour(latticeWidth, latticeHeight, 0.0, reach);
            for (int l = 1; l < g.rows; ++l) {
                lowerNeighbour.rect(0.0, l * s, w, l * s + reach);
            }
        }
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    TexturedQuads(latticeWidth, latticeHeight, 0.0, 0.0).rect(0.0, 0.0, w, h);
}

// ---- The view's place in its window ----

void GraphicalLatticeModelGL::applyWindowLayout() {
    QWidget* win = window();
    if (win == this || parentWidget() == nullptr) {
        return;
    }
    // Qt's window height leaves out the title bar, which the top margin counts (none under Xvfb).
    const int titleBar = std::max(0, win->geometry().top() - win->frameGeometry().top());
    const int top = std::max(0, TopMargin - titleBar);
    const int viewWidth = std::max(0, win->width() - LeftMargin - RightMargin);
    const int viewHeight = std::max(0, win->height() - top - BottomMargin);
    const QPoint origin = parentWidget()->mapFrom(win, QPoint(LeftMargin, top));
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
