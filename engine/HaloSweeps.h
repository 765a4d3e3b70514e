#pragma once
// Internal to the sweep: the two loops over the halo lattice, chosen by fModelSweep. Both take a
// plan prepared for this sweep and a halo loaded from the lattice, and leave the storing back to
// the caller.

#include <atomic>

#include "engine/FlipPlan.h"
#include "engine/HaloLattice.h"
#include "engine/f_LMlattice.h"
#include "engine/f_ran0.h"

namespace quorlith {

struct SweepScratch;

namespace detail {

/// A sweep of a system whose attempts are all flips with direct tables (plan.directFlipsOnly(),
/// lattices of at least 2 x 2 sites). Returns the number of attempts made.
long directFlipSweep(const ModelArrays& arrays, int iMax, int jMax, FlipPlan& plan,
                     HaloLattice& halo, Ran0& source, const std::atomic<int>* state,
                     int runningState);

/// A sweep of any system on a lattice of at least 3 x 3 sites, on scratch.halo with
/// scratch.flipPlan. Returns the number of attempts made.
long haloSweep(const ModelArrays& arrays, int iMax, int jMax, SweepScratch& scratch, Ran0& source,
               const std::atomic<int>* state, int runningState);

}  // namespace detail
}  // namespace quorlith
