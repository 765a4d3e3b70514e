#pragma once
// The one model object: lattice, pixel types, rule table with the accessible-rule lists, the live
// and backup interaction matrices, the mobile history, and the run loop on its own thread.
// Implemented in LatticeModel.cpp, the rule table in RuleTable.cpp; the pause after each sweep is
// PostSweepPause's.
//
// Threads and shared state (the only rules that make sharing safe):
// - varMyState and varDelayAfterCycle are atomics, read afresh at every check of the run loop.
// - mutex_ guards every other field. The run loop holds it for one sweep and its history update
//   and releases it for the redraw request and the pause. Every public operation takes it (it is
//   recursive, so a caller may hold a UiLock across several operations for a consistent view).
//   Every random draw happens under it, which keeps the process-wide random source whole.
// - A waiting UI caller is let in between two sweeps (uiWaiters_), so it waits one sweep at most.
// - loopControl_ decides "loop exits" and "loop starts" together: at most one loop ever runs.
// - quit_ ends the loop and its pause at once; the thread is joined before the model dies.
// - The pause after a sweep (pause_, PostSweepPause.h) is a timed wait, woken by quit, by a speed
//   change and by rebuildWithoutRunLoop, each made through pause_.changeAndWake.
//
// Bad calls: an index or value outside what the operation accepts is a precondition (see
// Precondition.h): a debug build stops with a message, a release build changes nothing and reads
// 0 (or -1 for a missing list entry).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/StdCompat.h"
#include "engine/f_LMlattice.h"
#include "model/CellLine.h"
#include "model/Observables.h"
#include "model/PostSweepPause.h"
#include "model/Precondition.h"
#include "model/SiteCensus.h"

namespace quorlith {

struct SweepScratch;

constexpr int ModelStateNone = 0;
constexpr int ModelStateReady = 1;
constexpr int ModelStateRunning = 2;
constexpr int ModelStatePaintPause = 10;

/// About 5.6 MB of fixed-size arrays: allocate it on the heap.
class LatticeModel {
public:
    /// Start state: no lattice (ModelStateNone), one pixel type, no rules.
    LatticeModel();
    /// Ends and joins the run loop. A subclass whose redraw hook uses its own members must call
    /// shutdownRunLoop() in its own destructor, before those members are gone.
    virtual ~LatticeModel();
    LatticeModel(const LatticeModel&) = delete;
    LatticeModel& operator=(const LatticeModel&) = delete;

    /// Holds the model's mutex for a consistent view across several operations (UI thread). Waits
    /// for at most the current sweep.
    class UiLock {
    public:
        explicit UiLock(const LatticeModel& model);
        ~UiLock();
        UiLock(const UiLock&) = delete;
        UiLock& operator=(const UiLock&) = delete;

    private:
        const LatticeModel& model_;
    };

    // ---- Lattice and system creation (UI thread) ----

    /// numTypes 1..MaxPixelTypes starts a new system; -1 keeps the system and makes a new random
    /// lattice. Sizes 1..MaxLatticeSide. State becomes ModelStateReady. Other values: no change.
    void initializeLatticeModel(int numTypes, int iMax, int jMax);
    /// Restarts the history of type t from the current lattice (1.0 where t is, else 0.0).
    void reinitHistory(int t);
    /// Counts the sites of each pixel type under one hold of the lock, so that a census taken
    /// while the simulation runs sees the lattice between two sweeps. Any UI caller.
    SiteCensus takeSiteCensus() const;
    /// The census, the mean energy per site and the unlike-pair density (Observables.h) from one
    /// pass over the lattice under one hold of the lock. Any UI caller.
    Observables takeObservables() const;
    /// Ends the run loop, cutting its pause short, and waits until its thread has returned; then
    /// calls `build` with the model's lock held throughout, so that no sweep ever sees a system
    /// half built. Redraw requests made inside `build` are dropped and one follows at the end.
    /// The state is ModelStateReady unless `build` changes it; a later runLatticeModel starts a
    /// new loop. UI thread, holding no UiLock: the loop needs the lock to finish its sweep, so a
    /// caller holding one is a broken precondition (refused in a release build, nothing built).
    /// Returns whether `build` was called.
    [[nodiscard]] bool rebuildWithoutRunLoop(const std::function<void()>& build);
    /// Appends a pixel type with default properties and random colour; none beyond MaxPixelTypes.
    void addPixelType();

