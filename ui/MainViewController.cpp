#include "ui/MainViewController.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "files/AtomicFileWrite.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "model/Log.h"
#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"
#include "ui/FileDialogs.h"
#include "ui/LatticeSize.h"
#include "ui/PanelTitles.h"
#include "view/GraphicalLatticeModelGL.h"
#include "view/GraphicalPlot.h"

namespace quorlith {

namespace {

/// How often the speed label re-reads the sweep counter, in milliseconds.
constexpr int RateRefreshMs = 250;
/// How often the densities are sampled while the simulation runs, in milliseconds: 256 samples
/// then span about 25 seconds. A slower simulation gives one sample per sweep.
constexpr int DensitySampleMs = 100;

using Lock = LatticeModel::UiLock;

QColor pixelColor(const LatticeModel& model, int t) {
    return QColor::fromRgbF(static_cast<float>(model.getPixelColorR(t)),
                            static_cast<float>(model.getPixelColorG(t)),
                            static_cast<float>(model.getPixelColorB(t)), 1.0f);
}

QString threeDecimals(double v) {
    return QString::asprintf("%.3f", v);
}

/// Replaces the items of `list` without sending its actions, then selects `position` if it
/// exists, else position 0.
void rebuildList(QComboBox* list, const QStringList& items, int position) {
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : 0);
}

void selectQuietly(QComboBox* list, int position) {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(position);
}

/// A path as the file system names it (Qt's encoding of file names).
std::filesystem::path filePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

std::string nameOf(const QLineEdit* field) {
    return field->text().toStdString();
}

void setChecked(QCheckBox* box, bool on) {
    const QSignalBlocker quiet(box);
    box->setChecked(on);
}

void setVisible(std::initializer_list<QWidget*> widgets, bool visible) {
    for (QWidget* w : widgets) {
        w->setVisible(visible);
    }
}

void setEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* w : widgets) {
        w->setEnabled(enabled);
    }
}

}  // namespace

MainViewController::MainViewController(QObject* parent) : QObject(parent) {
    rateTimer_.setInterval(RateRefreshMs);
    connect(&rateTimer_, &QTimer::timeout, this, &MainViewController::refreshSimulationSpeed);
    densityTimer_.setInterval(DensitySampleMs);
    connect(&densityTimer_, &QTimer::timeout, this, &MainViewController::sampleDensities);
}

void MainViewController::awakeFromNib() {
    {
        const QSignalBlocker quiet(stepperNumPixelTypes.data());
        stepperNumPixelTypes->setValue(2);
    }
    textNumPixelTypes->setText(QStringLiteral("2"));
    textWidthHeight->setText(QString::number(sliderWidthHeight->intValue()));
    myGraphicalLatticeModel->setSimulationSpeed(sliderSimulationSpeed->intValue());
    clock_.start();
    rateTimer_.start();
    densityTimer_.start();
    refreshSimulationSpeed();
}

// ---- Setup and run actions ----

void MainViewController::stepperChanged() {
    textNumPixelTypes->setText(QString::number(stepperNumPixelTypes->value()));
}

void MainViewController::sliderWidthHeightChanged() {
    textWidthHeight->setText(QString::number(sliderWidthHeight->intValue()));
}

bool MainViewController::latticeSizeFits(int& iMax, int& jMax) const {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    double width = 0.0;
    double height = 0.0;
    {
        const Lock hold(model);
        width = model.getWidth();
        height = model.getHeight();
    }
    const LatticeSize size = latticeSizeForView(width, height, sliderWidthHeight->intValue());
    if (size.iMax < 1 || size.jMax < 1) {
        logLine(QStringLiteral("no lattice: a %1 x %2 view holds no cell at resolution %3")
                    .arg(width)
                    .arg(height)
                    .arg(sliderWidthHeight->intValue())
                    .toStdString());
        return false;
    }
    iMax = size.iMax;
    jMax = size.jMax;
    return true;
}

