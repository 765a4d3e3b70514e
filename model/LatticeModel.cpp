#include "model/LatticeModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/ModelSweep.h"
#include "engine/SweepScratch.h"
#include "model/HistoryFade.h"
#include "model/Log.h"

namespace quorlith {

// ---- Locking ----

LatticeModel::UiLock::UiLock(const LatticeModel& model) : model_(model) {
    model_.uiWaiters_.fetch_add(1);
    model_.mutex_.lock();
    model_.uiWaiters_.fetch_sub(1);
}

LatticeModel::UiLock::~UiLock() {
    model_.mutex_.unlock();
}

void LatticeModel::lockForSweep() {
    // std::mutex is not fair: let a waiting UI caller in before taking the lock again.
    while (uiWaiters_.load() > 0) {
        std::this_thread::yield();
    }
    mutex_.lock();
}

// ---- Creation and teardown ----

LatticeModel::LatticeModel() : scratch_(std::make_unique<SweepScratch>()) {}

LatticeModel::~LatticeModel() {
    shutdownRunLoop();
}

void LatticeModel::shutdownRunLoop() {
    std::thread finished;
    {
        const std::lock_guard<std::mutex> control(loopControl_);
        {
            const std::lock_guard<std::mutex> pause(pauseMutex_);
            quit_.store(true);
        }
        pauseWake_.notify_all();
        finished = std::move(runThread_);
    }
    if (finished.joinable()) {
        finished.join();
    }
}

void LatticeModel::endRunLoopAndWait() {
    std::thread finished;
    {
        const std::lock_guard<std::mutex> control(loopControl_);
        if (varMyState.load() == ModelStateRunning) {
            varMyState.store(ModelStateReady);
        }
        {
            const std::lock_guard<std::mutex> pause(pauseMutex_);
            cutPause_.store(true);
        }
        pauseWake_.notify_all();
        finished = std::move(runThread_);
    }
    if (finished.joinable()) {
        finished.join();
    }
    // Only the UI thread starts loops, and it is here: no loop can pause before this is cleared.
    const std::lock_guard<std::mutex> pause(pauseMutex_);
    cutPause_.store(false);
}

void LatticeModel::rebuildWithoutRunLoop(const std::function<void()>& build) {
    endRunLoopAndWait();
    {
        const UiLock hold(*this);
        redrawsHeld_.store(true);
        build();
        redrawsHeld_.store(false);
    }
    requestRedraw();
}

// ---- Lattice and system creation ----

void LatticeModel::initializeLatticeModel(int numTypes, int iMax, int jMax) {
    const bool newSystem = numTypes != -1;
    if (!precondition(!newSystem || (numTypes >= 1 && numTypes <= MaxPixelTypes),
                      "number of pixel types -1 or 1..10") ||
        !precondition(iMax >= 1 && iMax <= MaxLatticeSide && jMax >= 1 && jMax <= MaxLatticeSide,
                      "lattice sides 1..256")) {
        return;
    }
    {
        const UiLock hold(*this);
        varImax = iMax;
        varJmax = jMax;
        if (newSystem) {
            varNumSiteTypes = numTypes;
            varNumRules = 0;
            for (int& count : varAccessibleRulesForSiteIDCount) {
                count = 0;
            }
        }
        fModelInit(varNumSiteTypes, varImax, varJmax, varSiteValues);
        if (newSystem) {
            for (auto& row : varInteractionConstants) {
                for (double& v : row) {
                    v = 0.0;
                }
            }
        }
        for (int t = 0; t < varNumSiteTypes; ++t) {
            if (newSystem) {
                for (int c = 0; c < 3; ++c) {
                    varSiteColor[t][c] = t == 0 ? 0.0 : fRandReal();
                }
                varSiteName[t] = "Pixel";
                varHistoryPersistenceConst[t] = 0.0;
                varSiteAlpha[t] = 1.0;
                varPixelImmobile[t] = 0;
                varSiteMasqueradeAs[t] = -1;
                varSiteField[t] = 0.0;
            }
            reinitHistory(t);
        }
        varMyState.store(ModelStateReady);
    }
    requestRedraw();
}

void LatticeModel::reinitHistory(int t) {
    if (!typeSlotOk(t, Where::current())) {
        return;
    }
    const UiLock hold(*this);
    for (int i = 0; i < varImax; ++i) {
        for (int j = 0; j < varJmax; ++j) {
            varMobileHistory[t][i][j] = varSiteValues[i][j] == t ? 1.0 : 0.0;
        }
    }
    varMobileHistoryMax[t] = 1.0;
}

SiteCensus LatticeModel::takeSiteCensus() const {
    const UiLock hold(*this);
    SiteCensus census;
    census.numTypes = varNumSiteTypes;
    census.sites = static_cast<int64_t>(varImax) * varJmax;
    for (int i = 0; i < varImax; ++i) {
        for (int j = 0; j < varJmax; ++j) {
            ++census.count[varSiteValues[i][j]];
        }
    }
    return census;
}

void LatticeModel::addPixelType() {
    const UiLock hold(*this);
    if (varNumSiteTypes >= MaxPixelTypes) {
        return;
    }
    const int t = varNumSiteTypes;
    for (double& component : varSiteColor[t]) {
        component = fRandReal();
    }
    varSiteName[t] = "New Pixel";
    varPixelImmobile[t] = 0;
    varSiteMasqueradeAs[t] = -1;
    varHistoryPersistenceConst[t] = 0.0;
    varSiteAlpha[t] = 1.0;
    varSiteField[t] = 0.0;
    reinitHistory(t);
    varNumSiteTypes += 1;
}

// ---- Lattice and pixel-type get/set ----

int LatticeModel::getIMax() const {
    const UiLock hold(*this);
    return varImax;
}

int LatticeModel::getJMax() const {
    const UiLock hold(*this);
    return varJmax;
}

int LatticeModel::getSiteValue(int i, int j) const {
    const UiLock hold(*this);
    return precondition(isSiteInUse(i, j), "a site of the lattice") ? varSiteValues[i][j] : 0;
}

void LatticeModel::setSiteValue(int i, int j, int value) {
    const UiLock hold(*this);
    if (precondition(isSiteInUse(i, j), "a site of the lattice") &&
        precondition(isTypeInUse(value), "a pixel type in use")) {
        varSiteValues[i][j] = value;
    }
}

double LatticeModel::getWidth() const {
    const UiLock hold(*this);
    return varMyWidth;
}

double LatticeModel::getHeight() const {
    const UiLock hold(*this);
    return varMyHeight;
}

int LatticeModel::getNumPixelTypes() const {
    const UiLock hold(*this);
    return varNumSiteTypes;
}

double LatticeModel::getPixelPersistence(int t) const {
    return typeField(varHistoryPersistenceConst, t);
}
void LatticeModel::setPixelPersistence(int t, double v) {
    setTypeField(varHistoryPersistenceConst, t, v);
}
int LatticeModel::getPixelImmobile(int t) const {
    return typeField(varPixelImmobile, t);
}
void LatticeModel::setPixelImmobile(int t, int v) {
    if (precondition(isFlag(v), "immobile flag 0 or 1")) {
        setTypeField(varPixelImmobile, t, v);
    }
}
int LatticeModel::getPixelMasqueradeAs(int t) const {
    return typeField(varSiteMasqueradeAs, t);
}
void LatticeModel::setPixelMasqueradeAs(int t, int v) {
    const UiLock hold(*this);
    if (precondition(isTypeOrNone(v), "masquerade-as type -1 or a pixel type in use")) {
        setTypeField(varSiteMasqueradeAs, t, v);
    }
}
double LatticeModel::getPixelField(int t) const {
    return typeField(varSiteField, t);
}
void LatticeModel::setPixelField(int t, double v) {
    setTypeField(varSiteField, t, v);
}

std::string LatticeModel::getPixelName(int t) const {
    return typeField(varSiteName, t);
}
void LatticeModel::setPixelName(int t, const std::string& name) {
    setTypeField(varSiteName, t, name);
}

double LatticeModel::colorComponent(int t, int c, const Where& where) const {
    const UiLock hold(*this);
    return typeSlotOk(t, where) ? varSiteColor[t][c] : 0.0;
}
double LatticeModel::getPixelColorR(int t) const {
    return colorComponent(t, 0);
}
double LatticeModel::getPixelColorG(int t) const {
    return colorComponent(t, 1);
}
double LatticeModel::getPixelColorB(int t) const {
    return colorComponent(t, 2);
}

void LatticeModel::setPixelColor(int t, double r, double g, double b) {
    {
        const UiLock hold(*this);
        if (!typeSlotOk(t, Where::current())) {
            return;
        }
        varSiteColor[t][0] = r;
        varSiteColor[t][1] = g;
        varSiteColor[t][2] = b;
    }
    requestRedraw();
}

double LatticeModel::getPixelAlpha(int t) const {
    return typeField(varSiteAlpha, t);
}

void LatticeModel::setPixelAlpha(int t, double alpha) {
    {
        const UiLock hold(*this);
        if (!typeSlotOk(t, Where::current())) {
            return;
        }
        varSiteAlpha[t] = alpha;
    }
    requestRedraw();
}

// ---- Rule table ----

template <class F>
void LatticeModel::forEachCoveredPair(int r, F f) const {
    const int A = varRuleEndPoints[r][0];
    const int B = varRuleEndPoints[r][1];
    const int n = varNumSiteTypes;
    if (A == -1 && B == -1) {
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) {
                f(a, b);
            }
        }
    } else if (A == -1 || B == -1) {
        const int fixed = A == -1 ? B : A;
        for (int other = 0; other < n; ++other) {
            f(fixed, other);
        }
    } else {
        f(A, B);
    }
}

