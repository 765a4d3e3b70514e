// MainViewController, the pixel type panel: the selected type's name, colour, persistence,
// opacity, field, immobility and masquerade, a new type, and every pop-up of pixel types.
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"
#include "ui/MainViewController.h"
#include "ui/PanelTitles.h"
#include "ui/controller/ControllerHelpers.h"
#include "view/GraphicalLatticeModelGL.h"

namespace quorlith {

using namespace controller;

// Rebuilds every list of pixel types under one hold, so that all show the same set of names. Each
// list's position is read before rebuildList() clears it; a position past the new end falls back
// to item 0, as 4 does when only 3 types remain. The rebuilding sends no actions, so each list is
// followed by the refresh of the controls that depend on it.
void MainViewController::refreshPixelLists() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    QStringList types;
    for (int t = 0; t < model.getNumPixelTypes(); ++t) {
        types << indexedTitle(t, model.getPixelName(t));
    }

    rebuildList(listPaintType, types, listPaintType->currentIndex());
    refreshSelectedPaintTool();

    rebuildList(listSelectPixelType, types, listSelectPixelType->currentIndex());
    refreshSelectedPixel();

    // Position 0 is only a placeholder: refreshSelectedFacPixel() then selects the type that the
    // selected rule holds in the model. Without rules it returns early and item 0 stays.
    rebuildList(listSelectedRuleFacPixel, types, 0);
    refreshSelectedFacPixel();

    // The extra first entry shifts the types by one here, so type 0 is item 1. The plain lists
    // above and below use the type's number as the item.
    const QStringList endPoints = QStringList{anyPixelTypeTitle()} + types;
    const int a = listNewRulePixelA->currentIndex();
    const int b = listNewRulePixelB->currentIndex();
    rebuildList(listNewRulePixelA, endPoints, a);
    rebuildList(listNewRulePixelB, endPoints, b);
    refreshNewRulePixelA();
    refreshNewRulePixelB();

    rebuildList(listPlotTypeRed, types, listPlotTypeRed->currentIndex());
    rebuildList(listPlotTypeGreen, types, listPlotTypeGreen->currentIndex());
    // Runs after both plot lists are rebuilt, because the curves take their types, and the legend
    // its titles, from the current items.
    refreshDensityPlot();
}

// Loads the whole panel from the model for the type selected in the list. It writes nothing to the
// model, and the name, the check boxes and the masquerade list are set with their signals blocked,
// so loading them is not taken for an edit.
void MainViewController::refreshSelectedPixel() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int selected = listSelectPixelType->currentIndex();
    const int masqueradeAs = model.getPixelMasqueradeAs(selected);

    setTextQuietly(textPixelName, QString::fromStdString(model.getPixelName(selected)));
    setChecked(checkImmobilePixel, model.getPixelImmobile(selected) != 0);
    colorSelectedPixelColor->setColor(pixelColor(model, selected));

    sliderSelectedPixelPersistence->setDoubleValue(model.getPixelPersistence(selected));
    sliderSelectedPixelTrans->setDoubleValue(model.getPixelAlpha(selected));
    sliderPixelField->setDoubleValue(model.getPixelField(selected));
    textPixelField->setText(threeDecimals(model.getPixelField(selected)));

    // With a single type there is no other to masquerade as, so the box cannot be ticked.
    // checkMasqueradePixelChanged() relies on this when it picks type 1 for type 0.
    checkMasqueradePixel->setEnabled(listSelectPixelType->count() > 1);
    setChecked(checkMasqueradePixel, masqueradeAs != -1);
    selectQuietly(listMasqueradeType, 0);
    refreshMasqueradePixelList();

    const bool masquerades = checkMasqueradePixel->isChecked();
    setVisible({labelMasqueradeType, listMasqueradeType, colorMasqueradeType}, masquerades);
    if (masquerades) {
        // The list leaves the selected type out; a type masquerading as itself (which a file may
        // hold) has no item, so none is selected rather than the next type's.
        const int item = masqueradeAs > selected   ? masqueradeAs - 1
                         : masqueradeAs < selected ? masqueradeAs
                                                   : -1;
        // With type 2 selected, the items stand for types 0, 1, 3 and 4: masquerading as 4 selects
        // item 3, as 1 selects item 1.
        selectQuietly(listMasqueradeType, item);
        refreshSelectedMasqueradePixel();
    }
}

// Fills the list with every type but the selected one, so items from the selected type's number
// upwards stand for the type one higher. refreshSelectedPixel() and listMasqueradeTypeChanged()
// convert between the two and must change together with this.
void MainViewController::refreshMasqueradePixelList() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int selected = listSelectPixelType->currentIndex();
    QStringList others;
    for (int t = 0; t < model.getNumPixelTypes(); ++t) {
        if (t != selected) {
            others << indexedTitle(t, model.getPixelName(t));
        }
    }
    rebuildList(listMasqueradeType, others, listMasqueradeType->currentIndex());
}

void MainViewController::refreshSelectedMasqueradePixel() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int masqueradeAs = model.getPixelMasqueradeAs(listSelectPixelType->currentIndex());
    // A type that does not masquerade holds -1, which has no colour; the swatch then keeps its
    // last one, and refreshSelectedPixel() hides it.
    if (masqueradeAs >= 0) {
        colorMasqueradeType->setColor(pixelColor(model, masqueradeAs));
    }
}