    // ---- Lattice and pixel-type get/set (UI thread). Type indices are slots 0..MaxPixelTypes-1;
    // flags are 0 or 1; a masquerade-as type is -1 or a type in use. ----

    int getIMax() const;
    int getJMax() const;
    int getSiteValue(int i, int j) const;
    /// Writes a site in use with a type in use; no redraw, no history change.
    void setSiteValue(int i, int j, int value);
    double getWidth() const;
    double getHeight() const;
    int getNumPixelTypes() const;
    std::string getPixelName(int t) const;
    void setPixelName(int t, const std::string& name);
    double getPixelColorR(int t) const;
    double getPixelColorG(int t) const;
    double getPixelColorB(int t) const;
    /// Stores red, green, blue (0..1), then requests a redraw.
    void setPixelColor(int t, double r, double g, double b);
    double getPixelPersistence(int t) const;
    void setPixelPersistence(int t, double persistence);
    double getPixelAlpha(int t) const;
    /// Stores the opacity, then requests a redraw.
    void setPixelAlpha(int t, double alpha);
    int getPixelImmobile(int t) const;
    void setPixelImmobile(int t, int immobile);
    /// Masquerade-as type, -1 for none.
    int getPixelMasqueradeAs(int t) const;
    void setPixelMasqueradeAs(int t, int type);
    double getPixelField(int t) const;
    void setPixelField(int t, double field);

    // ---- Rule table (UI thread; r must be an existing rule; flags are 0 or 1, a facilitation
    // count 0..8, a facilitation pixel type -1 or a type in use) ----

    /// Appends a rule of `type` (0..3) between ends A and B (-1: any type) and enters it into the
    /// lists. Nothing happens beyond MaxRules rules, with another type, or with an end that is not
    /// -1 or a type in use.
    void makeNewRule(const std::string& name, int type, int A, int B);
    /// Removes rule r, renumbers every later rule, and for an interaction rule zeroes its pairs in
    /// the live matrix.
    void delRule(int r);
    /// Removes the first occurrence of rule r from the list of type t.
    void delRuleFromSiteList(int r, int t);
    /// Decreases every list entry greater than r by one.
    void shiftRuleIDsInSiteLists(int r);
    /// Writes p into the pairs rule r covers: the backup matrix if the rule is disabled, else live.
    void setInteractionParams(int r, double p);
    /// Sets the disabled flag; an interaction rule moves its pairs between live and backup.
    void setInteractionRuleDisabled(int r, int value);

    int getNumRules() const;
    std::string getRuleName(int r) const;
    void setRuleName(int r, const std::string& name);
    int getRuleType(int r) const;
    int getRulePixelA(int r) const;
    int getRulePixelB(int r) const;
    double getRuleParam(int r) const;
    /// Stores the parameter only; the matrices do not change.
    void setRuleParam(int r, double p);
    int getRuleFacNum(int r) const;
    void setRuleFacNum(int r, int facNum);
    int getRuleFacPixel(int r) const;
    void setRuleFacPixel(int r, int facPixel);
    int getRuleDisabled(int r) const;
    /// Stores the flag only (the file reader sets it before the constants).
    void setRuleDisabled(int r, int value);
    int getRuleIgnoreEnergy(int r) const;
    void setRuleIgnoreEnergy(int r, int value);
    /// Live matrix entry [a][b], a and b 0..MaxPixelTypes-1.
    double getPixelIntConstant(int a, int b) const;
    /// Sets live [a][b] and [b][a].
    void setPixelIntConstant(int a, int b, double v);
    double getPixelIntConstantBCK(int a, int b) const;
    void setPixelIntConstantBCK(int a, int b, double v);
    /// Length of the accessible-rule list of type t, and its entry k.
    int getAccessibleRuleCount(int t) const;
    int getAccessibleRule(int t, int k) const;