void LatticeModel::appendToLists(int r, int end) {
    const auto append = [this, r](int t) {
        int& count = varAccessibleRulesForSiteIDCount[t];
        if (count < MaxAccessibleRules) {
            varAccessibleRulesForSiteID[t][count++] = r;
        }
    };
    if (end == -1) {
        for (int t = 0; t < varNumSiteTypes; ++t) {
            append(t);
        }
    } else {
        append(end);
    }
}

void LatticeModel::removeFromLists(int r, int end) {
    if (end == -1) {
        for (int t = 0; t < varNumSiteTypes; ++t) {
            delRuleFromSiteList(r, t);
        }
    } else {
        delRuleFromSiteList(r, end);
    }
}

void LatticeModel::makeNewRule(const std::string& name, int type, int A, int B) {
    const UiLock hold(*this);
    if (!precondition(varNumRules < MaxRules, "fewer than 50 rules") ||
        !precondition(type >= RuleIrreversibleFlip && type <= RuleInteraction, "rule type 0..3") ||
        !precondition(isTypeOrNone(A) && isTypeOrNone(B), "ends -1 or pixel types in use")) {
        return;
    }
    const int r = varNumRules;
    varNumRules += 1;
    varRuleName[r] = name;
    varRuleType[r] = type;
    varRuleEndPoints[r][0] = A;
    varRuleEndPoints[r][1] = B;
    varRuleParameter[r] = 0.0;
    varRuleFacNumAndType[r][0] = 0;
    varRuleFacNumAndType[r][1] = 0;
    varRuleDisabled[r] = 0;
    varRuleIgnoreEnergy[r] = 0;
    if (type == RuleIrreversibleFlip || type == RuleSwap) {
        appendToLists(r, A);
    } else if (type == RuleReversibleFlip) {
        appendToLists(r, A);
        appendToLists(r, B);
    }
}

