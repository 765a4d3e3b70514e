// The main window's menu bar: its items, their keys, and items that follow their buttons.
#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "ui/MainViewController.h"
#include "ui/window/Panels.h"

namespace quorlith::window {

namespace {

/// Keeps an action enabled exactly when its button is: the button tells of every change of its
/// enabled state (its own or its parents') with an EnabledChange event.
class EnabledFollower : public QObject {
public:
    EnabledFollower(QAction* action, QAbstractButton* button) : QObject(action), action_(action) {
        button->installEventFilter(this);
        action->setEnabled(button->isEnabled());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            action_->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAction* action_;
};

/// An item of `menu` that presses `button` and is enabled exactly when the button is.
QAction* pressing(QMenu* menu, const QString& text, QAbstractButton* button,
                  const QKeySequence& keys = {}) {
    QAction* action = menu->addAction(text);
    action->setShortcut(keys);
    new EnabledFollower(action, button);
    QObject::connect(action, &QAction::triggered, button, &QAbstractButton::click);
    return action;
}

}  // namespace

QMenuBar* buildMenuBar(MainViewController& controller, QWidget* window) {
    auto* bar = new QMenuBar(window);
    using C = MainViewController;

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open…"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QObject::connect(open, &QAction::triggered, &controller, &C::menuOpenSystemAction);
    pressing(file, QStringLiteral("&Save…"), controller.buttonSaveSystem,
             QKeySequence(Qt::CTRL | Qt::Key_S));
    pressing(file, QStringLiteral("Save &Picture…"), controller.buttonSavePicture);
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("&Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Closing the window quits, as the window's close button does.
    QObject::connect(quit, &QAction::triggered, window, &QWidget::close);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    pressing(view, QStringLiteral("&Full Screen"), controller.buttonFullScreen,
             QKeySequence(Qt::Key_F11));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    QAction* about = help->addAction(QStringLiteral("&About Quorlith"));
    QObject::connect(about, &QAction::triggered, &controller, &C::menuAboutAction);
    return bar;
}

}  // namespace quorlith::window