    // ---- Run loop (UI thread) ----

    /// Sets the state to ModelStateRunning and makes sure one loop runs it on the model's thread;
    /// returns at once. A loop that is still finishing goes on as the one loop. Needs a lattice.
    /// Returns nothing when a loop runs the model, else why none does (no lattice, shutting down,
    /// or no thread to be had, which is also logged); the state is then not ModelStateRunning.
    std::optional<std::string> runLatticeModel();
    /// Sets the state to ModelStateReady; the loop ends after its sweep, history, redraw and pause.
    void stopLatticeModel();
    /// Simulation speed: the post-sweep pause spins about 1e10 / s times; s <= 0 counts as 1.
    void setSimulationSpeed(int s);
    int getState() const { return varMyState.load(); }
    /// One sweep of iMax x jMax + 1 attempts and the history update, exactly as the run loop does
    /// it, on the calling thread and without a pause (benchmarks, tests).
    void sweepOnce();
    /// The same sweep as sweepOnce, with the same draws and lattice, but leaves the history as it
    /// was: for runs that never show or save it (batch runs).
    void sweepOnceWithoutHistory();
    /// Ends the run loop at once (its pause included) and joins it; no loop starts afterwards.
    void shutdownRunLoop();
    /// Most run loops ever seen at work at the same time (a diagnostic; it must stay at most 1).
    int peakConcurrentRunLoops() const { return peakLoops_.load(); }
    /// Run loops at work now: 0 once a loop has decided to exit (a diagnostic). Any thread.
    int activeRunLoops() const { return activeLoops_.load(); }
    /// Sweeps completed since the model was made, by the run loop or sweepOnce (for rates and
    /// progress). Any thread.
    int64_t getSweepCount() const { return sweeps_.load(std::memory_order_relaxed); }
    /// Sites painted since the model was made (with getSweepCount, whether the lattice has
    /// changed since a moment). Any thread.
    int64_t getPaintedSiteCount() const { return paintedSites_.load(std::memory_order_relaxed); }

    // ---- The random source the model draws from (UI thread) ----

    /// Gives the model a random source of its own, seeded with `seed` (Ran0::kMinSeed..kMaxSeed):
    /// every later draw of the model (lattice fills, new colours, sweeps) comes from it, so that
    /// models on different threads run side by side, each depending only on its own seed. A
    /// model without one draws from the process-wide source (the window, the batch runner).
    /// Once, before the model draws anything; later calls change nothing.
    void useOwnRandomSource(unsigned seed = Ran0::kSeed);

    /// The whole state of the source that the model's sweeps, fills and new colours draw from,
    /// taken between two sweeps, for an exact continuation.
    Ran0::State randomSourceState() const;
    /// Makes that source continue from `state`; false, and nothing changed, for a state that no
    /// source can be in (Ran0::restore).
    [[nodiscard]] bool restoreRandomSource(const Ran0::State& state);

    // ---- History (UI thread) ----

    double getMobileHistory(int t, int i, int j) const;
    double getMobileHistoryMax(int t) const;