void LatticeModel::delRuleFromSiteList(int r, int t) {
    const UiLock hold(*this);
    if (!typeSlotOk(t, Where::current())) {
        return;
    }
    int& count = varAccessibleRulesForSiteIDCount[t];
    int* list = varAccessibleRulesForSiteID[t];
    for (int p = 0; p < count; ++p) {
        if (list[p] == r) {
            for (int k = p; k + 1 < count; ++k) {
                list[k] = list[k + 1];
            }
            list[count - 1] = -1;
            count -= 1;
            return;
        }
    }
}

void LatticeModel::shiftRuleIDsInSiteLists(int r) {
    const UiLock hold(*this);
    for (int t = 0; t < varNumSiteTypes; ++t) {
        for (int k = 0; k < varAccessibleRulesForSiteIDCount[t]; ++k) {
            if (varAccessibleRulesForSiteID[t][k] > r) {
                varAccessibleRulesForSiteID[t][k] -= 1;
            }
        }
    }
}

void LatticeModel::delRule(int r) {
    const UiLock hold(*this);
    if (!ruleOk(r, Where::current())) {
        return;
    }
    const int n = varNumRules;
    const int type = varRuleType[r];
    const int A = varRuleEndPoints[r][0];
    const int B = varRuleEndPoints[r][1];
    if (type == RuleInteraction) {
        // Zero the covered pairs while slot r still holds this rule's ends.
        forEachCoveredPair(r, [this](int a, int b) { setPixelIntConstant(a, b, 0.0); });
    }
    for (int k = r; k + 1 < n; ++k) {
        varRuleName[k] = std::move(varRuleName[k + 1]);
        varRuleType[k] = varRuleType[k + 1];
        varRuleEndPoints[k][0] = varRuleEndPoints[k + 1][0];
        varRuleEndPoints[k][1] = varRuleEndPoints[k + 1][1];
        varRuleParameter[k] = varRuleParameter[k + 1];
        varRuleFacNumAndType[k][0] = varRuleFacNumAndType[k + 1][0];
        varRuleFacNumAndType[k][1] = varRuleFacNumAndType[k + 1][1];
        varRuleDisabled[k] = varRuleDisabled[k + 1];
        varRuleIgnoreEnergy[k] = varRuleIgnoreEnergy[k + 1];
    }
    const int last = n - 1;
    varRuleName[last].clear();
    varRuleType[last] = -1;
    varRuleEndPoints[last][0] = -1;
    varRuleEndPoints[last][1] = -1;
    varRuleParameter[last] = 0.0;
    varRuleFacNumAndType[last][0] = 0;
    varRuleFacNumAndType[last][1] = 0;
    varNumRules = last;
    if (type == RuleIrreversibleFlip || type == RuleSwap) {
        removeFromLists(r, A);
    } else if (type == RuleReversibleFlip) {
        removeFromLists(r, A);
        removeFromLists(r, B);
    }
    shiftRuleIDsInSiteLists(r);
}

