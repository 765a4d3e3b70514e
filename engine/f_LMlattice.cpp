// The update attempt, written once as an inline core that both the plain engine functions and the
// sweep instantiate.
//
// Method notes. The sweep must give the lattice bit for bit what the plain functions give: the same
// random draws in the same order and the same floating-point operations in the same order. It
// differs only in work that cannot change a result:
// - neighbour positions come from wrap tables built once per lattice size instead of from a
//   division per neighbour;
// - a rule plan, rebuilt whenever the rules, constants, fields, masquerades or the shape class
//   change (FlipPlan): a list of enabled rules only is chosen from with its one draw, without the
//   disabled-rule loop; a rule's kind and a flip's fixed target per site type come from the plan
//   instead of a branch per end point; a flip to a fixed target on a lattice of at least 2 x 2
//   sites is decided by one integer comparison of the raw draw with a threshold looked up by
//   neighbourhood class;
// - otherwise a flip's energies are summed at its attempt and the exponential is cached per energy
//   change (AcceptanceCache); a memo of whole flip weights keyed by the neighbourhood measured
//   slower (without it, ns per attempt without the history: many rules 30.5 -> 29.3, a three-type
//   system of random-target flips 28.0 -> 25.9): its key costs about what the sums cost, and on
//   the many-rule system a third of its lookups missed;
// - facilitation counts add per-type weights from a table built once per sweep;
// - every draw takes one step of the shuffle, in the sweep through a stream (Ran0::Stream) that
//   holds the shuffle's place, so that the chain of dependent loads from draw to draw overlaps
//   the attempts' work;
// - outcomes that are coin tosses no branch predictor can learn are stored without a branch (a
//   flip's and an exchange's acceptance), and so is whether a flip's target is drawn;
// - a flip's energies and facilitation count are skipped once its draws are made and the outcome
//   is already certain: q = p * w with w in [0, 1] can exceed x only when p does, a flip to the
//   site's own type changes nothing, and a count can never be below a FacNum of 0 or less;
// - an exchange of two sites of the same type is skipped after its draws, since it changes
//   nothing whatever its energies;
// - on lattices of at least 3 x 3 sites, a system that is not all direct-table flips sweeps the
//   byte lattice with a halo (haloSweep): neighbours at fixed offsets, no trial substitution (no
//   neighbour position is the site itself), and a swap's energies after the exchange by putting
//   the two types at the one position each where the other site appears; the loop is out of
//   line with a stream of its own, apart from the other loops' registers;
// - there, the costly part of an attempt is the misprediction of coin-toss branches, and its
//   price grows with the loads between the draw and the branch: the rule and what the attempt
//   reads of it come by list position (FlipPlan::listed), whether a type has rules and whether
//   an exchange matters are bits of a register, and a flip's early tests (p against x as the
//   raw draw against p's threshold, the target, the facilitation count, counted whatever FacNum
//   is) and an exchange's are one branch each, written as signs of differences or one bit test
//   because the compiler splits a conjunction of comparisons into branches (it also turned
//   Stream::nextRawIf's conditional expressions into a branch, now masks).
// Measured on the 254 x 254 samples, one core, ns per attempt with the history fade (without),
// before and after the halo sweep and what follows it: lattice gas 20.8 -> 16.7 (19.5 -> 15.7),
// many rules 45.3 -> 35.1 (41.8 -> 31.2).
// Then, measured the same way without the history in alternating runs (medians; callgrind's
// instructions an attempt): many rules 31.5 -> 28.2 ns (232 -> 198), Ising-like 11.7 -> 11.4
// (127 -> 116), facilitated 12.9 -> 12.6 (139 -> 128), lattice gas 15.2 -> 15.5, within the
// noise (137 -> 127). From: the shuffle's next entry by one multiply (97 * 2^24, its 2^24
// shifted out; 10 instructions fewer on many rules, 0.45 ns); a flip's facilitation weights as
// ints behind a pointer in the list entry, the FacPixel range resolved by the plan (18 fewer:
// the adds take the weights from memory, the range test is gone, fewer registers spilled);
// nextRawIf writing a draw not taken to the unused slot 0; a swap's p tested on its raw draw
// (the coin toss settled without the conversion); the stretch counted down; and, where the
// lists mix kinds of step, the kind as bits of a word per type (FlipPlan::kindsInWords), so
// that the mispredicted branches on it do not wait for the list entry (many rules about 1 ns).
// Rejected, measured: slots of 8 bytes linked by index (fewer instructions, but the scaled
// index lengthens the draw-to-draw chain: many rules 3 ns slower); every kind of step through
// the same draws and a single test whether to go on (a third fewer mispredictions in
// callgrind, 13 more instructions: no gain); halo rows 512 bytes apart, a shift instead of a
// multiply in the site's address (no gain); whether a flip's target is drawn as a word bit
// too (no gain); the kind words with lists of swaps only (lattice gas 1.4 to 2.7 ns slower).
// The acceptance cache has 1024 entries: with 128, 22% of the lookups missed on the lattice gas
// and 16% on the many-rule system, with 1024 1.2% and 1.8% (0.5 and 0.3 ns per attempt).
// The trial write of the plain energy function is replaced by substituting the trial type at the
// neighbour positions that are the site itself, which is what the write achieves on 1-wide
// lattices. Rejected alternatives, measured: shuffling in bursts of 256 between attempts (the
// chain then runs alone: about 10% slower on every sample system); shuffling each attempt's draws
// into a queue a few attempts ahead of their use (slower than bursts); making the generator's
// values in blocks of their own (a burst that nothing overlaps: about 10% slower than making each
// at its draw); computing every flip without early exits (more energy sums); packing the
// neighbours before the count (no gain); prefetching the neighbourhood of the site that the next
// attempt probably updates (no gain on the Ising-like system, a loss on the lattice gas, where the
// guess of the draws in between is often wrong). In the halo sweep: drawing a swap's deviate and
// neighbour with nextRawIf so that its two tests make one branch (the masked select lengthens
// the chain from draw to draw: lattice gas +3 ns, many rules +1.5); computing a flip's count and
// the branch on its energies with ignore-energy folded in (the compiler split it again: +1.8 on
// many rules); a table of swap partners per list position instead of the register test (+1 on
// many rules); an acceptance cache of 512 entries (a little less gain than 1024); fading the
// histories row by row across types (no gain; the types' rows lie 512 KiB apart, in the same
// first-level cache sets, and multiplying all rows, then adding 1.0 at each site's own type, was
// 1.3 to 2.2 times slower); fading the histories in blocks of 4 to 64 rows, every type's rows
// of a block in turn, so that the block's lattice rows are read once (no gain, timed apart from
// the sweep); fading 40 values after every fourth attempt, to overlap the fade's memory traffic
// with the attempts (the many-rule system 29.7 -> 34.9 ns an attempt, where the fade after the
// sweep adds 3.3); halving the constants once per sweep instead of in every energy sum (no gain);
// a flip's weight computed whether its energies count or not, 1.0 put in by a mask (no gain).
// Systems whose every reachable rule is a flip with a direct table (FlipPlan::directFlipsOnly: the
// Ising-like and facilitated kinds) sweep in a loop of their own over a byte copy of the lattice
// inside a halo (HaloLattice), loaded before the sweep and stored back after it: neighbours at
// fixed offsets, no wrap tables, a quarter of the int lattice's cache footprint; the list entry
// is found from the site's type and the drawn position, and where every type has one rule the
// position is drawn without being read. The stream keeps the shuffle's place and the
// generator's position in registers and makes the generator's values into a straight buffer,
// reserved for a stretch of attempts at a time, in every loop (attemptInStretches: the state is
// looked at between stretches; on the lattice gas 16.3 -> 15.9 ns with the history); the next
// entry's address is one shift and a mask (4 instructions an attempt fewer; in alternating runs
// no system slower, the Ising-like 1-3% faster). Measured
// on the Ising-like system at 254 x 254, one core, without the history: 19.5 ns an attempt
// before, 17.8 with the stream, 12.6 with the loop and halo, 10.9 with one rule each. Rejected,
// measured: drawing the next attempt's site early and prefetching its rows (slower: the lattice
// size hardly matters, 64 x 64 runs at 98% of the time of 254 x 254, so the loop is bound by
// its instructions, not by the cache); key shares held in the list entry instead of behind a
// pointer (the compiler's address arithmetic then cost 14 more instructions an attempt).
// A copy of the literal algorithm in the tests checks all of this over long runs.