    /// The fields a picture of the lattice reads, as the model holds them.
    struct DrawingFields {
        int state;
        int iMax;
        int jMax;
        int numTypes;
        const double (&color)[MaxPixelTypes][3];
        const double (&alpha)[MaxPixelTypes];
        const double (&history)[MaxPixelTypes][MaxLatticeSide][MaxLatticeSide];
        const double (&historyMax)[MaxPixelTypes];
        /// What the history's update after a sweep reads: the lattice and each persistence.
        const int (&sites)[MaxLatticeSide][MaxLatticeSide];
        const double (&persistence)[MaxPixelTypes];
    };
    /// Calls `read` once with the drawing fields, holding the model's lock throughout, so that a
    /// picture copies one consistent state in one go. `read` must not keep the references.
    void readDrawingFields(const std::function<void(const DrawingFields&)>& read) const;

    // ---- Painting (UI thread) ----

    void setPaintbrushColor(int t);
    void setPauseWhilePaint(int value);
    void setFullScreen(int value);
    /// Paints site (i, j) with the brush type: the site shows it at full strength at once, with
    /// no trace of the types it held before. Then requests a redraw.
    void paintSite(int i, int j);

    // ---- Paint strokes and keys: the view's events, which change the state together with the
    // run loop (UI thread). Points are in view units with the origin at the bottom-left. ----

    /// Stores the geometry of a draw: the view's width and height; the cell side becomes
    /// width / iMax. Painting maps pointer positions with the geometry of the last draw.
    void setDrawGeometry(double width, double height);
    /// Mouse down. Without a lattice nothing happens. With pause-while-paint on, the state is
    /// saved and becomes ModelStatePaintPause (a running loop ends at its next check), unless a
    /// stroke is under way. Then a stroke starts and the site under (x, y) is painted.
    void beginPaintStroke(double x, double y);
    /// Drag: during a stroke, paints the site under (x, y), clamped into the view and wrapped into
    /// the lattice (the rows drawn above the lattice repeat it), unless this stroke painted it
    /// last.
    void continuePaintStroke(double x, double y);
    /// Mouse up: ends the stroke. With pause-while-paint on, the saved state comes back, and a run
    /// loop starts when it was ModelStateRunning.
    void endPaintStroke();
    /// 1 from the start of a stroke to its end.
    int getPainting() const;
    int getFullScreen() const;
    /// Space bar: in full screen, starts a stopped simulation or stops a running one; ignored
    /// outside full screen.
    void spaceKeyPressed();
    /// Escape: in full screen, stops a running simulation and clears the full-screen flag.
    /// Returns whether the view must now leave full screen (false outside full screen).
    bool escapeKeyPressed();

    /// Replaces how the run loop's thread is started (an empty function: a std::thread); a start
    /// that fails throws std::system_error, as std::thread does. For tests that make the system
    /// refuse a thread. UI thread.
    void setLoopThreadStarter(std::function<std::thread(std::function<void()>)> starter);

    /// Sets what a redraw request does (the view posts a repaint). It is called from the UI
    /// thread and from the run loop, without the model's mutex, and must not wait for the UI
    /// thread. A function rather than a virtual: the loop may call it while a subclass's
    /// destructor is still on its way to shutdownRunLoop(). Any thread.
    void setRedrawHook(std::function<void()> hook);

protected:
    /// Calls the redraw hook, if any (none while rebuildWithoutRunLoop builds).
    void requestRedraw();
    /// Starts the run loop's thread, through the starter set if any; a failure throws
    /// std::system_error, as std::thread does.
    virtual std::thread startLoopThread(std::function<void()> body);
    /// UI callers waiting for the model's lock now (a diagnostic for tests). Any thread.
    int waitingUiCallers() const { return uiWaiters_.load(); }
    /// The model's arrays as a sweep reads them.
    ModelArrays engineArrays();

    /// Post-sweep pause bound for speed s: (1e10 / s) xor 10, in 64-bit arithmetic.
    static int64_t pauseBound(int s) { return PostSweepPause::bound(s); }

