// MainViewController, the selected rule: the selected rule's name, type, end points, parameter,
// flags and facilitation.
#include <QLabel>
#include <QPushButton>

#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"
#include "ui/MainViewController.h"
#include "ui/PanelTitles.h"
#include "ui/controller/ControllerHelpers.h"
#include "view/GraphicalLatticeModelGL.h"

namespace quorlith {

using namespace controller;

// Rebuilds the list from the model and keeps the selected position if it still exists, else takes
// item 0. It then loads the inspector, so callers need a further refresh only if they change the
// selection afterwards. With no rules it empties the list and hands over to noSelectedRule(),
// since there is no rule to read.
void MainViewController::refreshRuleList() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    // Read before the rebuild, which clears the list and loses the position.
    const int remembered = listSelectedRule->currentIndex();
    const int numRules = model.getNumRules();
    if (numRules < 1) {
        rebuildList(listSelectedRule, {}, 0);
        buttonDelRule->setEnabled(false);
        listSelectedRule->setEnabled(false);
        noSelectedRule();
        return;
    }
    listSelectedRule->setEnabled(true);
    QStringList rules;
    for (int rule = 0; rule < numRules; ++rule) {
        rules << indexedTitle(rule, model.getRuleName(rule));
    }
    rebuildList(listSelectedRule, rules, numRules == 1 ? 0 : remembered);
    buttonDelRule->setEnabled(true);
    refreshSelectedRule();
}

// Puts the inspector in its empty state without asking the model for a rule. refreshSelectedRule()
// is the counterpart that enables the same controls again, so a control disabled here has to be
// enabled there.
void MainViewController::noSelectedRule() {
    setTextQuietly(textSelectedRuleName, QString());
    textSelectedRuleName->setEnabled(false);
    textSelectedRuleType->setText(QString());
    // Back to the range 0 to 1, as for rules other than interactions, before the value is set to 0
    // further down; after an interaction the range would still be -10 to 10.
    sliderSelectedRuleParam->setScale(0.0, 1.0, sliderSelectedRuleParam->maximum());
    setVisible({listSelectedRuleFacPixel, listSelectedRuleFacNum, colorSelectedRuleFacPixel,
                labelSelectedRuleFacNum, labelSelectedRuleFacPixel},
               false);
    buttonZeroParam->setEnabled(false);
    for (QCheckBox* box :
         {checkSelectedRuleDisabled.data(), checkSelectedRuleIgnoreEnergy.data()}) {
        box->setEnabled(false);
        setChecked(box, false);
    }
    textSelectedRulePixelA->setText(QString());
    colorSelectedRulePixelA->setVisible(false);
    textSelectedRulePixelB->setText(QString());
    colorSelectedRulePixelB->setVisible(false);
    sliderSelectedRuleParam->setDoubleValue(0.0);
    sliderSelectedRuleParam->setEnabled(false);
    textSelectedRuleParam->setText(threeDecimals(0.0));
}

// Loads the inspector from the model for the selected rule. It needs a selected rule, because the
// list's position goes to the model as the rule's number; callers check for an empty list first or
// have just filled it.
void MainViewController::refreshSelectedRule() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int rule = listSelectedRule->currentIndex();
    const int facNum = model.getRuleFacNum(rule);
    const int type = model.getRuleType(rule);

    buttonZeroParam->setEnabled(true);
    textSelectedRuleName->setEnabled(true);
    setTextQuietly(textSelectedRuleName, QString::fromStdString(model.getRuleName(rule)));

    // The label, the slider's range and the facilitation controls depend on the type. A number
    // outside the known types leaves them as they stood, while the rest of the inspector is still
    // loaded.
    if (type >= 0 && type < NumRuleTypes) {
        const bool interaction = type == RuleInteraction;
        const bool flip = type == RuleIrreversibleFlip || type == RuleReversibleFlip;
        textSelectedRuleType->setText(ruleTypeLabel(type));
        // An interaction's parameter runs from -10 to 10, any other rule's from 0 to 1. The range
        // is set before the value below, so that a value such as -3 is placed on the scale it
        // belongs to.
        sliderSelectedRuleParam->setScale(interaction ? -10.0 : 0.0, interaction ? 10.0 : 1.0,
                                          sliderSelectedRuleParam->maximum());
        checkSelectedRuleIgnoreEnergy->setVisible(!interaction);
        // Only the two flip types have facilitation. The number is offered for both, the
        // facilitating type only once at least one such neighbour is asked for: a flip with number
        // 0 shows the first list and hides the second.
        setVisible({listSelectedRuleFacNum, labelSelectedRuleFacNum}, flip);
        setVisible({listSelectedRuleFacPixel, labelSelectedRuleFacPixel, colorSelectedRuleFacPixel},
                   flip && facNum >= 1);
    }

    checkSelectedRuleDisabled->setEnabled(true);
    setChecked(checkSelectedRuleDisabled, model.getRuleDisabled(rule) != 0);
    checkSelectedRuleIgnoreEnergy->setEnabled(true);
    setChecked(checkSelectedRuleIgnoreEnergy, model.getRuleIgnoreEnergy(rule) != 0);

    // An end point is a pixel type's number, or -1 for any type, which has a title but no colour;
    // its swatch is hidden rather than left with the colour of the rule shown before.
    const auto showEndPoint = [&model](int end, QLabel* text, ColorSwatchButton* swatch) {
        if (end == -1) {
            text->setText(anyPixelTypeTitle());
            swatch->setVisible(false);
            return;
        }
        text->setText(indexedTitle(end, model.getPixelName(end)));
        swatch->setVisible(true);
        swatch->setColor(pixelColor(model, end));
    };
    showEndPoint(model.getRulePixelA(rule), textSelectedRulePixelA, colorSelectedRulePixelA);
    showEndPoint(model.getRulePixelB(rule), textSelectedRulePixelB, colorSelectedRulePixelB);

    sliderSelectedRuleParam->setEnabled(true);
    sliderSelectedRuleParam->setDoubleValue(model.getRuleParam(rule));
    textSelectedRuleParam->setText(threeDecimals(model.getRuleParam(rule)));
    // The item's position is the number itself, so item 2 means 2; listSelectedRuleFacNumChanged()
    // stores it back the same way.
    selectQuietly(listSelectedRuleFacNum, facNum);
    refreshSelectedFacPixel();
}