void MainViewController::listSelectedPixelChanged() {
    refreshSelectedPixel();
}

void MainViewController::textPixelNameChanged() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int selected = listSelectPixelType->currentIndex();
    // The field also finishes editing when it merely loses the focus: an unchanged name rebuilds
    // nothing (the click that took the focus may be opening one of those lists).
    if (selected < 0 || nameOf(textPixelName) == model.getPixelName(selected)) {
        return;
    }
    model.setPixelName(selected, nameOf(textPixelName));
    systemEdited();
    // The name appears in the titles of all the type lists and in the density legend, so all are
    // rebuilt. The selected rule shows its end points by name too, but it can be refreshed only
    // when there is a rule.
    refreshPixelLists();
    if (model.getNumRules() > 0) {
        refreshSelectedRule();
    }
}

void MainViewController::colorSelectedPixelColorChanged(const QColor& color) {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int selected = listSelectPixelType->currentIndex();
    if (selected < 0) {
        return;
    }
    // A QColor may be held as HSV or in another form; it is converted to RGB once, before the
    // three components are read.
    const QColor rgb = color.toRgb();
    model.setPixelColor(selected, rgb.redF(), rgb.greenF(), rgb.blueF());
    systemEdited();
    // The colour is also shown by the paint tool, by the selected rule's end points and
    // facilitating type, and by the new-rule form. Each keeps its own copy in a swatch, so each is
    // refreshed here.
    refreshSelectedPaintTool();
    if (model.getNumRules() > 0) {
        refreshSelectedRule();
    }
    refreshNewRulePixelA();
    refreshNewRulePixelB();
}

void MainViewController::sliderSelectedPixelPersChanged() {
    myGraphicalLatticeModel->setPixelPersistence(listSelectPixelType->currentIndex(),
                                                 sliderSelectedPixelPersistence->doubleValue());
    systemEdited();
}

void MainViewController::sliderSelectedPixelTransChanged() {
    myGraphicalLatticeModel->setPixelAlpha(listSelectPixelType->currentIndex(),
                                           sliderSelectedPixelTrans->doubleValue());
    systemEdited();
}

void MainViewController::sliderPixelFieldChanged() {
    const double v = sliderPixelField->doubleValue();
    textPixelField->setText(threeDecimals(v));
    myGraphicalLatticeModel->setPixelField(listSelectPixelType->currentIndex(), v);
    systemEdited();
}

// Sets the slider, the text and the model itself, so the result does not depend on whether moving
// the slider from code sends its action.
void MainViewController::buttonZeroPixelFieldPushed() {
    sliderPixelField->setDoubleValue(0.0);
    textPixelField->setText(threeDecimals(0.0));
    myGraphicalLatticeModel->setPixelField(listSelectPixelType->currentIndex(), 0.0);
    systemEdited();
}

void MainViewController::checkImmobilePixelChanged() {
    myGraphicalLatticeModel->setPixelImmobile(listSelectPixelType->currentIndex(),
                                              checkImmobilePixel->isChecked() ? 1 : 0);
    systemEdited();
}

void MainViewController::checkMasqueradePixelChanged() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int selected = listSelectPixelType->currentIndex();
    const bool on = checkMasqueradePixel->isChecked();
    systemEdited();
    setVisible({labelMasqueradeType, listMasqueradeType, colorMasqueradeType}, on);
    if (!on) {
        model.setPixelMasqueradeAs(selected, -1);
        return;
    }
    selectQuietly(listMasqueradeType, 0);
    // Item 0 of the list is the lowest type other than the selected one: type 0, or type 1 when
    // type 0 itself is selected. The model gets the type that the list shows.
    model.setPixelMasqueradeAs(selected, selected > 0 ? 0 : 1);
    refreshSelectedMasqueradePixel();
}

void MainViewController::listMasqueradeTypeChanged() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int selected = listSelectPixelType->currentIndex();
    const int item = listMasqueradeType->currentIndex();
    // Undoes the shift of the list that leaves the selected type out: with type 2 selected, item 1
    // is type 1 and item 2 is type 3.
    model.setPixelMasqueradeAs(selected, item < selected ? item : item + 1);
    refreshSelectedMasqueradePixel();
    systemEdited();
}

void MainViewController::buttonAddNewPixelClicked() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    if (model.getNumPixelTypes() >= MaxPixelTypes) {
        return;
    }
    model.addPixelType();
    systemEdited();
    const int count = model.getNumPixelTypes();
    {
        // The stepper follows the model here; its signal is blocked so that this is not handled as
        // a change by the user. The text beside it is therefore set separately.
        const QSignalBlocker quiet(stepperNumPixelTypes.data());
        stepperNumPixelTypes->setValue(count);
    }
    textNumPixelTypes->setText(QString::number(count));
    refreshPixelLists();
    // The new type's item exists only after the lists are rebuilt. refreshPixelLists() loaded the
    // panel for the former selection, so it is loaded again for the new one.
    selectQuietly(listSelectPixelType, count - 1);
    refreshSelectedPixel();
    if (count == MaxPixelTypes) {
        buttonAddNewPixel->setEnabled(false);
    }
}

}  // namespace quorlith