    // ---- The data model. Every field but the two atomics is guarded by mutex_. ----
    double varMyWidth = 0.0;
    double varMyHeight = 0.0;
    double varSiteSpacing = 0.0;
    std::atomic<int> varMyState{ModelStateNone};
    int varPainting = 0;
    int varInFullScreen = 0;
    int varNumSiteTypes = 1;
    std::string varSiteName[MaxPixelTypes];
    double varSiteColor[MaxPixelTypes][3] = {};
    double varInteractionConstants[MaxPixelTypes][MaxPixelTypes] = {};
    double varInteractionConstantsBCK[MaxPixelTypes][MaxPixelTypes] = {};
    double varSiteField[MaxPixelTypes] = {};
    int varPixelImmobile[MaxPixelTypes] = {};
    int varSiteMasqueradeAs[MaxPixelTypes] = {};
    int varNumRules = 0;
    int varRuleDisabled[MaxRules] = {};
    int varRuleIgnoreEnergy[MaxRules] = {};
    int varRuleType[MaxRules] = {};
    std::string varRuleName[MaxRules];
    int varRuleEndPoints[MaxRules][2] = {};
    double varRuleParameter[MaxRules] = {};
    int varRuleFacNumAndType[MaxRules][2] = {};
    int varAccessibleRulesForSiteID[MaxPixelTypes][MaxAccessibleRules] = {};
    int varAccessibleRulesForSiteIDCount[MaxPixelTypes] = {};
    int varImax = 0;
    int varJmax = 0;
    int varSiteValues[MaxLatticeSide][MaxLatticeSide] = {};
    double varMobileHistory[MaxPixelTypes][MaxLatticeSide][MaxLatticeSide] = {};
    double varMobileHistoryMax[MaxPixelTypes] = {};
    double varHistoryPersistenceConst[MaxPixelTypes] = {};
    double varSiteAlpha[MaxPixelTypes] = {};
    std::atomic<int> varDelayAfterCycle{0};
    int varPauseWhilePaint = 0;
    int varPaintbrushColor = 0;
    int varIHoverLast = 0;
    int varJHoverLast = 0;
    int varMyStateBeforePainting = 0;

private:
    /// Paints site (i, j) with the brush type, holding mutex_; false for a refused site or brush.
    bool paintSiteHeld(int i, int j);
    bool isTypeInUse(int t) const { return t >= 0 && t < varNumSiteTypes; }
    bool isTypeSlot(int t) const { return t >= 0 && t < MaxPixelTypes; }
    bool isRule(int r) const { return r >= 0 && r < varNumRules; }
    bool isSiteInUse(int i, int j) const { return i >= 0 && i < varImax && j >= 0 && j < varJmax; }

    static bool isFlag(int v) { return v == 0 || v == 1; }
    bool isTypeOrNone(int t) const { return t == -1 || isTypeInUse(t); }

    // Guarded field access: a read outside the table gives 0, a write outside it does nothing.
    // `where` is the public operation that calls them, for the precondition's message.
    using Where = stdcompat::source_location;
    bool typeSlotOk(int t, const Where& where) const {
        return precondition(isTypeSlot(t), "pixel type index 0..9", where);
    }
    bool ruleOk(int r, const Where& where) const {
        return precondition(isRule(r), "an existing rule index", where);
    }
    template <class T>
    T typeField(const T (&field)[MaxPixelTypes], int t,
                const Where& where = Where::current()) const {
        const UiLock hold(*this);
        return typeSlotOk(t, where) ? field[t] : T{};
    }
    template <class T>
    void setTypeField(T (&field)[MaxPixelTypes], int t, const T& value,
                      const Where& where = Where::current()) {
        const UiLock hold(*this);
        if (typeSlotOk(t, where)) {
            field[t] = value;
        }
    }
    template <class T>
    T ruleField(const T (&field)[MaxRules], int r, const Where& where = Where::current()) const {
        const UiLock hold(*this);
        return ruleOk(r, where) ? field[r] : T{};
    }
    int ruleField(const int (&field)[MaxRules][2], int r, int k,
                  const Where& where = Where::current()) const {
        const UiLock hold(*this);
        return ruleOk(r, where) ? field[r][k] : 0;
    }
    template <class T>
    void setRuleField(T (&field)[MaxRules], int r, const T& value,
                      const Where& where = Where::current()) {
        const UiLock hold(*this);
        if (ruleOk(r, where)) {
            field[r] = value;
        }
    }
    void setRuleField(int (&field)[MaxRules][2], int r, int value, int k,
                      const Where& where = Where::current()) {
        const UiLock hold(*this);
        if (ruleOk(r, where)) {
            field[r][k] = value;
        }
    }