void MainViewController::buttonInitializeModelAction() {
    int iMax = 0;
    int jMax = 0;
    if (!latticeSizeFits(iMax, jMax)) {
        return;
    }
    myGraphicalLatticeModel->initializeLatticeModel(stepperNumPixelTypes->value(), iMax, jMax);
    restartDensities();
    awakenControls();
}

void MainViewController::buttonRemakeModelClick() {
    int iMax = 0;
    int jMax = 0;
    if (!latticeSizeFits(iMax, jMax)) {
        return;
    }
    myGraphicalLatticeModel->initializeLatticeModel(-1, iMax, jMax);
    restartDensities();
    refreshDensityPlot();
}

void MainViewController::sliderSimulationSpeedChanged() {
    myGraphicalLatticeModel->setSimulationSpeed(sliderSimulationSpeed->intValue());
    refreshSimulationSpeed();
}

void MainViewController::showRunControls(bool running) {
    // Keyboard users keep their place: focus moves from the button that goes grey to its partner.
    QPushButton* pressed = running ? buttonRunModel.data() : buttonStopModel.data();
    QPushButton* partner = running ? buttonStopModel.data() : buttonRunModel.data();
    const bool moveFocus = pressed->hasFocus();
    setEnabled({buttonRunModel, sliderWidthHeight, buttonRemakeModel}, !running);
    buttonStopModel->setEnabled(running);
    if (moveFocus) {
        partner->setFocus(Qt::OtherFocusReason);
    }
}

void MainViewController::buttonRunLatticeModelAction() {
    showRunControls(true);
    myGraphicalLatticeModel->runLatticeModel();
    refreshSimulationSpeed();
}

void MainViewController::buttonStopLatticeModelAction() {
    showRunControls(false);
    myGraphicalLatticeModel->stopLatticeModel();
    refreshSimulationSpeed();
}

void MainViewController::checkPauseWhilePaintChanged() {
    myGraphicalLatticeModel->setPauseWhilePaint(checkPauseWhilePaint->isChecked() ? 1 : 0);
}

void MainViewController::listPaintTypeChanged() {
    myGraphicalLatticeModel->setPaintbrushColor(listPaintType->currentIndex());
    refreshSelectedPaintTool();
}

void MainViewController::EnterFullScreen() {
    showRunControls(false);
    myGraphicalLatticeModel->enterFullScreenMode();
}

void MainViewController::refreshSimulationSpeed() {
    if (!myGraphicalLatticeModel || !labelSimulationSpeed) {
        return;
    }
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    QString text = QStringLiteral("speed %1").arg(sliderSimulationSpeed->intValue());
    if (model.getState() == ModelStateRunning) {
        const auto rate = rateMeter_.addSample(static_cast<double>(clock_.nsecsElapsed()) * 1e-9,
                                               model.getSweepCount());
        text += rate ? QStringLiteral(": %1 sweeps/s").arg(*rate, 0, 'f', *rate < 10.0 ? 2 : 1)
                     : QStringLiteral(": running");
    } else {
        rateMeter_.clear();
        text += QStringLiteral(": stopped");
    }
    labelSimulationSpeed->setText(text);
}

// ---- Set-up ----

