// The system file controls of the main window: Open, Save, Save Picture, their keys, and the
// status line that reports them.
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include "ui/MainViewController.h"
#include "ui/window/BuildingHelpers.h"
#include "ui/window/Panels.h"

namespace quorlith::window {

namespace {

/// `keys` press `button` while it is enabled and do nothing while it is not, as a menu item's
/// shortcut does. (The button's own shortcut is its access key.)
void pressOnKeys(QWidget* window, QAbstractButton* button, const QKeySequence& keys) {
    auto* shortcut = new QShortcut(keys, window);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled()) {
            button->click();
        }
    });
}

}  // namespace

void buildSystemFileControls(MainViewController& controller, QWidget* window) {
    controller.buttonOpenSystem = described(
        new QPushButton(QStringLiteral("&Open…")), QStringLiteral("Open system"),
        QStringLiteral("Open a system file (.quorlith) instead of initialising (Ctrl+O)."));
    controller.buttonSaveSystem = described(
        new QPushButton(QStringLiteral("&Save…")), QStringLiteral("Save system"),
        QStringLiteral("Save the whole system, lattice included, to a file (Ctrl+S); also "
                       "while running."));
    controller.buttonSavePicture =
        described(new QPushButton(QStringLiteral("Save &Picture…")), QStringLiteral("Save picture"),
                  QStringLiteral("Save the lattice view as a PNG picture, exactly as drawn."));
    controller.textStatusLine =
        valueLabel(new QLabel, QStringLiteral("What the last Open or Save did, or why not."));
    controller.textStatusLine->setWordWrap(true);
    controller.textStatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);

    startDisabled({controller.buttonSaveSystem, controller.buttonSavePicture});

    using C = MainViewController;
    QObject::connect(controller.buttonOpenSystem, &QPushButton::clicked, &controller,
                     &C::buttonOpenSystemClicked);
    QObject::connect(controller.buttonSaveSystem, &QPushButton::clicked, &controller,
                     &C::buttonSaveSystemClicked);
    QObject::connect(controller.buttonSavePicture, &QPushButton::clicked, &controller,
                     &C::buttonSavePictureClicked);
    pressOnKeys(window, controller.buttonOpenSystem, QKeySequence(Qt::CTRL | Qt::Key_O));
    pressOnKeys(window, controller.buttonSaveSystem, QKeySequence(Qt::CTRL | Qt::Key_S));
}

}  // namespace quorlith::window
