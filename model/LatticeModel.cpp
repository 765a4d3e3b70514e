/*
 * Holds a lattice of pixel types with their colours, properties and fading histories, lets the UI
 * edit, paint and draw it, and sweeps it on a background thread. UI calls take mutex_ through
 * UiLock and the loop takes it through lockForSweep, so an edit falls between sweeps. The run
 * state is read and stored without that lock, which lets a stop be requested during a sweep.
 * loopControl_ separately guards the starting and ending of the loop thread. Methods that change
 * what is drawn ask for a redraw after releasing their own lock.
 */
#include "model/LatticeModel.h"

#include <cmath>
#include <system_error>
#include <utility>

#include "engine/ModelSweep.h"
#include "engine/SweepScratch.h"
#include "model/HistoryFade.h"
#include "model/Log.h"

namespace quorlith {

// ---- Locking ----

LatticeModel::UiLock::UiLock(const LatticeModel& model) : model_(model) {
    // Announced before blocking and withdrawn once the lock is held, so that lockForSweep sees the
    // waiting caller and stands back.
    model_.uiWaiters_.fetch_add(1);
    model_.mutex_.lock();
    model_.uiWaiters_.fetch_sub(1);
    // The depth changes only with the mutex held. Locks nest on one thread, as when
    // initializeLatticeModel calls reinitHistory: the depth goes 0, 1, 2, 1, 0, and the holder is
    // recorded at the first step and cleared at the last.
    if (model_.uiLockDepth_++ == 0) {
        model_.uiLockHolder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
}

LatticeModel::UiLock::~UiLock() {
    // The holder is cleared before the unlock; afterwards another thread might already have stored
    // its own id, which this would wipe out.
    if (--model_.uiLockDepth_ == 0) {
        model_.uiLockHolder_.store(std::thread::id{}, std::memory_order_relaxed);
    }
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

// Ends the loop for good: once quit_ is set, runLatticeModel refuses to start another. The thread
// is moved out under loopControl_ but joined after its release, because runLoop needs that mutex
// to reach its exit and the join would otherwise never return.
void LatticeModel::shutdownRunLoop() {
    std::thread finished;
    {
        const std::lock_guard<std::mutex> control(loopControl_);
        pause_.changeAndWake([this] { quit_.store(true); });
        finished = std::move(runThread_);
    }
    if (finished.joinable()) {
        finished.join();
    }
}

// Ends the loop but leaves the model able to run again. Only Running becomes Ready; a paint pause
// or a model without a lattice keeps its state. As in shutdownRunLoop, the join comes after
// loopControl_ is released.
void LatticeModel::endRunLoopAndWait() {
    std::thread finished;
    {
        const std::lock_guard<std::mutex> control(loopControl_);
        if (varMyState.load() == ModelStateRunning) {
            varMyState.store(ModelStateReady);
        }
        pause_.setCutShort(true);
        finished = std::move(runThread_);
    }
    if (finished.joinable()) {
        finished.join();
    }
    // Only the UI thread starts loops, and it is here: no loop can pause before this is cleared.
    pause_.setCutShort(false);
}

// Redraws asked for while build runs are dropped, and a single one follows once the lock is
// released. Returns false without calling build when the precondition fails. The loop is not
// started again here.
bool LatticeModel::rebuildWithoutRunLoop(const std::function<void()>& build) {
    // Checked whether or not a loop runs now: with one, waiting for it under the lock deadlocks.
    if (!precondition(!heldByCallingThread(),
                      "the calling thread holds no UiLock (the run loop needs the lock to end)")) {
        return false;
    }
    endRunLoopAndWait();
    {
        // Held across the whole of build, whose own UiLocks nest inside it, so that no other
        // UiLock holder sees a half-built system.
        const UiLock hold(*this);
        redrawsHeld_.store(true);
        build();
        redrawsHeld_.store(false);
    }
    requestRedraw();
    return true;
}

// ---- Lattice and system creation ----

void LatticeModel::initializeLatticeModel(int numTypes, int iMax, int jMax) {
    // With -1 only the lattice is renewed: the sides and sites change, while types, colours and
    // rules stay. Any other accepted count starts a new system with no rules and default types.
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
        // The sites must be in place before reinitHistory below, which derives each history from
        // them. This call and the colours share one random source, so their order is part of what
        // a seed reproduces.
        fModelInit(varNumSiteTypes, varImax, varJmax, varSiteValues, randomSource());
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
                    // Type 0 is black and draws nothing; the others draw three numbers each, so a
                    // system of 4 types draws 9 here.
                    varSiteColor[t][c] = t == 0 ? 0.0 : randomSource().next();
                }
                varSiteName[t] = "Pixel";
                varHistoryPersistenceConst[t] = 0.0;
                varSiteAlpha[t] = 1.0;
                varPixelImmobile[t] = 0;
                varSiteMasqueradeAs[t] = -1;
                varSiteField[t] = 0.0;
            }
            // Needed for a kept system too, since the old histories describe sites that are gone.
            reinitHistory(t);
        }
        // A loop still alive finds Ready at its next check and exits, so the new lattice waits for
        // the next Run.
        varMyState.store(ModelStateReady);
    }
    requestRedraw();
}