void LatticeModel::setInteractionParams(int r, double p) {
    const UiLock hold(*this);
    if (!ruleOk(r, Where::current())) {
        return;
    }
    Matrix& target = varRuleDisabled[r] != 0 ? varInteractionConstantsBCK : varInteractionConstants;
    forEachCoveredPair(r, [this, &target, p](int a, int b) { setSymmetricEntry(target, a, b, p); });
}

void LatticeModel::setInteractionRuleDisabled(int r, int value) {
    const UiLock hold(*this);
    if (!ruleOk(r, Where::current()) || !precondition(isFlag(value), "disabled flag 0 or 1")) {
        return;
    }
    varRuleDisabled[r] = value;
    if (varRuleType[r] != RuleInteraction) {
        return;
    }
    if (value != 0) {
        // Every copy before any zeroing: with wildcards the pairs overlap.
        forEachCoveredPair(r, [this](int a, int b) {
            setPixelIntConstantBCK(a, b, varInteractionConstants[a][b]);
        });
        forEachCoveredPair(r, [this](int a, int b) { setPixelIntConstant(a, b, 0.0); });
    } else {
        forEachCoveredPair(r, [this](int a, int b) {
            setPixelIntConstant(a, b, varInteractionConstantsBCK[a][b]);
        });
    }
}

int LatticeModel::getNumRules() const {
    const UiLock hold(*this);
    return varNumRules;
}

