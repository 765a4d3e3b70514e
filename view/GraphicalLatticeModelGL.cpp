#include "view/GraphicalLatticeModelGL.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace quorlith {

GraphicalLatticeModelGL::GraphicalLatticeModelGL(QWidget* parent)
    : LatticeViewGL(*this, Geometry::Model, parent) {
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
                    if (fullScreenView_) {
                        fullScreenView_->update();
                    }
                },
                Qt::QueuedConnection);
        }
    });
    connect(this, &LatticeViewGL::escapeLeavesFullScreen, this,
            &GraphicalLatticeModelGL::leaveFullScreenMode);
}

GraphicalLatticeModelGL::~GraphicalLatticeModelGL() {
    shutdownRunLoop();
    // It draws this model: it goes before the model does, shown or left and not yet deleted.
    delete fullScreenView_.data();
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
    if (watched == fullScreenView_.data() && event->type() == QEvent::Close) {
        // Closing the full-screen window (a window manager's close) leaves as Escape does.
        event->ignore();
        escapeKeyPressed();
        leaveFullScreenMode();
        return true;
    }
    if (watched == watchedWindow_.data() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        applyWindowLayout();
    }
    return LatticeViewGL::eventFilter(watched, event);
}

bool GraphicalLatticeModelGL::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        watchWindow();
        applyWindowLayout();
    }
    return LatticeViewGL::event(event);
}

void GraphicalLatticeModelGL::showEvent(QShowEvent* event) {
    watchWindow();
    applyWindowLayout();
    LatticeViewGL::showEvent(event);
}

// ---- Full screen ----

LatticeViewGL* GraphicalLatticeModelGL::fullScreenView() const {
    return fullScreenView_ && !fullScreenView_->isHidden() ? fullScreenView_.data() : nullptr;
}

bool GraphicalLatticeModelGL::isShownFullScreen() const {
    const LatticeViewGL* view = fullScreenView();
    return view != nullptr && view->isVisible() && (view->windowState() & Qt::WindowFullScreen);
}

void GraphicalLatticeModelGL::enterFullScreenMode() {
    setFullScreen(1);
    if (fullScreenView() != nullptr) {
        return;
    }
    delete fullScreenView_.data();  // the one left last time, if it is not deleted yet
    auto* view = new LatticeViewGL(*this, Geometry::Own);
    view->setWindowTitle(window()->windowTitle());
    view->setAccessibleName(accessibleName());
    view->setAccessibleDescription(accessibleDescription());
    // Closing the main window quits, whether or not the full-screen window is open.
    view->setAttribute(Qt::WA_QuitOnClose, false);
    view->installEventFilter(this);
    connect(view, &LatticeViewGL::escapeLeavesFullScreen, this,
            &GraphicalLatticeModelGL::leaveFullScreenMode);
    fullScreenView_ = view;

    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        view->setGeometry(screen->geometry());
        view->winId();  // makes the native window, so that it can be put on the primary screen
        if (view->windowHandle() != nullptr) {
            view->windowHandle()->setScreen(screen);
        }
    }
    view->showFullScreen();
    view->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
}

void GraphicalLatticeModelGL::leaveFullScreenMode() {
    LatticeViewGL* view = fullScreenView();
    if (view == nullptr) {
        return;
    }
    // Hidden now, deleted once control is back in the event loop (this may run inside one of the
    // view's own event handlers), or by the next full screen or this view's end if that is first.
    view->hide();
    QMetaObject::invokeMethod(
        this, [gone = QPointer<LatticeViewGL>(view)] { delete gone.data(); }, Qt::QueuedConnection);
    window()->activateWindow();
    emit fullScreenLeft();
}

}  // namespace quorlith