// Restarts the history of type t from the present sites, dropping whatever fade had built up.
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
    // Stays 1.0 even when no site holds t, the same floor that fadeHistoryOfType applies.
    varMobileHistoryMax[t] = 1.0;
}

SiteCensus LatticeModel::takeSiteCensus() const {
    const UiLock hold(*this);
    SiteCensus census;
    census.numTypes = varNumSiteTypes;
    census.sites = static_cast<int64_t>(varImax) * varJmax;
    for (int i = 0; i < varImax; ++i) {
        for (int j = 0; j < varJmax; ++j) {
            // The site value is used as an index unchecked. This rests on sites holding only types
            // in use, which setSiteValue and paintSiteHeld test before they store.
            ++census.count[varSiteValues[i][j]];
        }
    }
    return census;
}

// Appends a type with default properties and a random colour. At MaxPixelTypes it returns without
// a change or a message.
void LatticeModel::addPixelType() {
    const UiLock hold(*this);
    if (varNumSiteTypes >= MaxPixelTypes) {
        return;
    }
    // The old count is the new index: with types 0, 1 and 2 in use, the new one is 3.
    const int t = varNumSiteTypes;
    for (double& component : varSiteColor[t]) {
        component = randomSource().next();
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

// A site outside the lattice gives 0, which is also a valid type, so the value alone does not show
// the failure.
int LatticeModel::getSiteValue(int i, int j) const {
    const UiLock hold(*this);
    return precondition(isSiteInUse(i, j), "a site of the lattice") ? varSiteValues[i][j] : 0;
}

// Changes the site alone: unlike paintSiteHeld it leaves the histories as they are, and it asks
// for no redraw.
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
    // The check depends on which types are in use, so one lock spans the check and the store. The
    // fixed range in setPixelImmobile needs no such lock.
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

// The component c must be 0, 1 or 2 and is not checked here; the three getters below pass
// constants.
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
        // The inner scope releases this lock before requestRedraw, so that the hook does not run
        // inside it.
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

// ---- History ----

double LatticeModel::getMobileHistory(int t, int i, int j) const {
    const UiLock hold(*this);
    return typeSlotOk(t, Where::current()) &&
                   precondition(isSiteInUse(i, j), "a site of the lattice")
               ? varMobileHistory[t][i][j]
               : 0.0;
}

// The callback runs with the lock held, which keeps the fields consistent with each other but also
// holds up the next sweep, so it should be short.
void LatticeModel::readDrawingFields(const std::function<void(const DrawingFields&)>& read) const {
    const UiLock hold(*this);
    read(DrawingFields{varMyState.load(), varImax, varJmax, varNumSiteTypes, varSiteColor,
                       varSiteAlpha, varMobileHistory, varMobileHistoryMax, varSiteValues,
                       varHistoryPersistenceConst});
}

double LatticeModel::getMobileHistoryMax(int t) const {
    return typeField(varMobileHistoryMax, t);
}

// The caller must hold the lock. Rows lie MaxLatticeSide apart whatever the lattice size: with 80
// columns in use, row 1 still starts 256 elements after row 0, so varJmax must not serve as the
// stride.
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
    // Stored as given; paintSiteHeld tests it against the types in use at each paint, as their
    // number may change in between.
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
    bool painted = false;
    {
        const UiLock hold(*this);
        painted = paintSiteHeld(i, j);
    }
    if (painted) {
        requestRedraw();
    }
}

// The caller holds the lock and asks for the redraw, so that a stroke of many cells needs one of
// each. Returns false, with nothing changed, for a site or paint type out of range.
bool LatticeModel::paintSiteHeld(int i, int j) {
    const int b = varPaintbrushColor;
    if (!precondition(isSiteInUse(i, j), "a site of the lattice") ||
        !precondition(isTypeInUse(b), "a paint type in use")) {
        return false;
    }
    varSiteValues[i][j] = b;
    for (int t = 0; t < varNumSiteTypes; ++t) {
        // The painted type takes its present maximum rather than 1.0: if its history has reached
        // 1.75 somewhere, this site gets 1.75 too. Other types drop to 0.0 here, and no stored
        // maximum changes.
        varMobileHistory[t][i][j] = t == b ? varMobileHistoryMax[b] : 0.0;
    }
    paintedSites_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// ---- Paint strokes and keys ----

void LatticeModel::setDrawGeometry(double width, double height) {
    const UiLock hold(*this);
    varMyWidth = width;
    varMyHeight = height;
    // The width alone sets the cell size for both axes: 512 over 128 columns gives 4.0. Without a
    // lattice it is 0.0, which continuePaintStroke takes as nothing to paint on.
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
        // Forgetting the last site lets a new press repaint the site where the previous stroke
        // ended, and clearing strokeHasPoint_ keeps the two strokes from being joined by a line.
        varIHoverLast = -1;
        varJHoverLast = -1;
        strokeHasPoint_ = false;
    }
    // Paints the pressed cell itself, so a click without movement still leaves a mark.
    continuePaintStroke(x, y);
}

namespace {

/// View cell of a pointer coordinate: clamped below the view's far edge, floored, and negative
/// cells taken as 0. Cells past the lattice are the rows and columns the drawing repeats.
int strokeViewCell(double p, double viewSide, double spacing) {
    // The far edge belongs to the last cell: with a side of 512 and a spacing of 4, p = 512
    // becomes 511 and gives cell 127, not 128.
    if (p >= viewSide) {
        p = viewSide - 1.0;
    }
    // Tested before the conversion, so that a point far left of or below the view stays defined.
    const double cell = std::floor(p / spacing);
    // With a spacing of 4, p = -3 floors to cell -1 and is taken as 0.
    return cell < 0.0 ? 0 : static_cast<int>(cell);
}

/// Lattice index of a view cell: a cell past the lattice wraps into it.
int latticeIndex(int cell, int count) {
    // With 128 rows, cell 149 becomes 21 and cell 127 stays. Cells from strokeViewCell are not
    // negative, so the remainder is a valid index.
    return cell > count - 1 ? cell % count : cell;
}

}  // namespace

// Paints the line from the stroke's last cell to the one under the pointer, under one lock and
// with at most one redraw.
void LatticeModel::continuePaintStroke(double x, double y) {
    bool painted = false;
    {
        const UiLock hold(*this);
        // Nothing drawn yet gives no geometry to map the point with.
        if (varPainting != 1 || !(varSiteSpacing > 0.0) || !std::isfinite(varSiteSpacing) ||
            std::isnan(x) || std::isnan(y)) {
            return;
        }
        const GridCell to{strokeViewCell(x, varMyWidth, varSiteSpacing),
                          strokeViewCell(y, varMyHeight, varSiteSpacing)};
        // The line runs in view cells and each of its cells wraps on its own, so that a segment
        // across the repeated rows paints the sites drawn along it.
        const GridCell from = strokeHasPoint_ ? strokeLastCell_ : to;
        strokeLastCell_ = to;
        strokeHasPoint_ = true;
        forEachCellOnLine(from, to, [&](int cellI, int cellJ) {
            const int i = latticeIndex(cellI, varImax);
            const int j = latticeIndex(cellJ, varJmax);
            // A segment begins on the cell where the last one ended, which is already painted. A
            // pointer resting in one cell therefore does not repaint it, even if a sweep has
            // changed the site since.
            if (i == varIHoverLast && j == varJHoverLast) {
                return;
            }
            varIHoverLast = i;
            varJHoverLast = j;
            // paintSiteHeld stands first because || would otherwise skip the painting of each cell
            // after the first success.
            painted = paintSiteHeld(i, j) || painted;
        });
    }
    if (painted) {
        requestRedraw();
    }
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
            // Running is not simply stored back: the loop may have exited on seeing the paint
            // pause, and runLatticeModel starts a new thread where needed. Other saved states are
            // restored directly.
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
    // Any state but Running, a paint pause included, makes the key start the loop.
    if (varMyState.load() != ModelStateRunning) {
        runLatticeModel();
    } else {
        stopLatticeModel();
    }
}

// Returns whether the key was used; outside full screen nothing changes.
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
    // The hook runs with this mutex held, on the loop's thread or a caller's. Once setRedrawHook
    // returns, the old hook is no longer running; a hook that itself called setRedrawHook or
    // requestRedraw would lock the mutex twice.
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

// The caller holds the lock. A stoppable sweep is given the run state to watch; single sweeps pass
// null, since they are made whatever the state.
void LatticeModel::sweepLattice(bool stoppable) {
    fModelSweep(engineArrays(), varImax, varJmax, randomSource(), *scratch_,
                stoppable ? &varMyState : nullptr, ModelStateRunning);
}

void LatticeModel::useOwnRandomSource(unsigned seed) {
    const UiLock hold(*this);
    if (precondition(!ownSource_, "a model given no random source of its own before") &&
        precondition(seed >= Ran0::kMinSeed && seed <= Ran0::kMaxSeed, "a seed 1..2147483646")) {
        ownSource_ = std::make_unique<Ran0>(seed);
    }
}

Ran0::State LatticeModel::randomSourceState() const {
    const UiLock hold(*this);
    return randomSource().state();
}

bool LatticeModel::restoreRandomSource(const Ran0::State& state) {
    const UiLock hold(*this);
    return randomSource().restore(state);
}

// The history is faded after the sweep so that it counts the sites as the sweep left them. A sweep
// cut short by a stop is faded and counted as well.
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

// Leaves the histories and the count in sweeps_ untouched.
void LatticeModel::sweepOnceWithoutHistory() {
    const UiLock hold(*this);
    if (varImax < 1 || varJmax < 1) {
        return;
    }
    sweepLattice(false);
}

void LatticeModel::setSimulationSpeed(int s) {
    pause_.changeAndWake([this, s] { varDelayAfterCycle.store(s); });
}

// Returns at once, perhaps with a sweep still in progress; endRunLoopAndWait is the one that
// waits.
void LatticeModel::stopLatticeModel() {
    varMyState.store(ModelStateReady);
}

std::optional<std::string> LatticeModel::runLatticeModel() {
    {
        const UiLock hold(*this);
        if (varImax < 1 || varJmax < 1) {
            return "no lattice";
        }
    }
    // Shared with the exit check in runLoop, so the two cannot interleave: either the loop sees
    // the Running stored below and goes on, or it has already cleared loopAlive_ and a new thread
    // is started. Otherwise a Run could count on a loop that had just decided to end.
    const std::lock_guard<std::mutex> control(loopControl_);
    if (quit_.load()) {
        return "the model is shutting down";
    }
    varMyState.store(ModelStateRunning);
    if (loopAlive_) {
        return std::nullopt;  // the loop still finishing sees Running at its next check, goes on
    }
    // Assigning to a std::thread that is still joinable terminates the program, so the old one is
    // joined first. This cannot deadlock on loopControl_, because the loop clears loopAlive_ in
    // its last use of that mutex.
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
        std::string reason = std::string("run loop not started: ") + error.what();
        logLine(reason);
        return reason;
    }
    return std::nullopt;
}