void MainViewController::awakenControls() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);  // one consistent system for every list and control it refreshes
    for (QComboBox* list :
         {listPaintType.data(), listSelectPixelType.data(), listSelectedRule.data(),
          listSelectedRuleFacPixel.data(), listNewRulePixelA.data(), listNewRulePixelB.data()}) {
        selectQuietly(list, 0);
    }
    refreshPixelLists();
    refreshRuleList();
    setEnabled({buttonInitialiseModel, stepperNumPixelTypes}, false);
    buttonRemakeModel->setEnabled(true);
    // The model holds at most MaxRules rules: a system opened with that many takes no more.
    buttonAddNewRule->setEnabled(model.getNumRules() < MaxRules);
    if (model.getNumPixelTypes() < MaxPixelTypes) {
        buttonAddNewPixel->setEnabled(true);
    }
    buttonOpenSystem->setEnabled(false);
    setEnabled({buttonSaveSystem, listSelectPixelType, textPixelName, sliderSelectedPixelTrans,
                sliderSelectedPixelPersistence, checkImmobilePixel, colorSelectedPixelColor,
                sliderPixelField, buttonZeroPixelField, listNewRulePixelA, listNewRulePixelB,
                listPaintType, checkPauseWhilePaint, buttonRunModel, buttonFullScreen,
                buttonSavePicture, listPlotTypeRed, listPlotTypeGreen},
               true);
    // The plot starts with the first two types (the first alone in a system of one).
    selectQuietly(listPlotTypeRed, 0);
    selectQuietly(listPlotTypeGreen, model.getNumPixelTypes() > 1 ? 1 : 0);
    refreshDensityPlot();
}

// ---- Pixel type panel ----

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

    rebuildList(listSelectedRuleFacPixel, types, 0);
    refreshSelectedFacPixel();

    const QStringList endPoints = QStringList{anyPixelTypeTitle()} + types;
    const int a = listNewRulePixelA->currentIndex();
    const int b = listNewRulePixelB->currentIndex();
    rebuildList(listNewRulePixelA, endPoints, a);
    rebuildList(listNewRulePixelB, endPoints, b);
    refreshNewRulePixelA();
    refreshNewRulePixelB();

    rebuildList(listPlotTypeRed, types, listPlotTypeRed->currentIndex());
    rebuildList(listPlotTypeGreen, types, listPlotTypeGreen->currentIndex());
}

void MainViewController::refreshSelectedPixel() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int s = listSelectPixelType->currentIndex();
    const int m = model.getPixelMasqueradeAs(s);

    textPixelName->setText(QString::fromStdString(model.getPixelName(s)));
    setChecked(checkImmobilePixel, model.getPixelImmobile(s) != 0);
    colorSelectedPixelColor->setColor(pixelColor(model, s));

    sliderSelectedPixelPersistence->setDoubleValue(model.getPixelPersistence(s));
    sliderSelectedPixelTrans->setDoubleValue(model.getPixelAlpha(s));
    sliderPixelField->setDoubleValue(model.getPixelField(s));
    textPixelField->setText(threeDecimals(model.getPixelField(s)));

    checkMasqueradePixel->setEnabled(listSelectPixelType->count() > 1);
    setChecked(checkMasqueradePixel, m != -1);
    selectQuietly(listMasqueradeType, 0);
    refreshMasqueradePixelList();

    const bool masquerades = checkMasqueradePixel->isChecked();
    setVisible({labelMasqueradeType, listMasqueradeType, colorMasqueradeType}, masquerades);
    if (masquerades) {
        // The list leaves s out; a type masquerading as itself (which a file may hold) has no
        // item, so none is selected rather than the next type's.
        selectQuietly(listMasqueradeType, m > s ? m - 1 : (m < s ? m : -1));
        refreshSelectedMasqueradePixel();
    }
}

void MainViewController::refreshMasqueradePixelList() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int s = listSelectPixelType->currentIndex();
    QStringList others;
    for (int t = 0; t < model.getNumPixelTypes(); ++t) {
        if (t != s) {
            others << indexedTitle(t, model.getPixelName(t));
        }
    }
    rebuildList(listMasqueradeType, others, listMasqueradeType->currentIndex());
}

void MainViewController::refreshSelectedMasqueradePixel() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int m = model.getPixelMasqueradeAs(listSelectPixelType->currentIndex());
    if (m >= 0) {
        colorMasqueradeType->setColor(pixelColor(model, m));
    }
}

void MainViewController::refreshSelectedPaintTool() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    colorPaintType->setColor(pixelColor(model, listPaintType->currentIndex()));
}

// ---- Rule inspector ----

