// The sweep's loops over the halo lattice (HaloLattice): neighbours at fixed offsets, no wrap
// arithmetic, a quarter of the int lattice's cache footprint. Preconditions, checked where
// fModelSweep chooses them: the direct-flip loop needs every reachable rule to be a flip with a
// direct table (at least 2 x 2 sites, so that no neighbour position is the site itself); the
// general halo loop needs at least 3 x 3 sites, where also each of two neighbouring sites is the
// other's neighbour exactly once, which its swaps rely on. Both draw what the plain attempt
// draws, in its order, and compute what it computes, in its order. Each loop is out of line with
// a stream of its own, so that its registers are allocated for it alone.

#include "engine/HaloSweeps.h"

#include <cstdint>

#include "engine/SweepAttempt.h"
#include "engine/SweepScratch.h"
#include "engine/UpdateAttempt.h"

namespace quorlith::detail {

namespace {

/// The miss path of a direct table read from the halo, out of line so that the hot loop keeps
/// its neighbour types in registers.
[[gnu::noinline]] uint32_t fillFromHalo(const ModelArrays& m, FlipPlan& plan, int t, int r,
                                        const uint8_t* site, int key) {
    int v[8];
    for (int n = 0; n < 8; ++n) {
        v[n] = site[HaloLattice::kNeighbourOffset[n]];
    }
    return plan.fill(m, t, r, v, key);
}

/// The threshold of a flip by rule r with a direct table (`table`, keyed by `keyShare`) at a site
/// of type t on the halo lattice, filled at its first use.
inline uint32_t haloThreshold(const ModelArrays& m, FlipPlan& plan, int t, int r,
                              const int (*keyShare)[MaxPixelTypes], uint32_t* table,
                              const uint8_t* site) {
    // Summed as a tree: the order of integer additions changes nothing, and the tree
    // shortens the chain from the neighbours' types to the threshold.
    int share[8];
    for (int n = 0; n < 8; ++n) {
        share[n] = keyShare[n][site[HaloLattice::kNeighbourOffset[n]]];
    }
    const int key = ((share[0] + share[1]) + (share[2] + share[3])) +
                    ((share[4] + share[5]) + (share[6] + share[7]));
    const uint32_t threshold = table[key];
    if (threshold == FlipPlan::kUnknown) [[unlikely]] {
        return fillFromHalo(m, plan, t, r, site, key);
    }
    return threshold;
}

/// The sum of the eight neighbours' types: on a lattice of types 0 and 1, the number of type-1
/// neighbours, the key of a FlipPlan::Step's countThreshold.
inline int neighbourSum(const uint8_t* site) {
    constexpr const int* offset = HaloLattice::kNeighbourOffset;
    return ((site[offset[0]] + site[offset[1]]) + (site[offset[2]] + site[offset[3]])) +
           ((site[offset[4]] + site[offset[5]]) + (site[offset[6]] + site[offset[7]]));
}

/// One attempt of a system whose attempts are all flips with direct tables, on the halo lattice:
/// the attempt of plannedCycle with nothing but that path. Its draws were reserved. Where every
/// type has one rule (kOneRuleEach), the list position is drawn and needs no reading; where every
/// flip has a count table (kCountKeys), the key is the neighbours' sum. Where both, the loop
/// takes toggleAttempt instead.
template <bool kOneRuleEach, bool kCountKeys>
inline void directFlipAttempt(const ModelArrays& m, int iMax, int jMax, FlipPlan& plan,
                              HaloLattice& halo, Ran0::Stream& ran) {
    const int i = ran.nextSmallInt(iMax) - 1;
    const int j = ran.nextSmallInt(jMax) - 1;
    uint8_t* site = halo.site(i, j);
    const int t = *site;
    int k = 0;
    if constexpr (kOneRuleEach) {
        ran.nextRaw();
    } else {
        const int count = m.accessibleRulesCount[t];
        if (count <= 0) {
            return;
        }
        k = ran.nextSmallInt(count) - 1;
    }
    const FlipPlan::ListEntry& entry = plan.listEntry(t, k);
    const FlipPlan::Step& flip = entry.step;
    const uint32_t x = ran.nextRaw();
    const uint32_t threshold =
        kCountKeys ? flip.countThreshold[neighbourSum(site)]
                   : haloThreshold(m, plan, t, entry.rule, flip.keyShare, flip.threshold, site);
    // A coin toss: stored without a branch, the site's own type where it is rejected.
    const int accepted = x < threshold;
    halo.set(site, i, j, t + (flip.target - t) * accepted);
}

/// The thresholds of a two-type system with one count-keyed flip per type (FlipPlan::oneRuleEach
/// and countKeysOnly), as a toggle: entry [t][count] is the threshold below which the site's type
/// changes, 0 where type t's flip keeps t (a raw draw is never below 0). The attempt then stores
/// t ^ accepted, with one load from a table of the loop's own instead of the list entry's target
/// and the pointer to its thresholds.
struct ToggleThresholds {
    uint32_t byCount[2][9];
    explicit ToggleThresholds(const FlipPlan& plan) {
        for (int t = 0; t < 2; ++t) {
            const FlipPlan::Step& flip = plan.listEntry(t, 0).step;
            for (int count = 0; count < 9; ++count) {
                byCount[t][count] = flip.target != t ? flip.countThreshold[count] : 0;
            }
        }
    }
};

/// The attempt of directFlipAttempt<true, true> by ToggleThresholds.
inline void toggleAttempt(int iMax, int jMax, const ToggleThresholds& toggle, HaloLattice& halo,
                          Ran0::Stream& ran) {
    const int i = ran.nextSmallInt(iMax) - 1;
    const int j = ran.nextSmallInt(jMax) - 1;
    ran.nextRaw();  // the list position, of a list of one
    const uint32_t x = ran.nextRaw();
    uint8_t* site = halo.site(i, j);
    const int t = *site;
    const int accepted = x < toggle.byCount[t][neighbourSum(site)];
    halo.set(site, i, j, t ^ accepted);
}

/// A sweep of a system whose attempts are all flips with direct tables (FlipPlan::directFlipsOnly),
/// on the halo lattice. Returns the number of attempts made; the caller stores the halo back.
/// Out of line, so that the loop's registers are allocated for it alone; its stream is its own.
template <bool kOneRuleEach, bool kCountKeys>
[[gnu::noinline]] long directFlipLoop(const ModelArrays& m, int iMax, int jMax, FlipPlan& plan,
                                      HaloLattice& halo, Ran0& source,
                                      const std::atomic<int>* state, int runningState) {
    Ran0::Stream ran(source);
    // The site's two indices, the list position and the flip's deviate.
    constexpr int kDraws = 4;
    if constexpr (kOneRuleEach && kCountKeys) {
        const ToggleThresholds toggle(plan);
        return attemptInReservedBatches<kDraws>(
            static_cast<long>(iMax) * jMax + 1, ran, state, runningState,
            [&] { toggleAttempt(iMax, jMax, toggle, halo, ran); });
    } else {
        return attemptInReservedBatches<kDraws>(
            static_cast<long>(iMax) * jMax + 1, ran, state, runningState,
            [&] { directFlipAttempt<kOneRuleEach, kCountKeys>(m, iMax, jMax, plan, halo, ran); });
    }
}

/// Where neighbour n (0..7) sees the site: the site is neighbour kOppositeNeighbour[n] of it.
constexpr int kOppositeNeighbour[8] = {2, 3, 0, 1, 7, 6, 5, 4};

/// x + d (d in -1..1) wrapped into 0..size-1, without a branch.
inline int wrapStep(int x, int d, int size) {
    const int y = x + d;
    return y + size * (static_cast<int>(y < 0) - static_cast<int>(y >= size));
}

/// Facts about each type as the bits of a register, bit t for type t (the lattice holds types
/// in use only, below MaxPixelTypes), so that a test of a site's type takes no load and one
/// branch: on the chain from a draw to a coin-toss branch, every load adds its latency to each
/// misprediction, and the compiler splits a conjunction of comparisons into branches.
class TypeBits {
public:
    explicit TypeBits(const ModelArrays& m) {
        for (int t = 0; t < MaxPixelTypes; ++t) {
            withRules_ |= static_cast<uint32_t>(m.accessibleRulesCount[t] > 0) << t;
            mobile_ |= static_cast<uint32_t>(m.pixelImmobile[t] == 0) << t;
        }
    }
    /// Whether type t has a non-empty rule list.
    bool withRules(int t) const { return ((withRules_ >> t) & 1U) != 0; }
    /// Bit u: an exchange of a site of type t with a partner of type u, to a partner type B
    /// (-1: any), can change the lattice (exchangeMatters), for one test of the partner's type.
    uint32_t swapPartners(int t, int B) const {
        const uint32_t partnerTypes = B == -1 ? ~0U : 1U << (B & 31);
        const uint32_t mobileSite = 0U - ((mobile_ >> t) & 1U);
        return mobile_ & partnerTypes & mobileSite & ~(1U << t);
    }

private:
    uint32_t withRules_ = 0;
    uint32_t mobile_ = 0;
};

/// The key of a swap's count table (FlipPlan::swapThresholds) for a site on a lattice of types
/// 0..2: the swapShare sum of its eight neighbours.
inline int swapKeySum(const uint8_t* site) {
    constexpr const int* offset = HaloLattice::kNeighbourOffset;
    const auto highBits = [&](int a, int b) {
        return (site[offset[a]] >> 1) + (site[offset[b]] >> 1);
    };
    const int high = (highBits(0, 1) + highBits(2, 3)) + (highBits(4, 5) + highBits(6, 7));
    return neighbourSum(site) + 6 * high;
}

/// A swap rule r chosen for site (i, j) of a lattice of at least 3 x 3 sites, on the halo: the
/// draws and the test of trySwap and exchangeCore. The energies after the exchange are found by
/// substitution instead of trial writes: on such a lattice each of the two sites is the other's
/// neighbour exactly once and its own never, so the exchange changes one neighbour of each.
/// Where the plan has a count table for the two types, the acceptance is one comparison of the
/// raw deviate with the table's threshold instead of the four energy sums and the weight.
template <bool kSwapTables, class Weights>
inline void haloSwap(const ModelArrays& m, int iMax, int jMax, int i, int j,
                     const FlipPlan::ListEntry& rule, const FlipPlan& plan, const TypeBits& types,
                     HaloLattice& halo, const Weights& weights, Ran0::Stream& ran) {
    // p > y as the raw draw against p's threshold: a coin toss, and the integer comparison
    // settles it sooner than the conversion to a deviate would.
    if (ran.nextRaw() >= rule.parameterThreshold) {
        return;
    }
    const uint32_t rawU = ran.nextRaw();
    const int n = ran.nextSmallInt(8) - 1;
    const uint8_t* site = halo.site(i, j);
    const int typeSelf = site[0];
    const int typePartner = site[HaloLattice::kNeighbourOffset[n]];
    if (((types.swapPartners(typeSelf, rule.partnerType) >> typePartner) & 1U) == 0) {
        return;
    }
    const int pi = wrapStep(i, kNeighbourDi[n + 1], iMax);
    const int pj = wrapStep(j, kNeighbourDj[n + 1], jMax);
    const uint8_t* partner = halo.site(pi, pj);
    // With the energies ignored w is 1.0, above every deviate.
    int accepted = 1;
    if (!rule.ignoreEnergy) {
        const uint32_t* byKeys = kSwapTables ? plan.swapThresholds(typeSelf, typePartner) : nullptr;
        if (byKeys != nullptr) {
            const int keySelf = swapKeySum(site) - FlipPlan::swapShare(typePartner);
            const int keyPartner = swapKeySum(partner) - FlipPlan::swapShare(typeSelf);
            accepted = rawU < byKeys[keySelf * FlipPlan::kSwapKeys + keyPartner];
        } else {
            int vSelf[8], vPartner[8];
            for (int k = 0; k < 8; ++k) {
                vSelf[k] = site[HaloLattice::kNeighbourOffset[k]];
                vPartner[k] = partner[HaloLattice::kNeighbourOffset[k]];
            }
            const double(*J)[MaxPixelTypes] = m.interactionConstants;
            const double before =
                bondEnergy(J[typeSelf], vSelf) + bondEnergy(J[typePartner], vPartner);
            vSelf[n] = typeSelf;
            vPartner[kOppositeNeighbour[n]] = typePartner;
            const double after =
                bondEnergy(J[typePartner], vSelf) + bondEnergy(J[typeSelf], vPartner);
            const double w = weights.acceptance(after - before);
            const double u = Ran0::Stream::deviateFromRaw(rawU);
            accepted = w > u;
        }
    }
    // A coin toss: stored without a branch.
    halo.set(i, j, typeSelf + (typePartner - typeSelf) * accepted);
    halo.set(pi, pj, typePartner + (typeSelf - typePartner) * accepted);
}

/// The sweep on a lattice of at least 3 x 3 sites, on the halo lattice: the attempt of
/// plannedCycle, each neighbour at a fixed offset, no neighbour position the site itself (no
/// trial substitution) and swaps by haloSwap. Returns the number of attempts made; the caller
/// stores the halo back. kStepKindBits: the plan's stepKindBitsUsed(); kSwapTables: its
/// swapTablesUsed(), so that other systems' swaps test no table. Starts on a cache line,
/// so that its speed does not move with the size of the code placed before it.
template <bool kStepKindBits, bool kSwapTables>
[[gnu::noinline, gnu::aligned(64)]] long haloLoop(const ModelArrays& arrays, int iMax, int jMax,
                                                  SweepScratch& scratch, Ran0& source,
                                                  const std::atomic<int>* state, int runningState) {
    // Local copies: the compiler then knows that the halo's byte writes leave them alone.
    const ModelArrays m = arrays;
    FlipPlan& plan = scratch.flipPlan;
    HaloLattice& halo = scratch.halo;
    const CachedWeights weights{scratch};
    // A stream of this function's own keeps the draws' state in registers.
    Ran0::Stream ran(source);
    // Neighbour positions for flipEnergyChange's trial substitution, none the site itself.
    constexpr int kNoSite = -1;
    const int noPositions[8] = {};
    const TypeBits types(m);
    const long attempts = static_cast<long>(iMax) * jMax + 1;
    return attemptInReservedBatches<kMostDrawsOfAnAttempt>(attempts, ran, state, runningState, [&] {
        const int i = ran.nextSmallInt(iMax) - 1;
        const int j = ran.nextSmallInt(jMax) - 1;
        const uint8_t* site = halo.site(i, j);
        const int t = site[0];
        if (!types.withRules(t)) {
            return;
        }
        const int count = m.accessibleRulesCount[t];
        const int k = plannedPosition(m, plan, t, count, ran);
        if (k < 0) {
            return;
        }
        // By list position: one load less between the draw and the step's branches.
        const FlipPlan::ListEntry& entry = plan.listEntry(t, k);
        const int r = entry.rule;
        const FlipPlan::Step& flip = entry.step;
        if (kStepKindBits ? plan.isSwapAt(t, k) : flip.swap) {
            haloSwap<kSwapTables>(m, iMax, jMax, i, j, entry, plan, types, halo, weights, ran);
            return;
        }
        if (!(kStepKindBits ? plan.isDirectFlipAt(t, k) : flip.threshold != nullptr)) {
            const int target = plannedTarget(flip, m.numTypes, ran);
            const double p = entry.parameter;
            const uint32_t rawX = ran.nextRaw();
            const double x = Ran0::Stream::deviateFromRaw(rawX);
            // The tests that can settle the flip before its energies, each a coin toss on a
            // system of many rules, decide one branch instead of one each: q = p w exceeds x
            // only where p does (the raw draw is below p's threshold), a flip to the site's own
            // type changes nothing, and the facilitation count (0 where FacNum is 0 or less,
            // which any count meets) must reach FacNum. Each is the sign of a
            // difference, since the compiler splits a conjunction of comparisons into branches.
            const int64_t belowP = static_cast<int64_t>(rawX) - entry.parameterThreshold;
            int facCount = 0;
            for (int n = 0; n < 8; ++n) {
                facCount += entry.facilitationWeights[site[HaloLattice::kNeighbourOffset[n]]];
            }
            const int64_t shortOfFacNum = static_cast<int64_t>(facCount) - entry.facNum;
            const int64_t sameType = -static_cast<int64_t>(target ^ t);
            if (((belowP & ~shortOfFacNum & sameType) >> 63) == 0) {
                return;
            }
            int v[8];
            for (int n = 0; n < 8; ++n) {
                v[n] = site[HaloLattice::kNeighbourOffset[n]];
            }
            const double w = entry.ignoreEnergy
                                 ? 1.0
                                 : flipWeight(weights, m, t, target, v, noPositions, kNoSite);
            const int accepted = p * w > x;
            halo.set(i, j, t + (target - t) * accepted);
            return;
        }
        const uint32_t x = ran.nextRaw();
        const uint32_t threshold =
            haloThreshold(m, plan, t, r, flip.keyShare, flip.threshold, site);
        const int accepted = x < threshold;
        halo.set(i, j, t + (flip.target - t) * accepted);
    });
}

}  // namespace

long directFlipSweep(const ModelArrays& arrays, int iMax, int jMax, FlipPlan& plan,
                     HaloLattice& halo, Ran0& source, const std::atomic<int>* state,
                     int runningState) {
    const bool counts = plan.countKeysOnly();
    const auto loop = plan.oneRuleEach()
                          ? (counts ? directFlipLoop<true, true> : directFlipLoop<true, false>)
                          : (counts ? directFlipLoop<false, true> : directFlipLoop<false, false>);
    return loop(arrays, iMax, jMax, plan, halo, source, state, runningState);
}

long haloSweep(const ModelArrays& arrays, int iMax, int jMax, SweepScratch& scratch, Ran0& source,
               const std::atomic<int>* state, int runningState) {
    const FlipPlan& plan = scratch.flipPlan;
    const bool tables = plan.swapTablesUsed();
    const auto loop = plan.stepKindBitsUsed()
                          ? (tables ? haloLoop<true, true> : haloLoop<true, false>)
                          : (tables ? haloLoop<false, true> : haloLoop<false, false>);
    return loop(arrays, iMax, jMax, scratch, source, state, runningState);
}

}  // namespace quorlith::detail
