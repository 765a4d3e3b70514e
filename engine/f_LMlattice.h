#pragma once
// The lattice engine: plain functions over arrays that the model owns. They keep no state of
// their own beyond the caches in SweepScratch, allocate nothing and write only the lattice.
//
// Site (i, j) is entry j of block i of a 256 x 256 int array; only the top-left iMax x jMax block
// is in use, wrapped periodically in both directions, every site having eight neighbours.

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/f_ran0.h"

namespace quorlith {

constexpr int MaxPixelTypes = 10;
constexpr int MaxRules = 50;
constexpr int MaxLatticeSide = 256;
/// A reversible flip can enter a rule twice into one list, so a list holds 2 x MaxRules entries.
constexpr int MaxAccessibleRules = 2 * MaxRules;

constexpr int RuleIrreversibleFlip = 0;
constexpr int RuleReversibleFlip = 1;
constexpr int RuleSwap = 2;
constexpr int RuleInteraction = 3;

/// The model's arrays that one update attempt reads, and the lattice, the only one it writes.
struct ModelArrays {
    int (*lattice)[MaxLatticeSide];
    int numTypes;
    const int* ruleType;
    const int* ruleDisabled;
    const int* ruleIgnoreEnergy;
    const int (*ruleEndPoints)[2];
    const double* ruleParameter;
    const int (*ruleFacNumAndType)[2];
    const int (*accessibleRules)[MaxAccessibleRules];
    const int* accessibleRulesCount;
    const int* pixelImmobile;
    const double* siteField;
    const int* siteMasqueradeAs;
    const double (*interactionConstants)[MaxPixelTypes];
};

/// First index of neighbour n (1..8) of a site with first index i, not yet wrapped.
int fn_neighbi(int i, int n);
/// Second index of neighbour n (1..8) of a site with second index j, not yet wrapped.
int fn_neighbj(int j, int n);
/// x wrapped into 0..size-1; size >= 1.
int fn_pbc(int x, int size);

/// How many of the eight neighbours of (i, j) hold exactly `type`.
int fNumNeighbourSitesOfType(int i, int j, int iMax, int jMax, int type,
                             const int lattice[][MaxLatticeSide]);

/// Fills the in-use block with uniform random types 0..numTypes-1, first index outer.
void fModelInit(int numTypes, int iMax, int jMax, int lattice[][MaxLatticeSide]);

/// Half the sum of the live-matrix energies of (i, j) with its eight neighbours; with a trial
/// type other than -1, as if the site held it (written in and restored, which matters on lattices
/// where a site is its own neighbour).
double fSiteNNEnergyLM(int i, int j, int iMax, int jMax, int lattice[][MaxLatticeSide],
                       const double interaction[][MaxPixelTypes], int trialType);

/// Tries to exchange (i, j) with a random neighbour of type B (any when B is -1) under a
/// Metropolis test; immobile types never move. Draws a deviate and a neighbour number.
void fExchangeMove(int i, int j, int iMax, int jMax, int B, int lattice[][MaxLatticeSide],
                   const int immobile[], const double interaction[][MaxPixelTypes],
                   int ignoreEnergy);

/// Target type of a reversible flip of a site of type t between ends A and B (-1: any type).
int fFigureOutFinalSiteType(int t, int A, int B, int numTypes);

/// One update attempt of site (i, j): picks an enabled rule from its type's list and applies it.
void fModelCycle(int i, int j, int iMax, int jMax, int lattice[][MaxLatticeSide], int numTypes,
                 const int ruleType[], const int ruleDisabled[], const int ruleIgnoreEnergy[],
                 const int ruleEndPoints[][2], const double ruleParameter[],
                 const int ruleFacNumAndType[][2], const int accessibleRules[][MaxAccessibleRules],
                 const int accessibleRulesCount[], const int immobile[], const double field[],
                 const int masqueradeAs[], const double interaction[][MaxPixelTypes]);

/// Remembers min(1, exp(-dE)) (1 where it is not a number) per bit pattern of dE. exp is a pure
/// function, so a hit returns exactly what a call would; a system has few distinct energy changes.
class AcceptanceCache {
public:
    AcceptanceCache();
    double weight(double dE) {
        const auto bits = std::bit_cast<uint64_t>(dE);
        const auto slot = static_cast<unsigned>((bits * 0x9E3779B97F4A7C15ULL) >> (64 - kLog2Size));
        if (key_[slot] != bits) {
            key_[slot] = bits;
            weight_[slot] = computeWeight(dE);
        }
        return weight_[slot];
    }
    static double computeWeight(double dE);

private:
    static constexpr int kLog2Size = 10;
    uint64_t key_[1 << kLog2Size];
    double weight_[1 << kLog2Size];
};

/// What the sweep prepares about the rules while the rule table cannot change: per site type,
/// whether one draw picks its rule (every list position enabled); per site type and rule, whether
/// it swaps or flips and a flip's target unless it is random; and for flips to a fixed target on
/// lattices of at least 2 x 2 sites, the acceptance as a direct table over the neighbourhood.
///
/// A direct table assumes that no neighbour position is the site itself (both sides at least 2)
/// and that the lattice holds types in use only (the model keeps to it). Neighbour types that
/// the flip cannot tell apart (the same constants with the site's type and with the target,
/// and the same facilitation weight) share a class; the key numbers the eight classes in
/// neighbour order, since the energy sums in that order. An entry is the integer acceptance
/// threshold T = ceil(p w 2^31), 0 where the facilitation requirement fails: a raw draw below T is
/// exactly a deviate below q = p w. Entries are filled at their first use.
class FlipPlan {
public:
    /// Threshold entries in all direct tables together (128 KiB).
    static constexpr int kTableBudget = 1 << 15;
    /// An entry not yet computed; real thresholds are at most 2^31.
    static constexpr uint32_t kUnknown = 0xFFFFFFFFU;