#include "engine/f_LMlattice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorlith {

namespace {

constexpr int kNeighbourDi[9] = {0, 1, 0, -1, 0, 1, -1, 1, -1};
constexpr int kNeighbourDj[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};

int linearIndex(int i, int j) {
    return i * MaxLatticeSide + j;
}

/// Neighbour positions from the plain wrap, for the stand-alone engine functions.
struct WrapNeighbours {
    int iMax, jMax;
    void operator()(int i, int j, int idx[8]) const {
        for (int n = 1; n <= 8; ++n) {
            idx[n - 1] =
                linearIndex(fn_pbc(fn_neighbi(i, n), iMax), fn_pbc(fn_neighbj(j, n), jMax));
        }
    }
};

/// Neighbour positions from the sweep's wrap tables, in the numbering 1..8.
struct TableNeighbours {
    const SweepScratch& s;
    void operator()(int i, int j, int idx[8]) const {
        const int ip = s.iPlus[i] * MaxLatticeSide, im = s.iMinus[i] * MaxLatticeSide;
        const int i0 = i * MaxLatticeSide, jp = s.jPlus[j], jm = s.jMinus[j];
        idx[0] = ip + j;
        idx[1] = i0 + jp;
        idx[2] = im + j;
        idx[3] = i0 + jm;
        idx[4] = ip + jp;
        idx[5] = im + jp;
        idx[6] = ip + jm;
        idx[7] = im + jm;
    }
};

/// Half-bond energy of a site whose neighbours hold v[0..7], summed in neighbour order.
inline double bondEnergy(const double* row, const int v[8]) {
    double sum = 0.0;
    for (int n = 0; n < 8; ++n) {
        sum = sum + row[v[n]] / 2.0;
    }
    return sum;
}

inline double siteEnergyFromLattice(const int* lat, const int idx[8], int siteType,
                                    const double (*J)[MaxPixelTypes]) {
    int v[8];
    for (int n = 0; n < 8; ++n) {
        v[n] = lat[idx[n]];
    }
    return bondEnergy(J[siteType], v);
}

inline int countOfType(const int v[8], int type) {
    int cnt = 0;
    for (int n = 0; n < 8; ++n) {
        cnt += v[n] == type;
    }
    return cnt;
}

/// Energy change of a flip of a site of type t to `target`: the trial type stands at the
/// neighbour positions that are the site itself, as the plain function's trial write puts it there.
inline double flipEnergyChange(const double (*J)[MaxPixelTypes], const double* field, int t,
                               int target, const int v[8], const int idx[8], int self) {
    int trial[8];
    for (int n = 0; n < 8; ++n) {
        trial[n] = idx[n] == self ? target : v[n];
    }
    const double eOld = bondEnergy(J[t], v) + field[t];
    const double eNew = bondEnergy(J[target], trial) + field[target];
    return eNew - eOld;
}

/// How many of the neighbours v[0..7] count as facPixel: those of that type, plus those of
/// every type whose masquerade type is facPixel (a type masquerading as itself counts twice).
inline int facilitationCount(const ModelArrays& m, const int v[8], int facPixel) {
    int cnt = countOfType(v, facPixel);
    for (int u = 0; u < m.numTypes; ++u) {
        if (m.siteMasqueradeAs[u] == facPixel) {
            cnt += countOfType(v, u);
        }
    }
    return cnt;
}

/// How much a neighbour of type u adds to a facilitation count of facPixel: 1 for u = facPixel
/// plus 1 where u is in use and masquerades as facPixel.
int facilitationWeight(int u, int facPixel, int numTypes, const int masqueradeAs[]) {
    return (u == facPixel) + (u < numTypes && masqueradeAs[u] == facPixel);
}

/// The exponential evaluated and neighbours counted at every attempt.
struct DirectWeights {
    /// min(1, exp(-dE)), 1 where it is not a number.
    double acceptance(double dE) const { return AcceptanceCache::computeWeight(dE); }
    int facilitation(const ModelArrays& m, const int v[8], int facPixel) const {
        return facilitationCount(m, v, facPixel);
    }
};

/// The sweep's weights: the exponential cached per energy change, the count from a table; the
/// scratch was prepared for this lattice and these constants.
struct CachedWeights {
    SweepScratch& s;
    double acceptance(double dE) const { return s.cache.weight(dE); }
    int facilitation(const ModelArrays& m, const int v[8], int facPixel) const {
        if (facPixel < -1 || facPixel >= MaxPixelTypes) [[unlikely]] {
            return facilitationCount(m, v, facPixel);
        }
        const int* weight = s.facilitationWeight[facPixel + 1];
        int cnt = 0;
        for (int n = 0; n < 8; ++n) {
            cnt += weight[v[n]];
        }
        return cnt;
    }
};

/// The weight of a flip of a site of type t to `target` (as flipEnergyChange), its energies
/// summed at the attempt.
template <class Weights>
inline double flipWeight(const Weights& weights, const ModelArrays& m, int t, int target,
                         const int v[8], const int idx[8], int self) {
    return weights.acceptance(
        flipEnergyChange(m.interactionConstants, m.siteField, t, target, v, idx, self));
}

/// Whether an exchange of a site of type typeSelf with a partner of typePartner, to a partner
/// type B (-1: any), can change the lattice: both types mobile, the partner's type B, the two
/// types different (an exchange of equal types changes nothing, whatever its energies).
inline bool exchangeMatters(bool bothMobile, int typeSelf, int typePartner, int B) {
    // One test, not a branch per condition: on a mixed lattice each is a coin toss.
    return bothMobile & ((B == -1) | (typePartner == B)) & (typeSelf != typePartner);
}

template <class Neighbours, class Weights, class Random>
inline void exchangeCore(const ModelArrays& m, int i, int j, int B, int ignoreEnergy,
                         const Neighbours& neighbours, const Weights& weights, Random& ran) {
    int* lat = &m.lattice[0][0];
    const double u = ran.next();
    const int n = ran.nextSmallInt(8);
    const int self = linearIndex(i, j);
    int idxSelf[8];
    neighbours(i, j, idxSelf);
    const int partner = idxSelf[n - 1];
    const int typeSelf = lat[self];
    const int typePartner = lat[partner];
    const bool bothMobile = (m.pixelImmobile[typeSelf] == 0) & (m.pixelImmobile[typePartner] == 0);
    if (!exchangeMatters(bothMobile, typeSelf, typePartner, B)) {
        return;
    }
    double w = 1.0;
    if (ignoreEnergy != 1) {
        int idxPartner[8];
        neighbours(partner / MaxLatticeSide, partner % MaxLatticeSide, idxPartner);
        const double(*J)[MaxPixelTypes] = m.interactionConstants;
        const double before = siteEnergyFromLattice(lat, idxSelf, lat[self], J) +
                              siteEnergyFromLattice(lat, idxPartner, lat[partner], J);
        lat[self] = typePartner;
        lat[partner] = typeSelf;
        const double after = siteEnergyFromLattice(lat, idxSelf, lat[self], J) +
                             siteEnergyFromLattice(lat, idxPartner, lat[partner], J);
        lat[self] = typeSelf;
        lat[partner] = typePartner;
        w = weights.acceptance(after - before);
    }
    // A coin toss as well: stored without a branch.
    const int accepted = w > u;
    lat[self] = typeSelf + (typePartner - typeSelf) * accepted;
    lat[partner] = typePartner + (typeSelf - typePartner) * accepted;
}

/// The target of a flip of a site of type t by a rule of `type` between A and B, or -1 where
/// the target is a random type.
int flipTargetUnlessRandom(int type, int t, int A, int B) {
    if (type == RuleIrreversibleFlip) {
        return B;
    }
    if (A == -1 && B == -1) {
        return -1;
    }
    if (B == -1) {
        return t == A ? -1 : A;
    }
    if (A == -1) {
        return t == B ? -1 : B;
    }
    return t == A ? B : A;
}

template <class Random>
inline int flipTarget(int type, int t, int A, int B, int numTypes, Random& ran) {
    const int target = flipTargetUnlessRandom(type, t, A, B);
    return target == -1 ? ran.nextSmallInt(numTypes) - 1 : target;
}

/// The most draws that one attempt makes, apart from further list positions drawn after a
/// disabled rule: the site's two indices, a list position, then a swap's three.
constexpr int kMostDrawsOfAnAttempt = 6;

/// Goes on drawing list positions after the first one drawn, k, held a disabled rule; returns the
/// first that holds an enabled rule, -1 once every position was seen disabled. Positions, not rule
/// indices, are counted: a rule listed twice is drawn twice as often. Each such draw reserves all
/// that a stream may reserve at once, which covers the rest of any stretch of attempts
/// (attemptInStretches). Inline, so that the sweep's draws stay in registers.
template <class Random>
inline int chooseAfterDisabled(const int* list, int count, const int* disabled, int k,
                               Random& ran) {
    bool marked[MaxAccessibleRules] = {};
    marked[k] = true;
    int markedCount = 1;
    while (markedCount < count) {
        ran.reserve(Ran0::Stream::kMostReserved);
        k = ran.nextSmallInt(count) - 1;
        if (disabled[list[k]] == 0) {
            return k;
        }
        if (!marked[k]) {
            marked[k] = true;
            ++markedCount;
        }
    }
    return -1;
}

/// Draws a list position; returns it if its rule is enabled, else as chooseAfterDisabled.
template <class Random>
inline int chooseEnabledPosition(const int* list, int count, const int* disabled, Random& ran) {
    const int k = ran.nextSmallInt(count) - 1;
    if (disabled[list[k]] == 0) [[likely]] {
        return k;
    }
    return chooseAfterDisabled(list, count, disabled, k, ran);
}

/// A swap rule r chosen for site (i, j): tried with probability p, then the exchange's own test.
template <class Neighbours, class Weights, class Random>
inline void trySwap(const ModelArrays& m, int i, int j, int r, const Neighbours& neighbours,
                    const Weights& weights, Random& ran) {
    const double y = ran.next();
    if (m.ruleParameter[r] > y) {
        exchangeCore(m, i, j, m.ruleEndPoints[r][1], m.ruleIgnoreEnergy[r], neighbours, weights,
                     ran);
    }
}

/// The type that a flip by rule r leaves at a site of type t whose neighbours hold v, once its
/// draws are made, p > x and the target differs from t: the facilitation test, then the
/// acceptance. idx and self: the neighbour positions and the site's, for flipEnergyChange.
template <class Weights>
inline int flipOutcome(const ModelArrays& m, int t, int r, int target, double p, double x,
                       const int v[8], const int idx[8], int self, const Weights& weights) {
    const int facNum = m.ruleFacNumAndType[r][0];
    if (facNum > 0 && weights.facilitation(m, v, m.ruleFacNumAndType[r][1]) < facNum) {
        return t;
    }
    const double w =
        m.ruleIgnoreEnergy[r] == 1 ? 1.0 : flipWeight(weights, m, t, target, v, idx, self);
    // The acceptance is a coin toss the branch predictor cannot learn: stored without a branch.
    const int accepted = p * w > x;
    return t + (target - t) * accepted;
}

/// A flip rule r chosen for site (i, j) of type t, its target already drawn where it is random.
template <class Neighbours, class Weights, class Random>
inline void flipTo(const ModelArrays& m, int i, int j, int t, int r, int target,
                   const Neighbours& neighbours, const Weights& weights, Random& ran) {
    int* lat = &m.lattice[0][0];
    const int self = linearIndex(i, j);
    const double p = m.ruleParameter[r];
    const double x = ran.next();
    if (!(p > x) || target == t) {
        return;
    }

    int idx[8];
    neighbours(i, j, idx);
    int v[8];
    for (int n = 0; n < 8; ++n) {
        v[n] = lat[idx[n]];
    }
    lat[self] = flipOutcome(m, t, r, target, p, x, v, idx, self, weights);
}

/// Applies rule r, chosen for the site (i, j) of type t.
template <class Neighbours, class Weights, class Random>
inline void applyRule(const ModelArrays& m, int i, int j, int t, int r,
                      const Neighbours& neighbours, const Weights& weights, Random& ran) {
    const int type = m.ruleType[r];
    if (type != RuleIrreversibleFlip && type != RuleReversibleFlip) {
        trySwap(m, i, j, r, neighbours, weights, ran);
        return;
    }
    const int target =
        flipTarget(type, t, m.ruleEndPoints[r][0], m.ruleEndPoints[r][1], m.numTypes, ran);
    flipTo(m, i, j, t, r, target, neighbours, weights, ran);
}

/// The update attempt as the algorithm states it: an enabled rule from the site type's list, then
/// that rule applied.
template <class Neighbours, class Weights, class Random>
inline void modelCycleCore(const ModelArrays& m, int i, int j, const Neighbours& neighbours,
                           const Weights& weights, Random& ran) {
    const int t = m.lattice[i][j];
    const int count = m.accessibleRulesCount[t];
    if (count <= 0) {
        return;
    }
    const int k = chooseEnabledPosition(m.accessibleRules[t], count, m.ruleDisabled, ran);
    if (k < 0) {
        return;
    }
    applyRule(m, i, j, t, m.accessibleRules[t][k], neighbours, weights, ran);
}

/// The list position of an attempt at a site of type t with count > 0 list positions, by the
/// plan: one draw where every listed rule is enabled; -1 where none is.
inline int plannedPosition(const ModelArrays& m, const FlipPlan& plan, int t, int count,
                           Ran0::Stream& ran) {
    return plan.allEnabled(t)
               ? ran.nextSmallInt(count) - 1
               : chooseEnabledPosition(m.accessibleRules[t], count, m.ruleDisabled, ran);
}

/// A flip's target by the plan: drawn where it is random, the step's own otherwise.
inline int plannedTarget(const FlipPlan::Step& flip, int numTypes, Ran0::Stream& ran) {
    // Whether the target is drawn is a coin toss on a system with random targets.
    const bool drawn = flip.target < 0;
    const uint32_t raw = ran.nextRawIf(drawn);
    const int mask = -static_cast<int>(drawn);
    return ((Ran0::smallIntFromRaw(raw, numTypes) - 1) & mask) | (flip.target & ~mask);
}

/// The same attempt with the sweep's rule plan: a list of enabled rules only is chosen from with
/// its one draw, the rule's kind and fixed target come from the plan instead of a branch per end
/// point, and a flip with a direct table is decided by one lookup.
template <class Neighbours, class Weights>
inline void plannedCycle(const ModelArrays& m, FlipPlan& plan, int i, int j,
                         const Neighbours& neighbours, const Weights& weights, Ran0::Stream& ran) {
    int* lat = &m.lattice[0][0];
    const int self = linearIndex(i, j);
    const int t = lat[self];
    const int count = m.accessibleRulesCount[t];
    if (count <= 0) {
        return;
    }
    const int k = plannedPosition(m, plan, t, count, ran);
    if (k < 0) {
        return;
    }
    const int r = m.accessibleRules[t][k];
    const FlipPlan::Step& flip = plan.step(t, r);
    if (flip.swap) {
        trySwap(m, i, j, r, neighbours, weights, ran);
        return;
    }
    if (flip.threshold == nullptr) {
        flipTo(m, i, j, t, r, plannedTarget(flip, m.numTypes, ran), neighbours, weights, ran);
        return;
    }
    const uint32_t x = ran.nextRaw();
    int idx[8];
    neighbours(i, j, idx);
    int key = 0;
    for (int n = 0; n < 8; ++n) {
        key += flip.keyShare[n][lat[idx[n]]];
    }
    uint32_t threshold = flip.threshold[key];
    if (threshold == FlipPlan::kUnknown) [[unlikely]] {
        // Read again into an array of the miss path's own, so that the hot path keeps its
        // neighbour types in registers.
        int v[8];
        for (int n = 0; n < 8; ++n) {
            v[n] = lat[idx[n]];
        }
        threshold = plan.fill(m, t, r, v, key);
    }
    const int accepted = x < threshold;
    lat[self] = t + (flip.target - t) * accepted;
}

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

/// One attempt of a system whose attempts are all flips with direct tables, on the halo lattice:
/// the attempt of plannedCycle with nothing but that path. Its draws were reserved. Where every
/// type has one rule (kOneRuleEach), the list position is drawn and needs no reading.
template <bool kOneRuleEach>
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
    const FlipPlan::Listed& listed = plan.listed(t, k);
    const FlipPlan::Step& flip = listed.step;
    const uint32_t x = ran.nextRaw();
    const uint32_t threshold =
        haloThreshold(m, plan, t, listed.rule, flip.keyShare, flip.threshold, site);
    // A coin toss: stored without a branch, the site's own type where it is rejected.
    const int accepted = x < threshold;
    halo.set(site, i, j, t + (flip.target - t) * accepted);
}