    /// Red (0), green (1) or blue (2) of type t.
    double colorComponent(int t, int c, const Where& where = Where::current()) const;
    using Matrix = double[MaxPixelTypes][MaxPixelTypes];
    double matrixEntry(const Matrix& matrix, int a, int b,
                       const Where& where = Where::current()) const;
    /// Sets [a][b] and [b][a]: both matrices stay symmetric.
    void setSymmetricEntry(Matrix& matrix, int a, int b, double v,
                           const Where& where = Where::current());

    /// Calls f(a, b) for every pair rule r covers, with the number of types in use now.
    template <class F>
    void forEachCoveredPair(int r, F f) const;
    /// Appends r to the list of `end`, or of every type in use when end is -1.
    void appendToLists(int r, int end);
    void removeFromLists(int r, int end);
    /// The source of every random draw of this model; the caller holds mutex_.
    Ran0& randomSource() const { return ownSource_ ? *ownSource_ : fRan0Source(); }
    /// One sweep of the lattice alone; the caller holds mutex_. Stops early when `stoppable`.
    void sweepLattice(bool stoppable);
    /// sweepLattice and the history update, counted in getSweepCount; the caller holds mutex_.
    void sweepAndUpdateHistory(bool stoppable);
    void updateHistory();
    void runLoop();
    void lockForSweep();
    /// Ends the loop (state ModelStateReady, pause cut short) and joins its thread.
    void endRunLoopAndWait();
    /// Whether the calling thread holds mutex_ through a UiLock. Any thread.
    bool heldByCallingThread() const {
        return uiLockHolder_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    // Who holds mutex_ through UiLocks, and how deeply (it is recursive). Only the holder writes
    // them, so any thread may compare the holder with its own id: it can match only if that
    // thread wrote it.
    mutable std::atomic<std::thread::id> uiLockHolder_{};
    mutable int uiLockDepth_ = 0;  // guarded by mutex_
    mutable std::recursive_mutex mutex_;
    mutable std::atomic<int> uiWaiters_{0};
    std::unique_ptr<SweepScratch> scratch_;  // the sweep's caches, kept out of this header
    std::unique_ptr<Ran0> ownSource_;        // guarded by mutex_; none: the process-wide source
    // The view cell of the stroke's last pointer position, where its next segment starts; none
    // before the stroke's first point. Guarded by mutex_.
    GridCell strokeLastCell_;
    bool strokeHasPoint_ = false;

    std::mutex loopControl_;
    bool loopAlive_ = false;  // guarded by loopControl_: a loop has started and not decided to exit
    std::thread runThread_;   // guarded by loopControl_
    std::function<std::thread(std::function<void()>)>
        loopThreadStarter_;  // guarded by loopControl_
    std::atomic<bool> quit_{false};
    PostSweepPause pause_{varDelayAfterCycle, quit_};
    std::atomic<bool> redrawsHeld_{false};  // while rebuildWithoutRunLoop builds
    std::mutex hookMutex_;
    std::function<void()> redrawHook_;  // guarded by hookMutex_
    std::atomic<int> activeLoops_{0};
    std::atomic<int64_t> sweeps_{0};
    std::atomic<int64_t> paintedSites_{0};
    std::atomic<int> peakLoops_{0};
};

}  // namespace quorlith