    /// What rule r does to a site of one type.
    struct Step {
        bool swap = false;  ///< a swap; otherwise a flip
        int target = -1;    ///< a flip's target, -1 where it is a random type
        /// A flip's thresholds per key; nullptr: the flip takes the general path.
        uint32_t* threshold = nullptr;
        const int (*keyShare)[MaxPixelTypes] = nullptr;  ///< [neighbour][type]: its part of the key
    };

    FlipPlan();
    /// Rebuilds the plan when anything it depends on differs from the last call.
    void prepare(const ModelArrays& arrays, int iMax, int jMax);
    /// Whether one draw picks type t's rule: a non-empty list of enabled rules only.
    bool allEnabled(int t) const { return allEnabled_[t]; }
    /// Whether every rule that an attempt can reach is a flip with a direct table, each type's
    /// list holding enabled rules only (or nothing): then no attempt takes the general path.
    bool directFlipsOnly() const { return directFlipsOnly_; }
    /// Whether, beyond directFlipsOnly, every type in use has exactly one list position.
    bool oneRuleEach() const { return directFlipsOnly_ && oneRuleEach_; }

    const Step& step(int t, int r) const { return step_[t][r]; }
    /// List position k of type t, on lattices of at least 2 x 2 sites: its rule, that rule's
    /// step and what an attempt reads of the rule, found from the position without reading
    /// the list and the rule's arrays.
    struct Listed {
        Step step;
        int rule = 0;
        double parameter = 0.0;
        uint32_t parameterThreshold = 0;  ///< acceptanceThreshold(parameter)
        int facNum = 0;
        /// Per neighbour type, its part of the facilitation count (zeros where FacNum <= 0).
        const int* facilitationWeights = nullptr;
        int partnerType = 0;  ///< a swap's partner type B
        bool ignoreEnergy = false;
    };
    const Listed& listed(int t, int k) const { return listed_[t][k]; }
    /// Whether the kind of step at each list position is a bit of a word per type (swapAt,
    /// directAt), read by the site's type alone while the position is drawn, so that a branch
    /// on the kind does not wait for the list entry: where the lists mix kinds of step and no
    /// type has more than 64 positions.
    bool kindsInWords() const { return kindsInWords_; }
    bool swapAt(int t, int k) const { return ((swapPositions_[t] >> k) & 1U) != 0; }
    /// Whether list position k of type t holds a flip with a direct table.
    bool directAt(int t, int k) const { return ((directPositions_[t] >> k) & 1U) != 0; }
    /// The T for which a raw draw below T is exactly a deviate below q (raw / 2^31 < q).
    static uint32_t acceptanceThreshold(double q);
    /// Computes and stores the entry for site type t, rule r and neighbour types v (key `key`).
    uint32_t fill(const ModelArrays& arrays, int t, int r, const int v[8], int key);

private:
    /// Everything a plan depends on, compared bit for bit.
    struct Inputs {
        int numTypes;
        int noSelfNeighbours;  // 1 when no neighbour position is the site itself
        int ruleType[MaxRules], ruleDisabled[MaxRules], ruleIgnoreEnergy[MaxRules];
        int ruleEndPoints[MaxRules][2], ruleFacNumAndType[MaxRules][2];
        int accessibleRules[MaxPixelTypes][MaxAccessibleRules];
        int accessibleRulesCount[MaxPixelTypes];
        int siteMasqueradeAs[MaxPixelTypes];
        double ruleParameter[MaxRules];
        double siteField[MaxPixelTypes];
        double interactionConstants[MaxPixelTypes][MaxPixelTypes];
    };
    void capture(Inputs& in, const ModelArrays& m, int iMax, int jMax) const;
    void rebuild();
    /// Classes of the types in use for a flip of t to `target` by rule r; returns their number.
    int classify(int t, int target, int r, int classOf[MaxPixelTypes]) const;

