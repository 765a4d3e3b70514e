#pragma once
// The sweep's rule plan, prepared while the rule table cannot change. Its preconditions: direct
// tables only where no neighbour position is the site itself (both sides at least 2) and the
// lattice holds types in use only; prepare() before every sweep, since an entry must stay equal
// to what the plain functions decide for the rules, constants, fields and masquerades of now.

#include <cstdint>

#include "engine/f_LMlattice.h"

namespace quorlith {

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
        /// Where the lattice holds types 0 and 1 only and the direct table's entries depend on
        /// the number of type-1 neighbours alone: the thresholds by that number (0..8), the sum of
        /// the neighbours' types, complete. nullptr otherwise.
        const uint32_t* countThreshold = nullptr;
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
    /// Whether, beyond directFlipsOnly, every listed flip has a countThreshold.
    bool countKeysOnly() const { return directFlipsOnly_ && countKeysOnly_; }

    const Step& step(int t, int r) const { return step_[t][r]; }
    /// List position k of type t, on lattices of at least 2 x 2 sites: its rule, that rule's
    /// step and what an attempt reads of the rule, found from the position without reading
    /// the list and the rule's arrays.
    struct ListEntry {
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
    const ListEntry& listEntry(int t, int k) const { return listEntries_[t][k]; }
    /// Whether the kind of step at each list position is also kept as bits, one word per type
    /// (isSwapAt, isDirectFlipAt), which the sweep reads by the site's type alone while the
    /// position is drawn, so that a branch on the kind does not wait for the list entry: where
    /// the lists mix kinds of step and no type has more than 64 positions.
    bool stepKindBitsUsed() const { return stepKindBitsUsed_; }
    /// Whether list position k of type t holds a swap (where stepKindBitsUsed).
    bool isSwapAt(int t, int k) const { return ((swapPositions_[t] >> k) & 1U) != 0; }
    /// Whether list position k of type t holds a flip with a direct table (where
    /// stepKindBitsUsed).
    bool isDirectFlipAt(int t, int k) const { return ((directPositions_[t] >> k) & 1U) != 0; }
    /// The T for which a raw draw below T is exactly a deviate below q (raw / 2^31 < q).
    static uint32_t acceptanceThreshold(double q);
    /// Keys of a swap's count table per site: kSwapKeys values of swapShare sums.
    static constexpr int kSwapKeys = 64;
    /// A neighbour of type u's part of a swap key, for types 0..2: the number of type-1
    /// neighbours plus 8 times the number of type-2 neighbours, from the bytes' sum and the sum
    /// of their high bits, without a table.
    static int swapShare(int u) { return u + 6 * (u >> 1); }
    /// Where the lattice holds at most three types, a swap of a site of type a with a partner of
    /// type b whose energies count and whose acceptance depends only on the types around the two
    /// sites: its thresholds T (a raw deviate below T accepts), entry keySelf * kSwapKeys +
    /// keyPartner, each key the swapShare sum of a site's neighbours other than the other site.
    /// nullptr where some two arrangements with the same keys give different thresholds (energies
    /// are summed in neighbour order, and some orders round apart) or more than three types are in
    /// use: then the swap sums its energies.
    const uint32_t* swapThresholds(int a, int b) const { return swapThresholds_[a][b]; }
    /// Whether any pair of types has swapThresholds.
    bool swapTablesUsed() const { return swapTablesUsed_; }
    /// Computes and stores the entry for site type t, rule r and neighbour types v (key `key`).
    uint32_t fill(const ModelArrays& arrays, int t, int r, const int v[8], int key) noexcept;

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
        int pixelImmobile[MaxPixelTypes];
        double ruleParameter[MaxRules];
        double siteField[MaxPixelTypes];
        double interactionConstants[MaxPixelTypes][MaxPixelTypes];
    };
    void capture(Inputs& in, const ModelArrays& m, int iMax, int jMax) const;
    void rebuild();
    /// Fills the direct tables of a two-type lattice and gives countThreshold to each whose
    /// entries depend only on the number of type-1 neighbours.
    void findCountKeys(const ModelArrays& arrays);
    /// Fills swapThresholds for the swaps of a lattice of at most three types that can use them.
    void findSwapKeys();
    /// Classes of the types in use for a flip of t to `target` by rule r; returns their number.
    int classify(int t, int target, int r, int classOf[MaxPixelTypes]) const;

    static constexpr int kMaxDirectFlips = 32;
    Inputs inputs_;
    bool allEnabled_[MaxPixelTypes] = {};
    bool directFlipsOnly_ = false;
    bool oneRuleEach_ = false;
    bool countKeysOnly_ = false;
    ListEntry listEntries_[MaxPixelTypes][MaxAccessibleRules];
    Step step_[MaxPixelTypes][MaxRules];
    int keyShares_[kMaxDirectFlips][8][MaxPixelTypes] = {};
    /// The facilitation weights of each FacPixel value that a listed rule counts (one value per
    /// rule at most), and a row of zeros.
    int facilitationWeights_[MaxRules][MaxPixelTypes] = {};
    int noFacilitationWeights_[MaxPixelTypes] = {};
    uint32_t thresholds_[kTableBudget];
    /// The count tables, one per direct table at most.
    uint32_t countThresholds_[kMaxDirectFlips][9] = {};
    /// Swap count tables: at most three types make at most six ordered pairs of site and partner.
    static constexpr int kMaxSwapTables = 6;
    uint32_t swapTables_[kMaxSwapTables][kSwapKeys * kSwapKeys] = {};
    const uint32_t* swapThresholds_[MaxPixelTypes][MaxPixelTypes] = {};
    /// What the swap tables depend on, compared bit for bit, so that a rebuild of the plan for
    /// other changes keeps them.
    struct SwapInputs {
        int numTypes;
        bool wanted[3][3];  // the pairs of types that need a table
        double constants[3][MaxPixelTypes];
    };
    SwapInputs swapInputs_ = {};
    bool swapInputsKnown_ = false;
    bool swapTablesUsed_ = false;
    bool stepKindBitsUsed_ = false;
    uint64_t swapPositions_[MaxPixelTypes] = {}, directPositions_[MaxPixelTypes] = {};
};

}  // namespace quorlith