void LatticeModel::setLoopThreadStarter(std::function<std::thread(std::function<void()>)> starter) {
    const std::lock_guard<std::mutex> control(loopControl_);
    loopThreadStarter_ = std::move(starter);
}

std::thread LatticeModel::startLoopThread(std::function<void()> body) {
    // runLatticeModel holds loopControl_ during this call, so a starter must return without
    // waiting for the body, which needs that mutex before its first sweep.
    if (loopThreadStarter_) {
        return loopThreadStarter_(std::move(body));
    }
    return std::thread(std::move(body));
}

void LatticeModel::runLoop() {
    const int before = activeLoops_.fetch_add(1);
    int peak = peakLoops_.load();
    // Raises peakLoops_ to the loops now active. A failed exchange reloads peak, so the loop ends
    // once the stored value is high enough: with before = 0, a stored 0 becomes 1 and a stored 1
    // stays.
    while (peak < before + 1 && !peakLoops_.compare_exchange_weak(peak, before + 1)) {
    }
    for (;;) {
        {
            const std::lock_guard<std::mutex> control(loopControl_);
            // A paint pause ends the thread like any other state that is not Running; it is not
            // kept waiting.
            if (varMyState.load() != ModelStateRunning || quit_.load()) {
                loopAlive_ = false;
                activeLoops_.fetch_sub(1);
                return;
            }
        }
        lockForSweep();
        sweepAndUpdateHistory(true);
        // Released before the redraw and the pause; holding it through the delay would block UI
        // callers for that long.
        mutex_.unlock();
        requestRedraw();
        pause_.afterSweep();
    }
}

}  // namespace quorlith