/// Makes `attempts` calls of attempt(), each making at most kDraws draws beyond further list
/// positions drawn after a disabled rule (chooseAfterDisabled reserves for those), in stretches
/// whose draws are reserved at once; looks at the state between stretches and stops once it no
/// longer holds runningState. Returns the number of attempts made.
template <int kDraws, class Attempt>
inline long attemptInStretches(long attempts, Ran0::Stream& ran, const std::atomic<int>* state,
                               int runningState, Attempt attempt) {
    constexpr long kStretch = Ran0::Stream::kMostReserved / kDraws;
    for (long c = 0; c < attempts;) {
        if (state != nullptr && state->load(std::memory_order_relaxed) != runningState) {
            return c;
        }
        const long stretch = std::min(attempts - c, kStretch);
        ran.reserve(kDraws * kStretch);
        // Counted down: one count for the loop, which the compiler holds in memory, instead of
        // a position and an end (3 instructions an attempt fewer).
        for (long left = stretch; left > 0; --left) {
            attempt();
        }
        c += stretch;
    }
    return attempts;
}

/// A sweep of a system whose attempts are all flips with direct tables (FlipPlan::directFlipsOnly),
/// on the halo lattice. Returns the number of attempts made; the caller stores the halo back.
/// Out of line, so that the loop's registers are allocated for it alone; its stream is its own.
template <bool kOneRuleEach>
[[gnu::noinline]] long directFlipSweep(const ModelArrays& m, int iMax, int jMax, FlipPlan& plan,
                                       HaloLattice& halo, Ran0& source,
                                       const std::atomic<int>* state, int runningState) {
    Ran0::Stream ran(source);
    // The site's two indices, the list position and the flip's deviate.
    constexpr int kDraws = 4;
    return attemptInStretches<kDraws>(
        static_cast<long>(iMax) * jMax + 1, ran, state, runningState,
        [&] { directFlipAttempt<kOneRuleEach>(m, iMax, jMax, plan, halo, ran); });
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

/// A swap rule r chosen for site (i, j) of a lattice of at least 3 x 3 sites, on the halo: the
/// draws and the test of trySwap and exchangeCore. The energies after the exchange are found by
/// substitution instead of trial writes: on such a lattice each of the two sites is the other's
/// neighbour exactly once and its own never, so the exchange changes one neighbour of each.
template <class Weights>
inline void haloSwap(const ModelArrays& m, int iMax, int jMax, int i, int j,
                     const FlipPlan::Listed& rule, const TypeBits& types, HaloLattice& halo,
                     const Weights& weights, Ran0::Stream& ran) {
    // p > y as the raw draw against p's threshold: a coin toss, and the integer comparison
    // settles it sooner than the conversion to a deviate would.
    if (ran.nextRaw() >= rule.parameterThreshold) {
        return;
    }
    const double u = ran.next();
    const int n = ran.nextSmallInt(8) - 1;
    const uint8_t* site = halo.site(i, j);
    const int typeSelf = site[0];
    const int typePartner = site[HaloLattice::kNeighbourOffset[n]];
    if (((types.swapPartners(typeSelf, rule.partnerType) >> typePartner) & 1U) == 0) {
        return;
    }
    const int pi = wrapStep(i, kNeighbourDi[n + 1], iMax);
    const int pj = wrapStep(j, kNeighbourDj[n + 1], jMax);
    double w = 1.0;
    if (!rule.ignoreEnergy) {
        const uint8_t* partner = halo.site(pi, pj);
        int vSelf[8], vPartner[8];
        for (int k = 0; k < 8; ++k) {
            vSelf[k] = site[HaloLattice::kNeighbourOffset[k]];
            vPartner[k] = partner[HaloLattice::kNeighbourOffset[k]];
        }
        const double(*J)[MaxPixelTypes] = m.interactionConstants;
        const double before = bondEnergy(J[typeSelf], vSelf) + bondEnergy(J[typePartner], vPartner);
        vSelf[n] = typeSelf;
        vPartner[kOppositeNeighbour[n]] = typePartner;
        const double after = bondEnergy(J[typePartner], vSelf) + bondEnergy(J[typeSelf], vPartner);
        w = weights.acceptance(after - before);
    }
    // A coin toss: stored without a branch.
    const int accepted = w > u;
    halo.set(i, j, typeSelf + (typePartner - typeSelf) * accepted);
    halo.set(pi, pj, typePartner + (typeSelf - typePartner) * accepted);
}

/// The sweep on a lattice of at least 3 x 3 sites, on the halo lattice: the attempt of
/// plannedCycle, each neighbour at a fixed offset, no neighbour position the site itself (no
/// trial substitution) and swaps by haloSwap. Returns the number of attempts made; the caller
/// stores the halo back. kKindsInWords: the plan's kindsInWords().
template <bool kKindsInWords>
[[gnu::noinline]] long haloSweep(const ModelArrays& arrays, int iMax, int jMax,
                                 SweepScratch& scratch, Ran0& source, const std::atomic<int>* state,
                                 int runningState) {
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
    return attemptInStretches<kMostDrawsOfAnAttempt>(attempts, ran, state, runningState, [&] {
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
        const FlipPlan::Listed& listed = plan.listed(t, k);
        const int r = listed.rule;
        const FlipPlan::Step& flip = listed.step;
        if (kKindsInWords ? plan.swapAt(t, k) : flip.swap) {
            haloSwap(m, iMax, jMax, i, j, listed, types, halo, weights, ran);
            return;
        }
        if (!(kKindsInWords ? plan.directAt(t, k) : flip.threshold != nullptr)) {
            const int target = plannedTarget(flip, m.numTypes, ran);
            const double p = listed.parameter;
            const uint32_t rawX = ran.nextRaw();
            const double x =
                static_cast<double>(rawX) * (1.0 / 2147483648.0);  // as next() makes it
            // The tests that can settle the flip before its energies, each a coin toss on a
            // system of many rules, decide one branch instead of one each: q = p w exceeds x
            // only where p does (the raw draw is below p's threshold), a flip to the site's own
            // type changes nothing, and the facilitation count (0 where FacNum is 0 or less,
            // which any count meets) must reach FacNum. Each is the sign of a
            // difference, since the compiler splits a conjunction of comparisons into branches.
            const int64_t belowP = static_cast<int64_t>(rawX) - listed.parameterThreshold;
            int facCount = 0;
            for (int n = 0; n < 8; ++n) {
                facCount += listed.facilitationWeights[site[HaloLattice::kNeighbourOffset[n]]];
            }
            const int64_t shortOfFacNum = static_cast<int64_t>(facCount) - listed.facNum;
            const int64_t sameType = -static_cast<int64_t>(target ^ t);
            if (((belowP & ~shortOfFacNum & sameType) >> 63) == 0) {
                return;
            }
            int v[8];
            for (int n = 0; n < 8; ++n) {
                v[n] = site[HaloLattice::kNeighbourOffset[n]];
            }
            const double w = listed.ignoreEnergy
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

/// Per facilitation type P (-1..9) and neighbour type u: how much a neighbour of type u adds to
/// the count.
void prepareFacilitationWeights(SweepScratch& s, const ModelArrays& m) {
    for (int p = -1; p < MaxPixelTypes; ++p) {
        for (int u = 0; u < MaxPixelTypes; ++u) {
            s.facilitationWeight[p + 1][u] =
                facilitationWeight(u, p, m.numTypes, m.siteMasqueradeAs);
        }
    }
}

/// Rebuilds the wrap tables when the shape differs from the last sweep's.
void prepareForShape(SweepScratch& s, int iMax, int jMax) {
    if (s.preparedIMax == iMax && s.preparedJMax == jMax) {
        return;
    }
    for (int i = 0; i < iMax; ++i) {
        s.iPlus[i] = fn_pbc(i + 1, iMax);
        s.iMinus[i] = fn_pbc(i - 1, iMax);
    }
    for (int j = 0; j < jMax; ++j) {
        s.jPlus[j] = fn_pbc(j + 1, jMax);
        s.jMinus[j] = fn_pbc(j - 1, jMax);
    }
    s.preparedIMax = iMax;
    s.preparedJMax = jMax;
}

}  // namespace

int fn_neighbi(int i, int n) {
    return i + (n >= 1 && n <= 8 ? kNeighbourDi[n] : 0);
}

int fn_neighbj(int j, int n) {
    return j + (n >= 1 && n <= 8 ? kNeighbourDj[n] : 0);
}

int fn_pbc(int x, int size) {
    const int r = x % size;
    return r < 0 ? r + size : r;
}

int fNumNeighbourSitesOfType(int i, int j, int iMax, int jMax, int type,
                             const int lattice[][MaxLatticeSide]) {
    int cnt = 0;
    for (int n = 1; n <= 8; ++n) {
        const int a = fn_pbc(fn_neighbi(i, n), iMax);
        const int b = fn_pbc(fn_neighbj(j, n), jMax);
        cnt += lattice[a][b] == type;
    }
    return cnt;
}

void fModelInit(int numTypes, int iMax, int jMax, int lattice[][MaxLatticeSide]) {
    Ran0& ran = fRan0Source();
    for (int i = 0; i < iMax; ++i) {
        for (int j = 0; j < jMax; ++j) {
            lattice[i][j] = ran.nextInt(numTypes) - 1;
        }
    }
}

double fSiteNNEnergyLM(int i, int j, int iMax, int jMax, int lattice[][MaxLatticeSide],
                       const double interaction[][MaxPixelTypes], int trialType) {
    const int saved = lattice[i][j];
    if (trialType != -1) {
        lattice[i][j] = trialType;
    }
    int idx[8];
    WrapNeighbours{iMax, jMax}(i, j, idx);
    const double sum = siteEnergyFromLattice(&lattice[0][0], idx, lattice[i][j], interaction);
    lattice[i][j] = saved;
    return sum;
}

void fExchangeMove(int i, int j, int iMax, int jMax, int B, int lattice[][MaxLatticeSide],
                   const int immobile[], const double interaction[][MaxPixelTypes],
                   int ignoreEnergy) {
    ModelArrays m{};
    m.lattice = lattice;
    m.pixelImmobile = immobile;
    m.interactionConstants = interaction;
    exchangeCore(m, i, j, B, ignoreEnergy, WrapNeighbours{iMax, jMax}, DirectWeights{},
                 fRan0Source());
}

int fFigureOutFinalSiteType(int t, int A, int B, int numTypes) {
    return flipTarget(RuleReversibleFlip, t, A, B, numTypes, fRan0Source());
}

void fModelCycle(int i, int j, int iMax, int jMax, int lattice[][MaxLatticeSide], int numTypes,
                 const int ruleType[], const int ruleDisabled[], const int ruleIgnoreEnergy[],
                 const int ruleEndPoints[][2], const double ruleParameter[],
                 const int ruleFacNumAndType[][2], const int accessibleRules[][MaxAccessibleRules],
                 const int accessibleRulesCount[], const int immobile[], const double field[],
                 const int masqueradeAs[], const double interaction[][MaxPixelTypes]) {
    const ModelArrays m{
        lattice,       numTypes,      ruleType,          ruleDisabled,    ruleIgnoreEnergy,
        ruleEndPoints, ruleParameter, ruleFacNumAndType, accessibleRules, accessibleRulesCount,
        immobile,      field,         masqueradeAs,      interaction};
    modelCycleCore(m, i, j, WrapNeighbours{iMax, jMax}, DirectWeights{}, fRan0Source());
}

AcceptanceCache::AcceptanceCache() {
    // A signalling-NaN pattern that arithmetic never produces; its stored weight, 1.0, is still
    // the right answer for a NaN.
    for (int k = 0; k < (1 << kLog2Size); ++k) {
        key_[k] = 0x7FF0000000000001ULL;
        weight_[k] = 1.0;
    }
}

double AcceptanceCache::computeWeight(double dE) {
    const double e = std::exp(-dE);
    if (std::isnan(e)) {
        return 1.0;
    }
    return e < 1.0 ? e : 1.0;
}

FlipPlan::FlipPlan() {
    std::memset(&inputs_, 0, sizeof inputs_);
    inputs_.numTypes = -1;  // matches no model: the first prepare builds the plan
}

void FlipPlan::capture(Inputs& in, const ModelArrays& m, int iMax, int jMax) const {
    std::memset(&in, 0, sizeof in);
    in.numTypes = m.numTypes;
    in.noSelfNeighbours = iMax >= 2 && jMax >= 2 ? 1 : 0;
    std::memcpy(in.ruleType, m.ruleType, sizeof in.ruleType);
    std::memcpy(in.ruleDisabled, m.ruleDisabled, sizeof in.ruleDisabled);
    std::memcpy(in.ruleIgnoreEnergy, m.ruleIgnoreEnergy, sizeof in.ruleIgnoreEnergy);
    std::memcpy(in.ruleEndPoints, m.ruleEndPoints, sizeof in.ruleEndPoints);
    std::memcpy(in.ruleFacNumAndType, m.ruleFacNumAndType, sizeof in.ruleFacNumAndType);
    std::memcpy(in.accessibleRules, m.accessibleRules, sizeof in.accessibleRules);
    std::memcpy(in.accessibleRulesCount, m.accessibleRulesCount, sizeof in.accessibleRulesCount);
    std::memcpy(in.siteMasqueradeAs, m.siteMasqueradeAs, sizeof in.siteMasqueradeAs);
    std::memcpy(in.ruleParameter, m.ruleParameter, sizeof in.ruleParameter);
    std::memcpy(in.siteField, m.siteField, sizeof in.siteField);
    std::memcpy(in.interactionConstants, m.interactionConstants, sizeof in.interactionConstants);
}

void FlipPlan::prepare(const ModelArrays& m, int iMax, int jMax) {
    Inputs now;
    capture(now, m, iMax, jMax);
    // Bit patterns, not values: -0.0 and 0.0 may give different sums, and NaN never equals.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (std::memcmp(&now, &inputs_, sizeof now) == 0) {
        return;
    }
    std::memcpy(&inputs_, &now, sizeof now);
    rebuild();
}

int FlipPlan::classify(int t, int target, int r, int classOf[MaxPixelTypes]) const {
    const Inputs& in = inputs_;
    const bool energies = in.ruleIgnoreEnergy[r] != 1;
    const int facNum = in.ruleFacNumAndType[r][0];
    const int facPixel = in.ruleFacNumAndType[r][1];
    struct Signature {
        uint64_t withSite, withTarget;
        int facilitation;
        bool operator==(const Signature&) const = default;
    };
    Signature seen[MaxPixelTypes];
    int classes = 0;
    for (int u = 0; u < in.numTypes; ++u) {
        const Signature mine{
            energies ? std::bit_cast<uint64_t>(in.interactionConstants[t][u]) : 0,
            energies ? std::bit_cast<uint64_t>(in.interactionConstants[target][u]) : 0,
            facNum > 0 ? (u == facPixel) + (in.siteMasqueradeAs[u] == facPixel) : 0};
        int c = 0;
        while (c < classes && !(seen[c] == mine)) {
            ++c;
        }
        if (c == classes) {
            seen[classes++] = mine;
        }
        classOf[u] = c;
    }
    return classes;
}

void FlipPlan::rebuild() {
    const Inputs& in = inputs_;
    directFlipsOnly_ = in.noSelfNeighbours == 1;
    oneRuleEach_ = true;
    kindsInWords_ = false;
    for (int t = 0; t < MaxPixelTypes; ++t) {
        const int count = in.accessibleRulesCount[t];
        bool enabled = count > 0;
        for (int k = 0; k < count && k < MaxAccessibleRules; ++k) {
            enabled = enabled && in.ruleDisabled[in.accessibleRules[t][k]] == 0;
        }
        allEnabled_[t] = enabled;
        directFlipsOnly_ = directFlipsOnly_ && (t >= in.numTypes || count <= 0 || enabled);
        oneRuleEach_ = oneRuleEach_ && (t >= in.numTypes || count == 1);
        for (int r = 0; r < MaxRules; ++r) {
            const int type = in.ruleType[r];
            Step& step = step_[t][r];
            step = Step{};
            step.swap = type != RuleIrreversibleFlip && type != RuleReversibleFlip;
            step.target = step.swap ? -1
                                    : flipTargetUnlessRandom(type, t, in.ruleEndPoints[r][0],
                                                             in.ruleEndPoints[r][1]);
        }
    }
    if (in.noSelfNeighbours == 0) {
        return;
    }
    int used = 0;
    int directFlips = 0;
    for (int t = 0; t < in.numTypes; ++t) {
        for (int k = 0; k < in.accessibleRulesCount[t] && k < MaxAccessibleRules; ++k) {
            const int r = in.accessibleRules[t][k];
            Step& step = step_[t][r];
            const int target = step.target;
            if (step.threshold != nullptr || step.swap || target < 0 || target >= MaxPixelTypes ||
                directFlips == kMaxDirectFlips) {
                continue;
            }
            int classOf[MaxPixelTypes] = {};
            const int classes = classify(t, target, r, classOf);
            int entries = 1;
            for (int n = 0; n < 8 && entries <= kTableBudget; ++n) {
                entries *= classes;
            }
            if (entries > kTableBudget - used) {
                continue;
            }
            int(*share)[MaxPixelTypes] = keyShares_[directFlips++];
            int place = 1;
            for (int n = 0; n < 8; ++n) {
                for (int u = 0; u < MaxPixelTypes; ++u) {
                    share[n][u] = u < in.numTypes ? classOf[u] * place : 0;
                }
                place *= classes;
            }
            uint32_t* threshold = thresholds_ + used;
            std::fill(threshold, threshold + entries, kUnknown);
            used += entries;
            step.threshold = threshold;
            step.keyShare = share;
        }
    }
    // The weights of each FacPixel value that a listed rule counts, found by value.
    int counted[MaxRules];
    int countedValues = 0;
    const auto weightsOf = [&](int facPixel) {
        int c = 0;
        while (c < countedValues && counted[c] != facPixel) {
            ++c;
        }
        if (c == countedValues) {
            counted[countedValues++] = facPixel;
            for (int u = 0; u < MaxPixelTypes; ++u) {
                facilitationWeights_[c][u] =
                    facilitationWeight(u, facPixel, in.numTypes, in.siteMasqueradeAs);
            }
        }
        return facilitationWeights_[c];
    };
    // The words pay only where the kinds of step are mixed, so that a branch on the kind can
    // mispredict (the lattice gas, all swaps, ran 1.4 to 2.7 ns an attempt slower with them).
    bool fitWords = true;
    bool kindSeen[3] = {};  // a swap, a flip with a direct table, another flip
    for (int t = 0; t < in.numTypes; ++t) {
        constexpr int kWordBits = 64;
        fitWords = fitWords && in.accessibleRulesCount[t] <= kWordBits;
        swapPositions_[t] = 0;
        directPositions_[t] = 0;
        for (int k = 0; k < in.accessibleRulesCount[t] && k < MaxAccessibleRules; ++k) {
            const int r = in.accessibleRules[t][k];
            const Step& step = step_[t][r];
            directFlipsOnly_ = directFlipsOnly_ && step.threshold != nullptr;
            const bool direct = step.threshold != nullptr;
            kindSeen[step.swap ? 0 : direct ? 1 : 2] = true;
            if (k < kWordBits) {
                swapPositions_[t] |= static_cast<uint64_t>(step.swap) << k;
                directPositions_[t] |= static_cast<uint64_t>(direct) << k;
            }
            const int facNum = in.ruleFacNumAndType[r][0];
            listed_[t][k] =
                Listed{step,
                       r,
                       in.ruleParameter[r],
                       acceptanceThreshold(in.ruleParameter[r]),
                       facNum,
                       facNum > 0 ? weightsOf(in.ruleFacNumAndType[r][1]) : noFacilitationWeights_,
                       in.ruleEndPoints[r][1],
                       in.ruleIgnoreEnergy[r] == 1};
        }
    }
    kindsInWords_ = fitWords && kindSeen[0] + kindSeen[1] + kindSeen[2] > 1;
}

uint32_t FlipPlan::acceptanceThreshold(double q) {
    // Scaling by 2^31 is exact, and raw < q 2^31 holds for an integer raw exactly when
    // raw < ceil(q 2^31). NaN and q <= 0 never accept; q >= 1 accepts every raw value.
    if (q >= 1.0) {
        return UINT32_C(1) << 31;
    }
    if (q > 0.0) {
        return static_cast<uint32_t>(std::ceil(q * 2147483648.0));
    }
    return 0;
}

uint32_t FlipPlan::fill(const ModelArrays& m, int t, int r, const int v[8], int key) {
    const Step& flip = step_[t][r];
    const int facNum = m.ruleFacNumAndType[r][0];
    uint32_t threshold = 0;
    if (facNum <= 0 || facilitationCount(m, v, m.ruleFacNumAndType[r][1]) >= facNum) {
        // No neighbour position is the site itself: the trial type stands nowhere.
        constexpr int kNoSite = -1;
        const int idx[8] = {};
        const double w = m.ruleIgnoreEnergy[r] == 1
                             ? 1.0
                             : flipWeight(DirectWeights{}, m, t, flip.target, v, idx, kNoSite);
        threshold = acceptanceThreshold(m.ruleParameter[r] * w);
    }
    flip.threshold[key] = threshold;
    return threshold;
}

void narrowRow(const int* from, uint8_t* to, int n) {
    int j = 0;
#if defined(__SSE2__)
    for (; j + 16 <= n; j += 16) {
        const auto in = [&](int k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + j + 4 * k));
        };
        const __m128i low = _mm_packs_epi32(in(0), in(1));
        const __m128i high = _mm_packs_epi32(in(2), in(3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), _mm_packus_epi16(low, high));
    }
#endif
    for (; j < n; ++j) {
        to[j] = static_cast<uint8_t>(from[j]);
    }
}

namespace {

/// to[j] = from[j] for j < n, from bytes to ints.
void widenRow(const uint8_t* from, int* to, int n) {
    int j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= n; j += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + j));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        const auto out = [&](int k, __m128i v) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j + 4 * k), v);
        };
        out(0, _mm_unpacklo_epi16(low, zero));
        out(1, _mm_unpackhi_epi16(low, zero));
        out(2, _mm_unpacklo_epi16(high, zero));
        out(3, _mm_unpackhi_epi16(high, zero));
    }
