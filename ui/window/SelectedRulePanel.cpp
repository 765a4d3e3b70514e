// The selected rule's panel: the selected rule's name, type, end points, parameter, flags and
// facilitation, and the button that deletes it.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"
#include "ui/MainViewController.h"
#include "ui/NameValidator.h"
#include "ui/window/BuildingHelpers.h"
#include "ui/window/Panels.h"

namespace quorlith::window {

// Builds the editor of one rule, chosen in the list at the top. The name, parameter, flags and
// facilitation can be edited, while the type and the two end points are plain labels, so this
// panel offers no way to change them. The controls are made first, then laid out in a form that
// hands them to the box, then disabled or hidden, and connected last. That order lets the
// neighbour list be filled without calling its action.
void buildSelectedRulePanel(MainViewController& controller, QWidget* box) {
    controller.listSelectedRule = described(new QComboBox, QStringLiteral("Rule"),
                                            QStringLiteral("The rule shown and edited below."));
    controller.textSelectedRuleName =
        described(new QLineEdit, QStringLiteral("Rule name"),
                  QStringLiteral("The rule's name (Enter to apply): plain ASCII, one line."));
    // The field is passed to the validator because setValidator does not take ownership of it.
    controller.textSelectedRuleName->setValidator(
        new NameValidator(controller.textSelectedRuleName));
    controller.textSelectedRuleType = valueLabel(new QLabel, QStringLiteral("The kind of rule."));
    controller.textSelectedRulePixelA =
        valueLabel(new QLabel, QStringLiteral("The pixel type at the rule's end A."));
    controller.textSelectedRulePixelB =
        valueLabel(new QLabel, QStringLiteral("The pixel type at the rule's end B."));
    // These swatches are not made editable and their signals are not connected: they show the
    // colours of the end points, which are changed in the pixel type panel.
    controller.colorSelectedRulePixelA =
        described(new ColorSwatchButton, QStringLiteral("End A colour"),
                  QStringLiteral("The colour of end point A."));
    controller.colorSelectedRulePixelB =
        described(new ColorSwatchButton, QStringLiteral("End B colour"),
                  QStringLiteral("The colour of end point B."));
    // The scale starts at 0 to 1, which suits the probability factor of a flip or swap. It does
    // not cover the pair energy of an interaction: -3.5, for example, lies outside it, so the
    // slider needs another scale before it can show such a rule.
    controller.sliderSelectedRuleParam = described(
        unitSlider(), QStringLiteral("Rule parameter"),
        QStringLiteral("A flip's or swap's probability factor (0 to 1), or an interaction's pair "
                       "energy (-10 to 10)."));
    controller.textSelectedRuleParam =
        valueLabel(new QLabel, QStringLiteral("The rule's parameter."));
    // Keeps the Zero button in place when the text changes width, as between 0.000 and a negative
    // energy.
    controller.textSelectedRuleParam->setMinimumWidth(48);
    controller.buttonZeroParam =
        described(new QPushButton(QStringLiteral("Zero")), QStringLiteral("Zero parameter"),
                  QStringLiteral("Set the rule's parameter to 0."));
    controller.checkSelectedRuleDisabled =
        described(new QCheckBox(QStringLiteral("Disabled")), QStringLiteral("Rule disabled"),
                  QStringLiteral("Switch the rule off."));
    controller.checkSelectedRuleIgnoreEnergy = described(
        new QCheckBox(QStringLiteral("Ignore energy")), QStringLiteral("Ignore energy"),
        QStringLiteral("Accept the move with the rule's probability alone, whatever the energy."));
    // The nine items run from 0 to 8 in order, so an item's index is the number of neighbours
    // needed: index 3 asks for three. Keep that match if items are added or reordered. The first
    // item becomes the current one, so the list starts at "0 (none)".
    auto* facNum = new QComboBox;
    for (int n = 0; n <= 8; ++n) {
        facNum->addItem(n == 0 ? QStringLiteral("0 (none)") : QString::number(n));
    }
    controller.listSelectedRuleFacNum = described(
        facNum, QStringLiteral("Facilitating neighbours"),
        QStringLiteral("How many of the eight neighbours must be the facilitating type."));
    // Both facilitation captions are kept in the controller, unlike the other captions of this
    // panel, because they are shown and hidden with their lists.
    controller.labelSelectedRuleFacNum = caption(QStringLiteral("Needs neighbours:"), facNum);
    controller.listSelectedRuleFacPixel =
        described(new QComboBox, QStringLiteral("Facilitating type"),
                  QStringLiteral("The type those neighbours must be."));
    controller.labelSelectedRuleFacPixel =
        caption(QStringLiteral("of type"), controller.listSelectedRuleFacPixel);
    controller.colorSelectedRuleFacPixel =
        described(new ColorSwatchButton, QStringLiteral("Facilitating colour"),
                  QStringLiteral("The colour of the facilitating type."));
    controller.buttonDelRule =
        described(new QPushButton(QStringLiteral("Delete Rule")), QStringLiteral("Delete rule"),
                  QStringLiteral("Delete the rule shown; later rules move down."));
    // The ignore-energy box is included although it starts visible, so that hiding it later also
    // leaves its space. The facilitation controls fill two whole rows, which would otherwise
    // collapse and pull the Delete button up.
    keepPlaceWhenHidden({controller.listSelectedRuleFacNum, controller.labelSelectedRuleFacNum,
                         controller.listSelectedRuleFacPixel, controller.labelSelectedRuleFacPixel,
                         controller.colorSelectedRuleFacPixel, controller.colorSelectedRulePixelA,
                         controller.colorSelectedRulePixelB,
                         controller.checkSelectedRuleIgnoreEnergy});

    auto* form = new QFormLayout(box);
    form->addRow(caption(QStringLiteral("Rule:"), controller.listSelectedRule),
                 controller.listSelectedRule);
    form->addRow(caption(QStringLiteral("Name:"), controller.textSelectedRuleName),
                 controller.textSelectedRuleName);
    // The value labels have no accessible name, so the buddy link is what ties each caption to its
    // value for assistive technology while the value's own text can still be read.
    form->addRow(caption(QStringLiteral("Type:"), controller.textSelectedRuleType),
                 controller.textSelectedRuleType);
    // The label and its swatch share the field column; the stretch keeps the swatch right beside
    // the type's name instead of at the far edge.
    form->addRow(
        caption(QStringLiteral("A:"), controller.textSelectedRulePixelA),
        row({controller.textSelectedRulePixelA, controller.colorSelectedRulePixelA}, true));
    form->addRow(
        caption(QStringLiteral("B:"), controller.textSelectedRulePixelB),
        row({controller.textSelectedRulePixelB, controller.colorSelectedRulePixelB}, true));
    form->addRow(caption(QStringLiteral("Parameter:"), controller.sliderSelectedRuleParam),
                 controller.sliderSelectedRuleParam);
    form->addRow(QString(),
                 row({controller.textSelectedRuleParam, controller.buttonZeroParam}, true));
    form->addRow(row(
        {controller.checkSelectedRuleDisabled, controller.checkSelectedRuleIgnoreEnergy}, true));
    form->addRow(
        row({controller.labelSelectedRuleFacNum, controller.listSelectedRuleFacNum}, true));
    form->addRow(row({controller.labelSelectedRuleFacPixel, controller.listSelectedRuleFacPixel,
                      controller.colorSelectedRuleFacPixel},
                     true));
    form->addRow(row({controller.buttonDelRule}, true));

    // The facilitation lists are left out because they start hidden and can be used as soon as
    // they are shown.
    startDisabled({controller.listSelectedRule, controller.textSelectedRuleName,
                   controller.checkSelectedRuleDisabled, controller.checkSelectedRuleIgnoreEnergy,
                   controller.sliderSelectedRuleParam, controller.buttonZeroParam,
                   controller.buttonDelRule});
    // Hiding them explicitly keeps them hidden when the window is shown, until something makes
    // them visible again.
    startHidden({controller.listSelectedRuleFacNum, controller.labelSelectedRuleFacNum,
                 controller.listSelectedRuleFacPixel, controller.labelSelectedRuleFacPixel,
                 controller.colorSelectedRuleFacPixel, controller.colorSelectedRulePixelA,
                 controller.colorSelectedRulePixelB});
    // Gives the label a value to show before any rule is selected. No signal of the label is
    // connected, so setting it calls nothing.
    controller.textSelectedRuleParam->setText(QStringLiteral("0.000"));

    using C = MainViewController;
    // The list is still empty here, so adding its first rule moves the index from -1 to 0 and
    // calls this action unless the signals are blocked.
    QObject::connect(controller.listSelectedRule, &QComboBox::currentIndexChanged, &controller,
                     &C::listSelectedRuleChanged);
    // A name typed by the user is applied when editing finishes, while one set by code is applied
    // at once. A refresh therefore has to block the field's signals, or showing a rule's name
    // would count as renaming it.
    actOnText(controller.textSelectedRuleName, &controller, &C::textRuleNameChanged);
    // toggled also fires when code changes the box, so showing another rule with a different flag
    // would call this action unless signals are blocked.
    QObject::connect(controller.checkSelectedRuleDisabled, &QCheckBox::toggled, &controller,
                     &C::checkSelectedRuleDisabledChanged);
    QObject::connect(controller.checkSelectedRuleIgnoreEnergy, &QCheckBox::toggled, &controller,
                     &C::checkSelectedRuleIgnoreEnergyChanged);
    QObject::connect(controller.sliderSelectedRuleParam, &DoubleSlider::userMoved, &controller,
                     &C::sliderSelectedRuleParamChanged);
    QObject::connect(controller.buttonZeroParam, &QPushButton::clicked, &controller,
                     &C::buttonZeroParamClicked);
    // Connected only now that the list has its items: adding the first one above changed the
    // index, which would have called this action during construction.
    QObject::connect(controller.listSelectedRuleFacNum, &QComboBox::currentIndexChanged,
                     &controller, &C::listSelectedRuleFacNumChanged);
    QObject::connect(controller.listSelectedRuleFacPixel, &QComboBox::currentIndexChanged,
                     &controller, &C::listSelectedRuleFacPixelChanged);
    QObject::connect(controller.buttonDelRule, &QPushButton::clicked, &controller,
                     &C::buttonDelRuleClicked);
}

}  // namespace quorlith::window