std::string LatticeModel::getRuleName(int r) const {
    return ruleField(varRuleName, r);
}
void LatticeModel::setRuleName(int r, const std::string& name) {
    setRuleField(varRuleName, r, name);
}
int LatticeModel::getRuleType(int r) const {
    return ruleField(varRuleType, r);
}
int LatticeModel::getRulePixelA(int r) const {
    return ruleField(varRuleEndPoints, r, 0);
}
int LatticeModel::getRulePixelB(int r) const {
    return ruleField(varRuleEndPoints, r, 1);
}
double LatticeModel::getRuleParam(int r) const {
    return ruleField(varRuleParameter, r);
}
void LatticeModel::setRuleParam(int r, double p) {
    setRuleField(varRuleParameter, r, p);
}
int LatticeModel::getRuleFacNum(int r) const {
    return ruleField(varRuleFacNumAndType, r, 0);
}
void LatticeModel::setRuleFacNum(int r, int v) {
    if (precondition(v >= 0 && v <= 8, "facilitation count 0..8")) {
        setRuleField(varRuleFacNumAndType, r, v, 0);
    }
}
int LatticeModel::getRuleFacPixel(int r) const {
    return ruleField(varRuleFacNumAndType, r, 1);
}
void LatticeModel::setRuleFacPixel(int r, int v) {
    const UiLock hold(*this);
    if (precondition(isTypeOrNone(v), "facilitation pixel type -1 or a pixel type in use")) {
        setRuleField(varRuleFacNumAndType, r, v, 1);
    }
}
int LatticeModel::getRuleDisabled(int r) const {
    return ruleField(varRuleDisabled, r);
}
void LatticeModel::setRuleDisabled(int r, int v) {
    if (precondition(isFlag(v), "disabled flag 0 or 1")) {
        setRuleField(varRuleDisabled, r, v);
    }
}
int LatticeModel::getRuleIgnoreEnergy(int r) const {
    return ruleField(varRuleIgnoreEnergy, r);
}
void LatticeModel::setRuleIgnoreEnergy(int r, int v) {
    if (precondition(isFlag(v), "ignore-energy flag 0 or 1")) {
        setRuleField(varRuleIgnoreEnergy, r, v);
    }
}

double LatticeModel::matrixEntry(const Matrix& matrix, int a, int b, const Where& where) const {
    const UiLock hold(*this);
    return typeSlotOk(a, where) && typeSlotOk(b, where) ? matrix[a][b] : 0.0;
}

void LatticeModel::setSymmetricEntry(Matrix& matrix, int a, int b, double v, const Where& where) {
    const UiLock hold(*this);
    if (typeSlotOk(a, where) && typeSlotOk(b, where)) {
        matrix[a][b] = v;
        matrix[b][a] = v;
    }
}

double LatticeModel::getPixelIntConstant(int a, int b) const {
    return matrixEntry(varInteractionConstants, a, b);
}
void LatticeModel::setPixelIntConstant(int a, int b, double v) {
    setSymmetricEntry(varInteractionConstants, a, b, v);
}
double LatticeModel::getPixelIntConstantBCK(int a, int b) const {
    return matrixEntry(varInteractionConstantsBCK, a, b);
}
void LatticeModel::setPixelIntConstantBCK(int a, int b, double v) {
    setSymmetricEntry(varInteractionConstantsBCK, a, b, v);
}

int LatticeModel::getAccessibleRuleCount(int t) const {
    return typeField(varAccessibleRulesForSiteIDCount, t);
}

int LatticeModel::getAccessibleRule(int t, int k) const {
    const UiLock hold(*this);
    if (!typeSlotOk(t, Where::current()) ||
        !precondition(k >= 0 && k < varAccessibleRulesForSiteIDCount[t], "an entry of the list")) {
        return -1;
    }
    return varAccessibleRulesForSiteID[t][k];
}

// ---- History ----

double LatticeModel::getMobileHistory(int t, int i, int j) const {
    const UiLock hold(*this);
    return typeSlotOk(t, Where::current()) &&
                   precondition(isSiteInUse(i, j), "a site of the lattice")
               ? varMobileHistory[t][i][j]
               : 0.0;
}

void LatticeModel::readDrawingFields(const std::function<void(const DrawingFields&)>& read) const {
    const UiLock hold(*this);
    read(DrawingFields{varMyState.load(), varImax, varJmax, varNumSiteTypes, varSiteColor,
                       varSiteAlpha, varMobileHistory, varMobileHistoryMax, varSiteValues,
                       varHistoryPersistenceConst});
}

double LatticeModel::getMobileHistoryMax(int t) const {
    return typeField(varMobileHistoryMax, t);
}