#endif
    for (; j < n; ++j) {
        to[j] = from[j];
    }
}

}  // namespace

void HaloLattice::load(const int lattice[][MaxLatticeSide], int iMax, int jMax) {
    iMax_ = iMax;
    jMax_ = jMax;
    // Halo row 0 repeats row iMax - 1 and halo row iMax + 1 repeats row 0; so for columns.
    const auto copiesOf = [](int x, int size, Copies& copies, bool& edge) {
        copies = Copies{};
        copies.at[copies.count++] = x + 1;
        if (x == size - 1) {
            copies.at[copies.count++] = 0;
        }
        if (x == 0) {
            copies.at[copies.count++] = size + 1;
        }
        edge = copies.count > 1;
    };
    for (int i = 0; i < iMax; ++i) {
        copiesOf(i, iMax, rowCopies_[i], edgeRow_[i]);
    }
    for (int j = 0; j < jMax; ++j) {
        copiesOf(j, jMax, columnCopies_[j], edgeColumn_[j]);
    }
    for (int i = -1; i <= iMax; ++i) {
        const int* row = lattice[fn_pbc(i, iMax)];
        uint8_t* cells = cells_ + (i + 1) * kStride;
        cells[0] = static_cast<uint8_t>(row[jMax - 1]);
        narrowRow(row, cells + 1, jMax);
        cells[jMax + 1] = static_cast<uint8_t>(row[0]);
    }
}

