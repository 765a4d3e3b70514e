#pragma once
// The optimised sweep: one Monte Carlo sweep of the lattice, bit for bit what iMax x jMax + 1
// calls of fModelCycle at sites drawn from the same source give. Its preconditions are stated at
// fModelSweep; how it keeps to the plain functions is the note atop ModelSweep.cpp.

#include <atomic>

#include "engine/f_LMlattice.h"
#include "engine/f_ran0.h"

namespace quorlith {

/// The caches a sweep reuses (engine/SweepScratch.h); the caller owns one per lattice it sweeps.
struct SweepScratch;

/// One sweep: iMax x jMax + 1 attempts at sites drawn from `ran` (first index, then second), each
/// as fModelCycle does, bit for bit. Stops early, between attempts and within a few dozen of them,
/// once `state` is given and no longer holds `runningState`. Returns the number of attempts made.
/// Preconditions (asserted; a release build sweeps nothing and returns 0 for the first): sides
/// 1..MaxLatticeSide; every in-use site holds a type below arrays.numTypes (checked only in builds
/// with assertions); nothing else draws from `ran` during the sweep. The caller holds the lock
/// that guards the arrays and the source.
long fModelSweep(const ModelArrays& arrays, int iMax, int jMax, Ran0& ran, SweepScratch& scratch,
                 const std::atomic<int>* state, int runningState);

}  // namespace quorlith