void LatticeModel::updateHistory() {
    for (int t = 0; t < varNumSiteTypes; ++t) {
        varMobileHistoryMax[t] =
            fadeHistoryOfType(varMobileHistory[t][0], MaxLatticeSide, varSiteValues[0],
                              MaxLatticeSide, varImax, varJmax, t, varHistoryPersistenceConst[t]);
    }
}

// ---- Painting ----

void LatticeModel::setPaintbrushColor(int t) {
    const UiLock hold(*this);
    varPaintbrushColor = t;
}

void LatticeModel::setPauseWhilePaint(int value) {
    const UiLock hold(*this);
    varPauseWhilePaint = value;
}

void LatticeModel::setFullScreen(int value) {
    const UiLock hold(*this);
    varInFullScreen = value;
}

void LatticeModel::paintSite(int i, int j) {
    {
        const UiLock hold(*this);
        const int b = varPaintbrushColor;
        if (!precondition(isSiteInUse(i, j), "a site of the lattice") ||
            !precondition(isTypeInUse(b), "a paint type in use")) {
            return;
        }
        varSiteValues[i][j] = b;
        for (int t = 0; t < varNumSiteTypes; ++t) {
            varMobileHistory[t][i][j] = t == b ? varMobileHistoryMax[b] : 0.0;
        }
    }
    requestRedraw();
}

// ---- Paint strokes and keys ----

void LatticeModel::setDrawGeometry(double width, double height) {
    const UiLock hold(*this);
    varMyWidth = width;
    varMyHeight = height;
    varSiteSpacing = varImax > 0 ? width / varImax : 0.0;
}

void LatticeModel::beginPaintStroke(double x, double y) {
    {
        const UiLock hold(*this);
        if (varMyState.load() == ModelStateNone) {
            return;
        }
        // A press during a stroke (a second mouse button) keeps the state saved at its start:
        // saving ModelStatePaintPause would leave the model paused after the stroke.
        if (varPauseWhilePaint == 1 && varPainting != 1) {
            varMyStateBeforePainting = varMyState.load();
            varMyState.store(ModelStatePaintPause);
        }
        varPainting = 1;
        varIHoverLast = -1;
        varJHoverLast = -1;
    }
    continuePaintStroke(x, y);
}

namespace {

/// Lattice index of a pointer coordinate: clamped below the view's far edge, floored, then
/// negative cells to 0 and cells past the lattice wrapped into it.
int strokeIndex(double p, double viewSide, double spacing, int count) {
    if (p >= viewSide) {
        p = viewSide - 1.0;
    }
    // Tested before the conversion, so that a point far left of or below the view stays defined.
    const double cell = std::floor(p / spacing);
    if (cell < 0.0) {
        return 0;
    }
    const int k = static_cast<int>(cell);
    return k > count - 1 ? k % count : k;
}

}  // namespace

void LatticeModel::continuePaintStroke(double x, double y) {
    int i = 0;
    int j = 0;
    {
        const UiLock hold(*this);
        // Nothing drawn yet gives no geometry to map the point with.
        if (varPainting != 1 || !(varSiteSpacing > 0.0) || !std::isfinite(varSiteSpacing) ||
            std::isnan(x) || std::isnan(y)) {
            return;
        }
        i = strokeIndex(x, varMyWidth, varSiteSpacing, varImax);
        j = strokeIndex(y, varMyHeight, varSiteSpacing, varJmax);
        if (i == varIHoverLast && j == varJHoverLast) {
            return;
        }
        varIHoverLast = i;
        varJHoverLast = j;
    }
    paintSite(i, j);
}

void LatticeModel::endPaintStroke() {
    bool resume = false;
    {
        const UiLock hold(*this);
        if (varPainting != 1) {
            return;
        }
        varPainting = 0;
        if (varPauseWhilePaint == 1) {
            resume = varMyStateBeforePainting == ModelStateRunning;
            if (!resume) {
                varMyState.store(varMyStateBeforePainting);
            }
        }
    }
    if (resume) {
        runLatticeModel();  // sets ModelStateRunning itself
    }
}