void HaloLattice::store(int lattice[][MaxLatticeSide]) const {
    for (int i = 0; i < iMax_; ++i) {
        widenRow(site(i, 0), lattice[i], jMax_);
    }
}

void HaloLattice::setCopies(int i, int j, int type) {
    for (int a = 0; a < rowCopies_[i].count; ++a) {
        for (int b = 0; b < columnCopies_[j].count; ++b) {
            cells_[rowCopies_[i].at[a] * kStride + columnCopies_[j].at[b]] =
                static_cast<uint8_t>(type);
        }
    }
}

long fModelSweep(const ModelArrays& arrays, int iMax, int jMax, Ran0& ran, SweepScratch& scratch,
                 const std::atomic<int>* state, int runningState) {
    FlipPlan& plan = scratch.flipPlan;
    plan.prepare(arrays, iMax, jMax);
    // The direct-flip loop needs at least 2 x 2 sites (directFlipsOnly says so), the other
    // halo sweep at least 3 x 3.
    if (plan.directFlipsOnly() || (iMax >= 3 && jMax >= 3)) {
        scratch.halo.load(arrays.lattice, iMax, jMax);
        long made = 0;
        if (plan.directFlipsOnly()) {
            const auto sweep = plan.oneRuleEach() ? directFlipSweep<true> : directFlipSweep<false>;
            made = sweep(arrays, iMax, jMax, plan, scratch.halo, ran, state, runningState);
        } else {
            const auto sweep = plan.kindsInWords() ? haloSweep<true> : haloSweep<false>;
            made = sweep(arrays, iMax, jMax, scratch, ran, state, runningState);
        }
        scratch.halo.store(arrays.lattice);
        return made;
    }
    // Only this loop counts facilitation through the scratch's table: the halo loops read the
    // weights that the plan keeps in each list entry.
    prepareForShape(scratch, iMax, jMax);
    prepareFacilitationWeights(scratch, arrays);
    const TableNeighbours neighbours{scratch};
    const CachedWeights weights{scratch};
    // A local copy: the compiler then knows that lattice writes leave these pointers alone.
    const ModelArrays local = arrays;
    Ran0::Stream stream(ran);
    const long attempts = static_cast<long>(iMax) * jMax + 1;
    return attemptInStretches<kMostDrawsOfAnAttempt>(attempts, stream, state, runningState, [&] {
        const int i = stream.nextSmallInt(iMax) - 1;
        const int j = stream.nextSmallInt(jMax) - 1;
        plannedCycle(local, plan, i, j, neighbours, weights, stream);
    });
}

}  // namespace quorlith
