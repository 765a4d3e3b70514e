#pragma once
// Internal to the engine: one update attempt as inline parts, the algorithm written once. The
// plain functions (f_LMlattice.cpp) instantiate it with the plain wrap and the exponential at
// every attempt; the sweep's general loop with wrap tables and cached weights, and the halo loops
// take its pieces. Assumes: every in-use site holds a type 0..numTypes-1; `Neighbours` gives the
// linear positions of neighbours 1..8 in that order, `Weights` gives exactly min(1, exp(-dE)) and
// exactly the facilitation count; `Random` is a Ran0 or a Ran0::Stream of it, drawn in the order
// the algorithm states.

#include <cstdint>

#include "engine/AcceptanceCache.h"
#include "engine/f_LMlattice.h"
#include "engine/f_ran0.h"

namespace quorlith::detail {

constexpr int kNeighbourDi[9] = {0, 1, 0, -1, 0, 1, -1, 1, -1};
constexpr int kNeighbourDj[9] = {0, 0, 1, 0, -1, 1, 1, -1, -1};

inline int linearIndex(int i, int j) {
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
inline int facilitationWeight(int u, int facPixel, int numTypes, const int masqueradeAs[]) {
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
inline int flipTargetUnlessRandom(int type, int t, int A, int B) {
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

/// Goes on drawing list positions after the first one drawn, k, held a disabled rule; returns the
/// first that holds an enabled rule, -1 once every position was seen disabled. Positions, not rule
/// indices, are counted: a rule listed twice is drawn twice as often. Each such draw reserves all
/// that a stream may reserve at once, which covers the rest of any batch of attempts whose draws
/// were reserved together (attemptInReservedBatches). Inline, so that the sweep's draws stay in
/// registers.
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

}  // namespace quorlith::detail