void MainViewController::refreshRuleList() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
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
    for (int r = 0; r < numRules; ++r) {
        rules << indexedTitle(r, model.getRuleName(r));
    }
    rebuildList(listSelectedRule, rules, numRules == 1 ? 0 : remembered);
    buttonDelRule->setEnabled(true);
    refreshSelectedRule();
}

void MainViewController::noSelectedRule() {
    textSelectedRuleName->setText(QString());
    textSelectedRuleName->setEnabled(false);
    textSelectedRuleType->setText(QString());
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

void MainViewController::refreshSelectedRule() {
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int r = listSelectedRule->currentIndex();
    const int facNum = model.getRuleFacNum(r);
    const int type = model.getRuleType(r);

    buttonZeroParam->setEnabled(true);
    textSelectedRuleName->setEnabled(true);
    textSelectedRuleName->setText(QString::fromStdString(model.getRuleName(r)));

    if (type >= 0 && type < NumRuleTypes) {
        const bool interaction = type == RuleInteraction;
        const bool flip = type == RuleIrreversibleFlip || type == RuleReversibleFlip;
        textSelectedRuleType->setText(ruleTypeLabel(type));
        sliderSelectedRuleParam->setScale(interaction ? -10.0 : 0.0, interaction ? 10.0 : 1.0,
                                          sliderSelectedRuleParam->maximum());
        checkSelectedRuleIgnoreEnergy->setVisible(!interaction);
        setVisible({listSelectedRuleFacNum, labelSelectedRuleFacNum}, flip);
        setVisible({listSelectedRuleFacPixel, labelSelectedRuleFacPixel, colorSelectedRuleFacPixel},
                   flip && facNum >= 1);
    }

    checkSelectedRuleDisabled->setEnabled(true);
    setChecked(checkSelectedRuleDisabled, model.getRuleDisabled(r) != 0);
    checkSelectedRuleIgnoreEnergy->setEnabled(true);
    setChecked(checkSelectedRuleIgnoreEnergy, model.getRuleIgnoreEnergy(r) != 0);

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
    showEndPoint(model.getRulePixelA(r), textSelectedRulePixelA, colorSelectedRulePixelA);
    showEndPoint(model.getRulePixelB(r), textSelectedRulePixelB, colorSelectedRulePixelB);

    sliderSelectedRuleParam->setEnabled(true);
    sliderSelectedRuleParam->setDoubleValue(model.getRuleParam(r));
    textSelectedRuleParam->setText(threeDecimals(model.getRuleParam(r)));
    selectQuietly(listSelectedRuleFacNum, facNum);
    refreshSelectedFacPixel();
}

void MainViewController::refreshSelectedFacPixel() {
    if (listSelectedRule->count() == 0) {
        return;
    }
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int p = model.getRuleFacPixel(listSelectedRule->currentIndex());
    selectQuietly(listSelectedRuleFacPixel, p);
    // A file may give -1, no type: nothing is selected and the well shows no type's colour.
    colorSelectedRuleFacPixel->setColor(p >= 0 ? pixelColor(model, p) : QColor(Qt::black));
}

// ---- New-rule form ----

void MainViewController::refreshNewRulePixel(QComboBox* list, ColorSwatchButton* swatch) {
    const int k = list->currentIndex();
    if (k < 1) {
        swatch->setVisible(false);
        return;
    }
    const GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    swatch->setVisible(true);
    swatch->setColor(pixelColor(model, k - 1));
}

void MainViewController::refreshNewRulePixelA() {
    refreshNewRulePixel(listNewRulePixelA, colorNewRulePixelA);
}

void MainViewController::refreshNewRulePixelB() {
    refreshNewRulePixel(listNewRulePixelB, colorNewRulePixelB);
}

// ---- Pixel type panel: actions ----

void MainViewController::listSelectedPixelChanged() {
    refreshSelectedPixel();
}

void MainViewController::textPixelNameChanged() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int s = listSelectPixelType->currentIndex();
    // The field also finishes editing when it merely loses the focus: an unchanged name rebuilds
    // nothing (the click that took the focus may be opening one of those lists).
    if (s < 0 || nameOf(textPixelName) == model.getPixelName(s)) {
        return;
    }
    model.setPixelName(s, nameOf(textPixelName));
    refreshPixelLists();
    if (model.getNumRules() > 0) {
        refreshSelectedRule();
    }
}

