// MainViewController, the new-rule form and the deletion of the rule the inspector shows.
#include <QPushButton>

#include "ui/ColorSwatchButton.h"
#include "ui/MainViewController.h"
#include "ui/controller/ControllerHelpers.h"
#include "view/GraphicalLatticeModelGL.h"

namespace quorlith {

using namespace controller;

// The lists of end points hold the "any" entry at item 0, so item k stands for type k - 1: item 3
// shows the colour of type 2. Item 0 and -1 (nothing selected) both have no colour to show, and
// the swatch is hidden.
void MainViewController::refreshNewRulePixel(QComboBox* list, ColorSwatchButton* swatch) {
    const int item = list->currentIndex();
    if (item < 1) {
        swatch->setVisible(false);
        return;
    }
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    swatch->setVisible(true);
    swatch->setColor(pixelColor(model, item - 1));
}

void MainViewController::refreshNewRulePixelA() {
    refreshNewRulePixel(listNewRulePixelA, colorNewRulePixelA);
}

void MainViewController::refreshNewRulePixelB() {
    refreshNewRulePixel(listNewRulePixelB, colorNewRulePixelB);
}

void MainViewController::listNewRulePixelAChanged() {
    refreshNewRulePixelA();
}

void MainViewController::listNewRulePixelBChanged() {
    refreshNewRulePixelB();
}

void MainViewController::buttonAddNewRuleClicked() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    // The refresh methods called below take their own hold while this one stands, so the lock has
    // to be one that the same thread can take again.
    const Lock hold(model);
    // Item 0 of an end-point list is "Any pixel type" (-1); item k is type k - 1.
    const int a = listNewRulePixelA->currentIndex() - 1;
    const int b = listNewRulePixelB->currentIndex() - 1;
    model.makeNewRule(nameOf(textNewRuleName), listNewRuleType->currentIndex(), a, b);
    systemEdited();

    textNewRuleName->setText(QStringLiteral("(Enter New Rule Name)"));
    for (QComboBox* list :
         {listNewRuleType.data(), listNewRulePixelA.data(), listNewRulePixelB.data()}) {
        selectQuietly(list, 0);
    }
    // The lists were put back to item 0 without sending actions, so their change handlers do not
    // run and the swatches have to be refreshed by hand. At item 0 both disappear.
    refreshNewRulePixelA();
    refreshNewRulePixelB();
    refreshRuleList();
    // refreshRuleList() keeps the former selection, and the last item exists only once the list is
    // rebuilt. Hence the selection comes after it, and a second refresh of the rule's controls
    // follows because a quiet selection triggers none.
    selectQuietly(listSelectedRule, model.getNumRules() < 1 ? 0 : listSelectedRule->count() - 1);
    refreshSelectedRule();
    buttonDelRule->setEnabled(true);
    if (model.getNumRules() >= MaxRules) {
        buttonAddNewRule->setEnabled(false);
    }
}

void MainViewController::buttonDelRuleClicked() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    model.delRule(listSelectedRule->currentIndex());
    systemEdited();
    // refreshRuleList() keeps whatever position it finds, so the list is moved to item 0 first;
    // after a deletion the inspector shows the first rule that is left.
    selectQuietly(listSelectedRule, 0);
    refreshRuleList();
    if (model.getNumRules() < 1) {
        buttonDelRule->setEnabled(false);
    }
    buttonAddNewRule->setEnabled(model.getNumRules() < MaxRules);
}

}  // namespace quorlith