int LatticeModel::getPainting() const {
    const UiLock hold(*this);
    return varPainting;
}

int LatticeModel::getFullScreen() const {
    const UiLock hold(*this);
    return varInFullScreen;
}

void LatticeModel::spaceKeyPressed() {
    if (getFullScreen() != 1) {
        return;
    }
    if (varMyState.load() != ModelStateRunning) {
        runLatticeModel();
    } else {
        stopLatticeModel();
    }
}

bool LatticeModel::escapeKeyPressed() {
    if (getFullScreen() != 1) {
        return false;
    }
    if (varMyState.load() == ModelStateRunning) {
        stopLatticeModel();
    }
    setFullScreen(0);
    return true;
}

// ---- Run loop ----

void LatticeModel::setRedrawHook(std::function<void()> hook) {
    const std::lock_guard<std::mutex> hold(hookMutex_);
    redrawHook_ = std::move(hook);
}

void LatticeModel::requestRedraw() {
    if (redrawsHeld_.load()) {
        return;
    }
    const std::lock_guard<std::mutex> hold(hookMutex_);
    if (redrawHook_) {
        redrawHook_();
    }
}

ModelArrays LatticeModel::engineArrays() {
    return ModelArrays{varSiteValues,
                       varNumSiteTypes,
                       varRuleType,
                       varRuleDisabled,
                       varRuleIgnoreEnergy,
                       varRuleEndPoints,
                       varRuleParameter,
                       varRuleFacNumAndType,
                       varAccessibleRulesForSiteID,
                       varAccessibleRulesForSiteIDCount,
                       varPixelImmobile,
                       varSiteField,
                       varSiteMasqueradeAs,
                       varInteractionConstants};
}

void LatticeModel::sweepLattice(bool stoppable) {
    fModelSweep(engineArrays(), varImax, varJmax, fRan0Source(), *scratch_,
                stoppable ? &varMyState : nullptr, ModelStateRunning);
}

void LatticeModel::sweepAndUpdateHistory(bool stoppable) {
    sweepLattice(stoppable);
    updateHistory();
    sweeps_.fetch_add(1, std::memory_order_relaxed);
}

void LatticeModel::sweepOnce() {
    const UiLock hold(*this);
    if (varImax < 1 || varJmax < 1) {
        return;
    }
    sweepAndUpdateHistory(false);
}

void LatticeModel::sweepOnceWithoutHistory() {
    const UiLock hold(*this);
    if (varImax < 1 || varJmax < 1) {
        return;
    }
    sweepLattice(false);
}

void LatticeModel::setSimulationSpeed(int s) {
    {
        const std::lock_guard<std::mutex> pause(pauseMutex_);
        varDelayAfterCycle.store(s);
    }
    pauseWake_.notify_all();
}

void LatticeModel::stopLatticeModel() {
    varMyState.store(ModelStateReady);
}

void LatticeModel::runLatticeModel() {
    {
        const UiLock hold(*this);
        if (varImax < 1 || varJmax < 1) {
            return;
        }
    }
    const std::lock_guard<std::mutex> control(loopControl_);
    if (quit_.load()) {
        return;
    }
    varMyState.store(ModelStateRunning);
    if (loopAlive_) {
        return;  // the loop still finishing sees Running at its next check and goes on
    }
    if (runThread_.joinable()) {
        runThread_.join();  // it has decided to exit and only returns
    }
    loopAlive_ = true;
    try {
        runThread_ = startLoopThread([this] { runLoop(); });
    } catch (const std::system_error& error) {
        // No loop runs: nothing may claim one does, and the next Run must try again.
        loopAlive_ = false;
        varMyState.store(ModelStateReady);
        logLine(std::string("run loop not started: ") + error.what());
    }
}

std::thread LatticeModel::startLoopThread(std::function<void()> body) {
    return std::thread(std::move(body));
}

int64_t LatticeModel::pauseBound(int s) {
    const int64_t speed = s < 1 ? 1 : s;
    return (INT64_C(10000000000) / speed) ^ 10;
}