void MainViewController::colorSelectedPixelColorChanged(const QColor& color) {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int s = listSelectPixelType->currentIndex();
    if (s < 0) {
        return;
    }
    const QColor rgb = color.toRgb();
    model.setPixelColor(s, rgb.redF(), rgb.greenF(), rgb.blueF());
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
}

void MainViewController::sliderSelectedPixelTransChanged() {
    myGraphicalLatticeModel->setPixelAlpha(listSelectPixelType->currentIndex(),
                                           sliderSelectedPixelTrans->doubleValue());
}

void MainViewController::sliderPixelFieldChanged() {
    const double v = sliderPixelField->doubleValue();
    textPixelField->setText(threeDecimals(v));
    myGraphicalLatticeModel->setPixelField(listSelectPixelType->currentIndex(), v);
}

void MainViewController::buttonZeroPixelFieldPushed() {
    sliderPixelField->setDoubleValue(0.0);
    textPixelField->setText(threeDecimals(0.0));
    myGraphicalLatticeModel->setPixelField(listSelectPixelType->currentIndex(), 0.0);
}

void MainViewController::checkImmobilePixelChanged() {
    myGraphicalLatticeModel->setPixelImmobile(listSelectPixelType->currentIndex(),
                                              checkImmobilePixel->isChecked() ? 1 : 0);
}

void MainViewController::checkMasqueradePixelChanged() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int s = listSelectPixelType->currentIndex();
    const bool on = checkMasqueradePixel->isChecked();
    setVisible({labelMasqueradeType, listMasqueradeType, colorMasqueradeType}, on);
    if (!on) {
        model.setPixelMasqueradeAs(s, -1);
        return;
    }
    selectQuietly(listMasqueradeType, 0);
    model.setPixelMasqueradeAs(s, s > 0 ? 0 : 1);
    refreshSelectedMasqueradePixel();
}

void MainViewController::listMasqueradeTypeChanged() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int s = listSelectPixelType->currentIndex();
    const int p = listMasqueradeType->currentIndex();
    model.setPixelMasqueradeAs(s, p < s ? p : p + 1);
    refreshSelectedMasqueradePixel();
}

void MainViewController::buttonAddNewPixelClicked() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    if (model.getNumPixelTypes() >= MaxPixelTypes) {
        return;
    }
    model.addPixelType();
    const int count = model.getNumPixelTypes();
    {
        const QSignalBlocker quiet(stepperNumPixelTypes.data());
        stepperNumPixelTypes->setValue(count);
    }
    textNumPixelTypes->setText(QString::number(count));
    refreshPixelLists();
    selectQuietly(listSelectPixelType, count - 1);
    refreshSelectedPixel();
    if (count == MaxPixelTypes) {
        buttonAddNewPixel->setEnabled(false);
    }
}

// ---- Rule inspector: actions ----

void MainViewController::listSelectedRuleChanged() {
    refreshSelectedRule();
}

void MainViewController::textRuleNameChanged() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int r = listSelectedRule->currentIndex();
    // r is -1 when the field lost its focus as the last rule went; an unchanged name rebuilds
    // nothing.
    if (r < 0 || nameOf(textSelectedRuleName) == model.getRuleName(r)) {
        return;
    }
    model.setRuleName(r, nameOf(textSelectedRuleName));
    refreshRuleList();
}

