// The pixel type panel: the selected type's name, colour, persistence, opacity, field,
// immobility and masquerade, and the button that adds a type.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "model/LatticeModel.h"
#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"
#include "ui/MainViewController.h"
#include "ui/NameValidator.h"
#include "ui/window/BuildingHelpers.h"
#include "ui/window/Panels.h"

namespace quorlith::window {

// Builds the editor of one pixel type: the list at the top chooses the type, and the controls
// below it show and change that type's properties. Each control is stored in the controller,
// placed in a two-column form whose box then owns it, given its starting state and last connected
// to a controller action. The connections stay in force while the controller refreshes the panel,
// so a refresh that must not count as an edit has to block the signals of the lists, check boxes
// and name field.
void buildPixelTypePanel(MainViewController& controller, QWidget* box) {
    controller.listSelectPixelType =
        described(new QComboBox, QStringLiteral("Pixel type"),
                  QStringLiteral("The pixel type shown and edited below."));
    controller.textPixelName =
        described(new QLineEdit, QStringLiteral("Pixel type name"),
                  QStringLiteral("The pixel type's name (Enter to apply): plain ASCII, one line."));
    // A line edit does not take ownership of its validator, so the field is passed to the
    // validator's constructor as well.
    controller.textPixelName->setValidator(new NameValidator(controller.textPixelName));
    // This is the swatch the user can edit: it is made editable here and its colorPicked is
    // connected below. The masquerade swatch gets neither and only displays a colour.
    auto* color = new ColorSwatchButton;
    color->setEditable(true);
    controller.colorSelectedPixelColor =
        described(color, QStringLiteral("Pixel type colour"),
                  QStringLiteral("The pixel type's colour: press to "
                                 "choose another."));
    controller.sliderSelectedPixelPersistence =
        described(unitSlider(), QStringLiteral("Persistence"),
                  QStringLiteral("How slowly the type's trail fades: 0 none, 1 never fades."));
    controller.sliderSelectedPixelTrans =
        described(unitSlider(), QStringLiteral("Opacity"),
                  QStringLiteral("How opaque the type is drawn (0 to 1)."));
    // A field energy can be negative, so this slider needs its own scale instead of the 0 to 1 of
    // unitSlider; 0 lies in the middle.
    auto* field = new DoubleSlider;
    field->setScale(-10.0, 10.0, 2000);
    controller.sliderPixelField = described(field, QStringLiteral("Field"),
                                            QStringLiteral("The type's field energy (-10 to 10)."));
    controller.textPixelField = valueLabel(new QLabel, QStringLiteral("The type's field energy."));
    // A label's preferred width follows its text. The minimum keeps the Zero button beside it from
    // shifting as the number gains or loses a sign or a digit.
    controller.textPixelField->setMinimumWidth(48);
    controller.buttonZeroPixelField =
        described(new QPushButton(QStringLiteral("Zero")), QStringLiteral("Zero field"),
                  QStringLiteral("Set the type's field to 0."));
    controller.checkImmobilePixel =
        described(new QCheckBox(QStringLiteral("Immobile")), QStringLiteral("Immobile"),
                  QStringLiteral("Sites of this type never swap."));
    controller.checkMasqueradePixel = described(
        new QCheckBox(QStringLiteral("Masquerade")), QStringLiteral("Masquerade"),
        QStringLiteral("Let this type count as another type for its neighbours' energies."));
    // The label is made before the list it belongs to, so its buddy is set afterwards instead of
    // through caption(). It is kept in the controller because it has to be shown and hidden
    // together with the list.
    controller.labelMasqueradeType = new QLabel(QStringLiteral("as"));
    controller.listMasqueradeType = described(new QComboBox, QStringLiteral("Masquerade type"),
                                              QStringLiteral("The type this type counts as."));
    controller.labelMasqueradeType->setBuddy(controller.listMasqueradeType);
    controller.colorMasqueradeType =
        described(new ColorSwatchButton, QStringLiteral("Masquerade colour"),
                  QStringLiteral("The colour of the type it counts as."));
    // The limit in the tooltip comes from the model's constant and so follows it; nothing here
    // enforces it.
    controller.buttonAddNewPixel = described(
        new QPushButton(QStringLiteral("Add Pixel Type")), QStringLiteral("Add pixel type"),
        QStringLiteral("Add a pixel type (at most %1).").arg(MaxPixelTypes));
    // These three fill a whole form row. Without the reserved space that row would collapse when
    // they are hidden, and the Add button below would move up.
    keepPlaceWhenHidden({controller.labelMasqueradeType, controller.listMasqueradeType,
                         controller.colorMasqueradeType});

    auto* form = new QFormLayout(box);
    form->addRow(caption(QStringLiteral("Type:"), controller.listSelectPixelType),
                 controller.listSelectPixelType);
    form->addRow(caption(QStringLiteral("Name:"), controller.textPixelName),
                 controller.textPixelName);
    // The row's stretch takes the spare width, so the swatch keeps to the left at its own size.
    form->addRow(caption(QStringLiteral("Colour:"), color), row({color}, true));
    form->addRow(caption(QStringLiteral("Persistence:"), controller.sliderSelectedPixelPersistence),
                 controller.sliderSelectedPixelPersistence);
    form->addRow(caption(QStringLiteral("Opacity:"), controller.sliderSelectedPixelTrans),
                 controller.sliderSelectedPixelTrans);
    form->addRow(caption(QStringLiteral("Field:"), field), field);
    // The form of addRow with two arguments puts the value and its button in the field column,
    // under the slider they belong to. The rows below pass one argument and span both columns.
    form->addRow(QString(),
                 row({controller.textPixelField, controller.buttonZeroPixelField}, true));
    form->addRow(row({controller.checkImmobilePixel, controller.checkMasqueradePixel}, true));
    form->addRow(row({controller.labelMasqueradeType, controller.listMasqueradeType,
                      controller.colorMasqueradeType},
                     true));
    form->addRow(row({controller.buttonAddNewPixel}, true));

    // The masquerade list is not disabled here because it starts hidden; making it visible is
    // enough to make it usable.
    startDisabled({controller.listSelectPixelType, controller.textPixelName,
                   controller.colorSelectedPixelColor, controller.sliderSelectedPixelPersistence,
                   controller.sliderSelectedPixelTrans, controller.buttonAddNewPixel,
                   controller.checkImmobilePixel, controller.checkMasqueradePixel,
                   controller.sliderPixelField, controller.buttonZeroPixelField});
    startHidden({controller.labelMasqueradeType, controller.listMasqueradeType,
                 controller.colorMasqueradeType});

    using C = MainViewController;
    // currentIndexChanged, like toggled below, is emitted for changes made by code as well as by
    // the user. openSystemPath shows the way round this: it sets the stepper under a
    // QSignalBlocker.
    QObject::connect(controller.listSelectPixelType, &QComboBox::currentIndexChanged, &controller,
                     &C::listSelectedPixelChanged);
    // editingFinished comes not only on Enter but also when an edited field loses the focus, so
    // leaving the field applies the name too. On Enter it is held back while the validator does
    // not accept the text.
    actOnText(controller.textPixelName, &controller, &C::textPixelNameChanged);
    QObject::connect(controller.colorSelectedPixelColor, &ColorSwatchButton::colorPicked,
                     &controller, &C::colorSelectedPixelColorChanged);
    QObject::connect(controller.sliderSelectedPixelPersistence, &DoubleSlider::userMoved,
                     &controller, &C::sliderSelectedPixelPersChanged);
    QObject::connect(controller.sliderSelectedPixelTrans, &DoubleSlider::userMoved, &controller,
                     &C::sliderSelectedPixelTransChanged);
    QObject::connect(controller.sliderPixelField, &DoubleSlider::userMoved, &controller,
                     &C::sliderPixelFieldChanged);
    // clicked is emitted for a press and not for a change of state made by code, so a refresh of
    // this button needs no blocking.
    QObject::connect(controller.buttonZeroPixelField, &QPushButton::clicked, &controller,
                     &C::buttonZeroPixelFieldPushed);
    QObject::connect(controller.checkImmobilePixel, &QCheckBox::toggled, &controller,
                     &C::checkImmobilePixelChanged);
    QObject::connect(controller.checkMasqueradePixel, &QCheckBox::toggled, &controller,
                     &C::checkMasqueradePixelChanged);
    QObject::connect(controller.listMasqueradeType, &QComboBox::currentIndexChanged, &controller,
                     &C::listMasqueradeTypeChanged);
    QObject::connect(controller.buttonAddNewPixel, &QPushButton::clicked, &controller,
                     &C::buttonAddNewPixelClicked);
}

}  // namespace quorlith::window
