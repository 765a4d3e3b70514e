// The optimised sweep, fModelSweep, and the choice of its loop.
//
// Contract: a sweep gives the lattice and the random source bit for bit what iMax x jMax + 1
// calls of fModelCycle at sites drawn from the same source give: the same draws in the same
// order (a deviate where the plain attempt draws a deviate, an integer where it draws one) and
// the same floating-point operations in the same order, compiled with -ffp-contract=off so that
// no multiply and add fuse. It differs only in work that cannot change a result: wrap tables or a
// halo instead of a division per neighbour, the rule plan (FlipPlan) instead of a branch per end
// point, cached exponentials (AcceptanceCache), integer thresholds for flips with a direct table
// and for swaps of up to three types keyed by the types around the two sites, draws through a
// Ran0::Stream, and tests skipped once the outcome is certain.
//
// Paths, chosen below from the plan and the shape:
// | loop                                  | when                                          |
// |---------------------------------------|-----------------------------------------------|
// | directFlipSweep (HaloSweeps.cpp)      | every reachable rule a flip with a direct     |
// |                                       | table: at least 2 x 2 sites, fixed targets,   |
// |                                       | each list of enabled rules only               |
// | haloSweep (HaloSweeps.cpp)            | any other system on at least 3 x 3 sites      |
// | the wrap-table loop here              | narrower lattices (a side of 1 or 2), where a |
// |                                       | site can be its own neighbour                 |
// All sides are 1..MaxLatticeSide and every in-use site holds a type in use.
//
// The literal copy of the algorithm that all of this is checked against lives in
// tests/core/literal_engine.cpp; tests/core/determinism_test.cpp compares long runs of every
// sample system on ordinary and degenerate shapes with it. What was measured and rejected, and
// how to measure it again: docs/engine-performance.md.

#include "engine/ModelSweep.h"

#include <cassert>

#include "engine/HaloSweeps.h"
#include "engine/SweepAttempt.h"
#include "engine/SweepScratch.h"
#include "engine/UpdateAttempt.h"

namespace quorlith {

namespace detail {
namespace {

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

/// Whether every in-use site holds a type below numTypes, as the plan, the halo's bytes and the
/// type bits assume. A pass over the lattice: asserted only, never run in a release build.
[[maybe_unused]] bool sitesHoldTypesInUse(const ModelArrays& m, int iMax, int jMax) {
    for (int i = 0; i < iMax; ++i) {
        for (int j = 0; j < jMax; ++j) {
            const int t = m.lattice[i][j];
            if (t < 0 || t >= m.numTypes) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace
}  // namespace detail

long fModelSweep(const ModelArrays& arrays, int iMax, int jMax, Ran0& ran, SweepScratch& scratch,
                 const std::atomic<int>* state, int runningState) {
    using namespace detail;  // NOLINT(google-build-using-namespace): the sweep's own parts
    const bool sidesInRange =
        iMax >= 1 && iMax <= MaxLatticeSide && jMax >= 1 && jMax <= MaxLatticeSide;
    assert(sidesInRange && "fModelSweep: lattice sides must be 1..MaxLatticeSide");
    if (!sidesInRange) {
        return 0;
    }
    assert(arrays.numTypes >= 1 && arrays.numTypes <= MaxPixelTypes &&
           "fModelSweep: the number of types must be 1..MaxPixelTypes");
    assert(sitesHoldTypesInUse(arrays, iMax, jMax) &&
           "fModelSweep: every in-use site must hold a type below the number of types");
    FlipPlan& plan = scratch.flipPlan;
    plan.prepare(arrays, iMax, jMax);
    // The direct-flip loop needs at least 2 x 2 sites (directFlipsOnly says so), the other
    // halo sweep at least 3 x 3.
    if (plan.directFlipsOnly() || (iMax >= 3 && jMax >= 3)) {
        scratch.halo.load(arrays.lattice, iMax, jMax);
        const long made =
            plan.directFlipsOnly()
                ? directFlipSweep(arrays, iMax, jMax, plan, scratch.halo, ran, state, runningState)
                : haloSweep(arrays, iMax, jMax, scratch, ran, state, runningState);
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
    return attemptInReservedBatches<kMostDrawsOfAnAttempt>(
        attempts, stream, state, runningState, [&] {
            const int i = stream.nextSmallInt(iMax) - 1;
            const int j = stream.nextSmallInt(jMax) - 1;
            plannedCycle(local, plan, i, j, neighbours, weights, stream);
        });
}

}  // namespace quorlith