void MainViewController::checkSelectedRuleIgnoreEnergyChanged() {
    myGraphicalLatticeModel->setRuleIgnoreEnergy(
        listSelectedRule->currentIndex(), checkSelectedRuleIgnoreEnergy->isChecked() ? 1 : 0);
}

void MainViewController::checkSelectedRuleDisabledChanged() {
    myGraphicalLatticeModel->setInteractionRuleDisabled(
        listSelectedRule->currentIndex(), checkSelectedRuleDisabled->isChecked() ? 1 : 0);
}

void MainViewController::sliderSelectedRuleParamChanged() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int r = listSelectedRule->currentIndex();
    const double v = sliderSelectedRuleParam->doubleValue();
    textSelectedRuleParam->setText(threeDecimals(v));
    model.setRuleParam(r, v);
    if (model.getRuleType(r) == RuleInteraction) {
        model.setInteractionParams(r, v);
    }
}

void MainViewController::buttonZeroParamClicked() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    const int r = listSelectedRule->currentIndex();
    sliderSelectedRuleParam->setDoubleValue(0.0);
    textSelectedRuleParam->setText(threeDecimals(0.0));
    model.setRuleParam(r, 0.0);
    if (model.getRuleType(r) == RuleInteraction) {
        model.setInteractionParams(r, 0.0);
    }
}

void MainViewController::listSelectedRuleFacNumChanged() {
    const int n = listSelectedRuleFacNum->currentIndex();
    myGraphicalLatticeModel->setRuleFacNum(listSelectedRule->currentIndex(), n);
    setVisible({listSelectedRuleFacPixel, labelSelectedRuleFacPixel, colorSelectedRuleFacPixel},
               n >= 1);
}

void MainViewController::listSelectedRuleFacPixelChanged() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    model.setRuleFacPixel(listSelectedRule->currentIndex(),
                          listSelectedRuleFacPixel->currentIndex());
    refreshSelectedFacPixel();
}

// ---- New-rule form: actions ----

void MainViewController::listNewRulePixelAChanged() {
    refreshNewRulePixelA();
}

void MainViewController::listNewRulePixelBChanged() {
    refreshNewRulePixelB();
}

void MainViewController::buttonAddNewRuleClicked() {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const Lock hold(model);
    // Item 0 of an end-point list is "Any pixel type" (-1); item k is type k - 1.
    const int a = listNewRulePixelA->currentIndex() - 1;
    const int b = listNewRulePixelB->currentIndex() - 1;
    model.makeNewRule(nameOf(textNewRuleName), listNewRuleType->currentIndex(), a, b);

    textNewRuleName->setText(QStringLiteral("(Enter New Rule Name)"));
    for (QComboBox* list :
         {listNewRuleType.data(), listNewRulePixelA.data(), listNewRulePixelB.data()}) {
        selectQuietly(list, 0);
    }
    refreshNewRulePixelA();
    refreshNewRulePixelB();
    refreshRuleList();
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
    selectQuietly(listSelectedRule, 0);
    refreshRuleList();
    if (model.getNumRules() < 1) {
        buttonDelRule->setEnabled(false);
    }
    buttonAddNewRule->setEnabled(model.getNumRules() < MaxRules);
}

// ---- System files and the picture ----

void MainViewController::showStatus(const QString& message) {
    textStatusLine->setText(message);
}

void MainViewController::buttonSaveSystemClicked() {
    const QString chosen = askForPath(FileDialogKind::SaveSystem, myWindow);
    if (chosen.isEmpty()) {
        logLine("writeUsingSavePanel cancelled");
        return;
    }
    const QString path = withSuffix(chosen, systemFileSuffix());
    // The writer holds the model's lock while it reads, so a save during a run sees the system
    // between two sweeps.
    const SaveOutcome saved = saveSystemFile(*myGraphicalLatticeModel, filePath(path));
    if (!saved.saved) {
        showStatus(QStringLiteral("Not saved: %1: %2")
                       .arg(QFileInfo(path).fileName(), QString::fromStdString(saved.fault)));
        return;
    }
    showStatus(QStringLiteral("Saved %1").arg(QFileInfo(path).fileName()));
}

