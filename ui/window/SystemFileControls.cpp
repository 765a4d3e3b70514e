// The system file controls of the main window: Open, Save, Save Picture, and the status line that
// reports them. Their keys belong to the menu's items (MenuBar.cpp).
#include <QLabel>
#include <QPushButton>

#include "ui/MainViewController.h"
#include "ui/window/BuildingHelpers.h"
#include "ui/window/Panels.h"

namespace quorlith::window {

// Creates three buttons and a status label, hands them to the controller through its fields, and
// routes each button's click to a controller method. The fields must be filled before the
// disabling and connecting steps read them. The widgets are made without a parent.
void buildSystemFileControls(MainViewController& controller) {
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
    // Without wrapping, a long reason would ask for a label as wide as its whole text.
    controller.textStatusLine->setWordWrap(true);
    controller.textStatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Open is left out because it needs no system: it is a way to get one.
    startDisabled({controller.buttonSaveSystem, controller.buttonSavePicture});

    using C = MainViewController;
    // With the controller as receiver, Qt drops the connection when either object dies.
    QObject::connect(controller.buttonOpenSystem, &QPushButton::clicked, &controller,
                     &C::buttonOpenSystemClicked);
    QObject::connect(controller.buttonSaveSystem, &QPushButton::clicked, &controller,
                     &C::buttonSaveSystemClicked);
    QObject::connect(controller.buttonSavePicture, &QPushButton::clicked, &controller,
                     &C::buttonSavePictureClicked);
}

}  // namespace quorlith::window