void MainViewController::refreshSelectedFacPixel() {
    // refreshPixelLists() also comes here when the system has no rules, and then there is no rule
    // to ask for its facilitating type.
    if (listSelectedRule->count() == 0) {
        return;
    }
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int facPixel = model.getRuleFacPixel(listSelectedRule->currentIndex());
    selectQuietly(listSelectedRuleFacPixel, facPixel);
    // A file may give -1, no type: nothing is selected and the well shows no type's colour.
    colorSelectedRuleFacPixel->setColor(facPixel >= 0 ? pixelColor(model, facPixel)
                                                      : QColor(Qt::black));
}

void MainViewController::listSelectedRuleChanged() {
    refreshSelectedRule();
}

void MainViewController::textRuleNameChanged() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int rule = listSelectedRule->currentIndex();
    // It is -1 when the field lost its focus as the last rule went; an unchanged name rebuilds
    // nothing.
    if (rule < 0 || nameOf(textSelectedRuleName) == model.getRuleName(rule)) {
        return;
    }
    model.setRuleName(rule, nameOf(textSelectedRuleName));
    systemEdited();
    // The name is part of the rule's title in the list, so the list is rebuilt; the same rule
    // stays selected because the position is kept.
    refreshRuleList();
}

void MainViewController::checkSelectedRuleDisabledChanged() {
    myGraphicalLatticeModel->setInteractionRuleDisabled(
        listSelectedRule->currentIndex(), checkSelectedRuleDisabled->isChecked() ? 1 : 0);
    systemEdited();
}

void MainViewController::checkSelectedRuleIgnoreEnergyChanged() {
    myGraphicalLatticeModel->setRuleIgnoreEnergy(
        listSelectedRule->currentIndex(), checkSelectedRuleIgnoreEnergy->isChecked() ? 1 : 0);
    systemEdited();
}

// The value goes to the rule, and for an interaction also to setInteractionParams(). Both calls
// stand under one hold, so nothing else that takes the lock sees the one without the other.
// buttonZeroParamClicked() has to make the same pair of calls.
void MainViewController::sliderSelectedRuleParamChanged() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int rule = listSelectedRule->currentIndex();
    const double v = sliderSelectedRuleParam->doubleValue();
    textSelectedRuleParam->setText(threeDecimals(v));
    model.setRuleParam(rule, v);
    if (model.getRuleType(rule) == RuleInteraction) {
        model.setInteractionParams(rule, v);
    }
    systemEdited();
}

void MainViewController::buttonZeroParamClicked() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int rule = listSelectedRule->currentIndex();
    // The slider and the text are set here as well as the model, so the three agree even if
    // setting the slider from code sends no action.
    sliderSelectedRuleParam->setDoubleValue(0.0);
    textSelectedRuleParam->setText(threeDecimals(0.0));
    model.setRuleParam(rule, 0.0);
    if (model.getRuleType(rule) == RuleInteraction) {
        model.setInteractionParams(rule, 0.0);
    }
    systemEdited();
}

void MainViewController::listSelectedRuleFacNumChanged() {
    const int n = listSelectedRuleFacNum->currentIndex();
    myGraphicalLatticeModel->setRuleFacNum(listSelectedRule->currentIndex(), n);
    // The rule's type needs no test here, unlike in refreshSelectedRule(): the list of numbers is
    // shown for flip rules only.
    setVisible({listSelectedRuleFacPixel, labelSelectedRuleFacPixel, colorSelectedRuleFacPixel},
               n >= 1);
    systemEdited();
}

void MainViewController::listSelectedRuleFacPixelChanged() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    model.setRuleFacPixel(listSelectedRule->currentIndex(),
                          listSelectedRuleFacPixel->currentIndex());
    // Reads the type back from the model, so the list and the swatch show what the rule now holds.
    refreshSelectedFacPixel();
    systemEdited();
}

}  // namespace quorlith