void MainViewController::buttonOpenSystemClicked() {
    const QString path = askForPath(FileDialogKind::OpenSystem, myWindow);
    if (path.isEmpty()) {
        logLine("readUsingOpenPanel cancelled");
        return;
    }
    openSystemPath(path);
}

bool MainViewController::openSystemPath(const QString& path) {
    GraphicalLatticeModelGL& model = *myGraphicalLatticeModel;
    const QString name = QFileInfo(path).fileName();
    // The reader ends a running loop itself and must not be called with the lock held.
    const ReadOutcome read = openSystemFile(filePath(path), model);
    if (!read.opened) {
        showStatus(
            QStringLiteral("Not opened: %1: %2").arg(name, QString::fromStdString(read.reason)));
        return false;
    }
    {
        const Lock hold(model);
        const int numTypes = model.getNumPixelTypes();
        const int iMax = model.getIMax();
        {
            const QSignalBlocker quiet(stepperNumPixelTypes.data());
            stepperNumPixelTypes->setValue(numTypes);
        }
        textNumPixelTypes->setText(QString::number(numTypes));
        // The slider holds 4..254; the text shows the lattice's own Imax.
        sliderWidthHeight->setDoubleValue(iMax);
        textWidthHeight->setText(QString::number(iMax));
        restartDensities();
        awakenControls();
    }
    model.update();
    showStatus(
        read.warning.empty()
            ? QStringLiteral("Opened %1").arg(name)
            : QStringLiteral("Opened %1 (%2)").arg(name, QString::fromStdString(read.warning)));
    return true;
}

void MainViewController::buttonSavePictureClicked() {
    const QString chosen = askForPath(FileDialogKind::SavePicture, myWindow);
    if (chosen.isEmpty()) {
        return;
    }
    const QString path = withSuffix(chosen, QStringLiteral("png"));
    const QImage picture = myGraphicalLatticeModel->grabFramebuffer();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    std::string fault;
    if (picture.isNull() || !picture.save(&buffer, "PNG")) {
        fault = "the view gave no picture";
    } else {
        fault = writeFileAtomically(filePath(path), std::string_view(png.constData(), png.size()));
    }
    if (!fault.empty()) {
        logLine("picture not saved: " + fault);
        showStatus(QStringLiteral("Picture not saved: %1: %2")
                       .arg(QFileInfo(path).fileName(), QString::fromStdString(fault)));
        return;
    }
    showStatus(QStringLiteral("Saved picture %1").arg(QFileInfo(path).fileName()));
}

// ---- Live densities ----

void MainViewController::listPlotTypeChanged() {
    refreshDensityPlot();
}

void MainViewController::restartDensities() {
    densities_.clear();
    sweepsAtLastSample_ = -1;
}

void MainViewController::sampleDensities() {
    if (!myGraphicalLatticeModel || myGraphicalLatticeModel->getState() != ModelStateRunning) {
        return;
    }
    const int64_t sweeps = myGraphicalLatticeModel->getSweepCount();
    if (sweeps == sweepsAtLastSample_) {
        return;
    }
    sweepsAtLastSample_ = sweeps;
    densities_.add(myGraphicalLatticeModel->takeSiteCensus());
    refreshDensityPlot();
}

void MainViewController::refreshDensityPlot() {
    const int red = listPlotTypeRed->currentIndex();
    const int green = listPlotTypeGreen->currentIndex();
    const int points = densities_.size();
    plotDensities->setXMax(points);
    for (int k = 0; k < points; ++k) {
        plotDensities->setXYValue(0, k, densities_.fraction(k, red));
        plotDensities->setXYValue(1, k, densities_.fraction(k, green));
    }
    plotDensities->setState(points > 0 ? 1 : 0);
    plotDensities->refreshPlot();
}

}  // namespace quorlith
