// The new-rule form: name, type and end points of the rule to add.
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "model/LatticeModel.h"
#include "ui/ColorSwatchButton.h"
#include "ui/MainViewController.h"
#include "ui/NameValidator.h"
#include "ui/PanelTitles.h"
#include "ui/window/BuildingHelpers.h"
#include "ui/window/Panels.h"

namespace quorlith::window {

// Builds the controls that describe a rule to be added and lays them out in a grid of six columns
// and three rows. The type list is filled here, while the two end point lists stay empty. A change
// of end point and a press of the button call the controller; the name and the type have no
// connection, so editing them alone triggers nothing.
void buildNewRuleForm(MainViewController& controller, QWidget* box) {
    // The hint is the field's real text, not a placeholder, so text() returns it until it is
    // edited.
    controller.textNewRuleName = described(
        new QLineEdit(QStringLiteral("(Enter New Rule Name)")), QStringLiteral("New rule name"),
        QStringLiteral("The name of the rule to add: plain ASCII, one line."));
    controller.textNewRuleName->setValidator(new NameValidator(controller.textNewRuleName));
    auto* types = new QComboBox;
    // Items are added in the order of the type numbers, so an item's index is its rule type: index
    // 2 is the type labelled by ruleTypeLabel(2).
    for (int t = 0; t < NumRuleTypes; ++t) {
        types->addItem(ruleTypeLabel(t));
    }
    controller.listNewRuleType = described(types, QStringLiteral("New rule type"),
                                           QStringLiteral("The kind of rule to add."));
    controller.listNewRulePixelA =
        described(new QComboBox, QStringLiteral("New rule end A"),
                  QStringLiteral("The pixel type at end A of the new rule."));
    controller.listNewRulePixelB =
        described(new QComboBox, QStringLiteral("New rule end B"),
                  QStringLiteral("The pixel type at end B of the new rule."));
    controller.colorNewRulePixelA =
        described(new ColorSwatchButton, QStringLiteral("New end A colour"),
                  QStringLiteral("The colour of end A."));
    controller.colorNewRulePixelB =
        described(new ColorSwatchButton, QStringLiteral("New end B colour"),
                  QStringLiteral("The colour of end B."));
    // The swatches have columns 2 and 5 of the second row; without their reserved space the lists
    // beside them would change width whenever a swatch came or went.
    keepPlaceWhenHidden({controller.colorNewRulePixelA, controller.colorNewRulePixelB});
    controller.buttonAddNewRule =
        described(new QPushButton(QStringLiteral("Add Rule")), QStringLiteral("Add rule"),
                  QStringLiteral("Add a rule of that name, type and end points."));

    auto* grid = new QGridLayout(box);
    grid->addWidget(caption(QStringLiteral("Name:"), controller.textNewRuleName), 0, 0);
    // The spans make the name field as wide as list A with its swatch (columns 1 and 2), and the
    // type list as wide as list B with its swatch (columns 4 and 5).
    grid->addWidget(controller.textNewRuleName, 0, 1, 1, 2);
    grid->addWidget(caption(QStringLiteral("Type:"), types), 0, 3);
    grid->addWidget(types, 0, 4, 1, 2);
    grid->addWidget(caption(QStringLiteral("A:"), controller.listNewRulePixelA), 1, 0);
    grid->addWidget(controller.listNewRulePixelA, 1, 1);
    grid->addWidget(controller.colorNewRulePixelA, 1, 2);
    grid->addWidget(caption(QStringLiteral("B:"), controller.listNewRulePixelB), 1, 3);
    grid->addWidget(controller.listNewRulePixelB, 1, 4);
    grid->addWidget(controller.colorNewRulePixelB, 1, 5);
    grid->addWidget(controller.buttonAddNewRule, 2, 4, 1, 2);
    // Equal stretch on the two list columns shares the spare width evenly between the A and B
    // halves.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);

    startDisabled(
        {controller.listNewRulePixelA, controller.listNewRulePixelB, controller.buttonAddNewRule});
    // An explicit hide lasts when the window is shown; otherwise the swatches would appear with
    // their parent.
    startHidden({controller.colorNewRulePixelA, controller.colorNewRulePixelB});

    using C = MainViewController;
    QObject::connect(controller.listNewRulePixelA, &QComboBox::currentIndexChanged, &controller,
                     &C::listNewRulePixelAChanged);
    QObject::connect(controller.listNewRulePixelB, &QComboBox::currentIndexChanged, &controller,
                     &C::listNewRulePixelBChanged);
    QObject::connect(controller.buttonAddNewRule, &QPushButton::clicked, &controller,
                     &C::buttonAddNewRuleClicked);
}

}  // namespace quorlith::window
