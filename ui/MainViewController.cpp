#include "ui/MainViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "model/Log.h"
#include "ui/ColorSwatchButton.h"
#include "ui/DoubleSlider.h"
#include "ui/LatticeSize.h"
#include "ui/PanelTitles.h"
#include "view/GraphicalLatticeModelGL.h"

namespace quorlith {

namespace {

/// How often the speed label re-reads the sweep counter, in milliseconds.
constexpr int RateRefreshMs = 250;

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
    awakenControls();
}

void MainViewController::buttonRemakeModelClick() {
    int iMax = 0;
    int jMax = 0;
    if (!latticeSizeFits(iMax, jMax)) {
        return;
    }
    myGraphicalLatticeModel->initializeLatticeModel(-1, iMax, jMax);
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
    setEnabled({buttonRemakeModel, buttonAddNewRule}, true);
    if (model.getNumPixelTypes() < MaxPixelTypes) {
        buttonAddNewPixel->setEnabled(true);
    }
    buttonOpenSystem->setEnabled(false);
    setEnabled({buttonSaveSystem, listSelectPixelType, textPixelName, sliderSelectedPixelTrans,
                sliderSelectedPixelPersistence, checkImmobilePixel, colorSelectedPixelColor,
                sliderPixelField, buttonZeroPixelField, listNewRulePixelA, listNewRulePixelB,
                listPaintType, checkPauseWhilePaint, buttonRunModel, buttonFullScreen},
               true);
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
        selectQuietly(listMasqueradeType, m > s ? m - 1 : m);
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
    colorSelectedRuleFacPixel->setColor(pixelColor(model, p));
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

}  // namespace quorlith