    static constexpr int kMaxDirectFlips = 32;
    Inputs inputs_;
    bool allEnabled_[MaxPixelTypes] = {};
    bool directFlipsOnly_ = false;
    bool oneRuleEach_ = false;
    Listed listed_[MaxPixelTypes][MaxAccessibleRules];
    Step step_[MaxPixelTypes][MaxRules];
    int keyShares_[kMaxDirectFlips][8][MaxPixelTypes] = {};
    /// The facilitation weights of each FacPixel value that a listed rule counts (one value per
    /// rule at most), and a row of zeros.
    int facilitationWeights_[MaxRules][MaxPixelTypes] = {};
    int noFacilitationWeights_[MaxPixelTypes] = {};
    uint32_t thresholds_[kTableBudget];
    bool kindsInWords_ = false;
    uint64_t swapPositions_[MaxPixelTypes] = {}, directPositions_[MaxPixelTypes] = {};
};

/// to[j] = from[j] for j < n, from ints 0..255 to bytes: sixteen at a time where SSE2 is there,
/// since a sweep on the halo converts the whole lattice twice, and a batch run's trail recorder
/// copies it after every sweep.
void narrowRow(const int* from, uint8_t* to, int n);

/// The lattice as bytes inside a one-site halo that repeats the sites across each periodic edge,
/// so that a site's eight neighbours sit at fixed offsets from it, in three rows of a table a
/// quarter the size of the int lattice, without wrap arithmetic. A sweep that
/// uses it loads it from the lattice, keeps every copy of a site in step as it writes, and stores
/// the sites back when it ends.
class HaloLattice {
public:
    static constexpr int kStride = MaxLatticeSide + 2;

    /// Offsets of neighbours 1..8 (entries 0..7) from a site.
    static constexpr int kNeighbourOffset[8] = {
        kStride, 1, -kStride, -1, kStride + 1, -kStride + 1, kStride - 1, -kStride - 1};

    /// Takes the in-use iMax x jMax block (types 0..255) and makes its halo.
    void load(const int lattice[][MaxLatticeSide], int iMax, int jMax);
    /// Writes the sites back into the lattice.
    void store(int lattice[][MaxLatticeSide]) const;

    uint8_t* site(int i, int j) { return cells_ + (i + 1) * kStride + (j + 1); }
    const uint8_t* site(int i, int j) const { return cells_ + (i + 1) * kStride + (j + 1); }

    /// Site (i, j), at `at` = site(i, j), and its copies in the halo take `type`.
    void set(uint8_t* at, int i, int j, int type) {
        *at = static_cast<uint8_t>(type);
        if (edgeRow_[i] | edgeColumn_[j]) [[unlikely]] {
            setCopies(i, j, type);
        }
    }
    void set(int i, int j, int type) { set(site(i, j), i, j, type); }

private:
    /// The halo rows (columns) that repeat row i (column j), the row itself first.
    struct Copies {
        int count = 0;
        int at[3] = {};
    };
    void setCopies(int i, int j, int type);

    int iMax_ = 0, jMax_ = 0;
    bool edgeRow_[MaxLatticeSide] = {}, edgeColumn_[MaxLatticeSide] = {};
    Copies rowCopies_[MaxLatticeSide], columnCopies_[MaxLatticeSide];
    uint8_t cells_[kStride * kStride] = {};
};

/// Per-lattice-size wrap tables and the caches that a sweep reuses. Owned by the model. Everything
/// here that depends on the lattice's shape is rebuilt or emptied whenever the shape changes.
struct SweepScratch {
    int iPlus[MaxLatticeSide], iMinus[MaxLatticeSide];
    int jPlus[MaxLatticeSide], jMinus[MaxLatticeSide];
    int preparedIMax = 0, preparedJMax = 0;
    AcceptanceCache cache;
    FlipPlan flipPlan;
    HaloLattice halo;
    /// [FacPixel + 1][type]; ints, so that each neighbour's weight is added straight from memory.
    int facilitationWeight[MaxPixelTypes + 1][MaxPixelTypes] = {};
};

/// One sweep: iMax x jMax + 1 attempts at sites drawn from `ran` (first index, then second), each
/// as fModelCycle does, bit for bit. Stops early, between attempts and within a few dozen of them,
/// once `state` is given and no longer holds `runningState`. Returns the number of attempts made.
long fModelSweep(const ModelArrays& arrays, int iMax, int jMax, Ran0& ran, SweepScratch& scratch,
                 const std::atomic<int>* state, int runningState);

}  // namespace quorlith