int64_t LatticeModel::countedSpin(int64_t iterations) const {
    // The pause as it ran before it became a wait: `iterations` turns of the loop, each reading
    // the quit flag and the speed, a change of speed taking the new bound. Returns the turns made.
    int speed = varDelayAfterCycle.load(std::memory_order_relaxed);
    int64_t bound = iterations - 1;
    for (int64_t k = 0; k <= bound; ++k) {
        if (quit_.load(std::memory_order_relaxed)) {
            return k;
        }
        const int now = varDelayAfterCycle.load(std::memory_order_relaxed);
        if (now != speed) {
            speed = now;
            bound = pauseBound(speed);
        }
    }
    return bound + 1;
}

namespace {

// Nanoseconds one turn of the counted spin takes on this processor, once measured (0 before).
std::atomic<double> spinTurnNs{0.0};

}  // namespace

int64_t LatticeModel::spinToCalibrate() {
    // The first pause of the process long enough to tell is spun for real, for up to 300 ms, in
    // short timed runs; the fastest run gives the rate (a processor raises its clock only after
    // some time of work, and preemption only slows a run). Stops as the spin would: at the end
    // of the pause (its bound read afresh), at quit, or when the pause is cut short.
    constexpr int64_t kRun = int64_t{1} << 16;  // 30-200 us here, about 1 ms instrumented
    constexpr auto kBudget = std::chrono::milliseconds(300);
    const auto begin = std::chrono::steady_clock::now();
    double best = std::numeric_limits<double>::infinity();
    int64_t spun = 0;
    while (std::chrono::steady_clock::now() - begin < kBudget) {
        const int64_t left = pauseBound(varDelayAfterCycle.load()) + 1 - spun;
        if (quit_.load() || cutPause_.load() || left <= 0) {
            return -1;
        }
        const int64_t run = std::min(kRun, left);
        const auto start = std::chrono::steady_clock::now();
        const int64_t made = countedSpin(run);
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        spun += made;
        if (made == kRun) {
            best = std::min(best, took.count() / static_cast<double>(made));
        }
    }
    if (std::isfinite(best)) {
        spinTurnNs.store(best);
    }
    return spun;
}

void LatticeModel::pauseAfterSweep() {
    // Stands for a counted spin of pauseBound(s) + 1 turns, the only throttle of the simulation,
    // without occupying a core: a timed wait for as long as the turns not yet spun would take.
    // The speed is watched throughout, as the spin read it at every turn: a change moves the end
    // to where the spin with the new bound would have stopped, which may be now.
    int64_t spun = 0;
    if (spinTurnNs.load() <= 0.0) {
        spun = spinToCalibrate();
        if (spun < 0) {
            return;
        }
    }
    // A rough rate if even 300 ms of spinning gave no whole run (only under heavy load).
    const double turnNs = spinTurnNs.load() > 0.0 ? spinTurnNs.load() : 1.0;
    const auto from = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> hold(pauseMutex_);
    for (;;) {
        const int speed = varDelayAfterCycle.load();
        const int64_t left = pauseBound(speed) + 1 - spun;
        const auto end = from + std::chrono::nanoseconds(static_cast<int64_t>(
                                    static_cast<double>(std::max<int64_t>(left, 0)) * turnNs));
        if (std::chrono::steady_clock::now() >= end) {
            return;  // at full speed: no wait, no system call
        }
        const bool woken = pauseWake_.wait_until(hold, end, [&] {
            return quit_.load() || cutPause_.load() || varDelayAfterCycle.load() != speed;
        });
        if (!woken || quit_.load() || cutPause_.load()) {
            return;
        }
    }
}

void LatticeModel::runLoop() {
    const int before = activeLoops_.fetch_add(1);
    int peak = peakLoops_.load();
    while (peak < before + 1 && !peakLoops_.compare_exchange_weak(peak, before + 1)) {
    }
    for (;;) {
        {
            const std::lock_guard<std::mutex> control(loopControl_);
            if (varMyState.load() != ModelStateRunning || quit_.load()) {
                loopAlive_ = false;
                activeLoops_.fetch_sub(1);
                return;
            }
        }
        lockForSweep();
        sweepAndUpdateHistory(true);
        mutex_.unlock();
        requestRedraw();
        pauseAfterSweep();
    }
}

}  // namespace quorlith
