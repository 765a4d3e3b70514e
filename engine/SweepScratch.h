#pragma once
// What fModelSweep keeps from one sweep to the next: wrap tables, the acceptance cache, the rule
// plan and the halo lattice. Assumes nothing of its own: the sweep prepares every part for the
// lattice's shape and the rules before it reads it, so that a kept part never outlives a change.
// The model owns one and includes this header only where it makes it.

#include "engine/AcceptanceCache.h"
#include "engine/FlipPlan.h"
#include "engine/HaloLattice.h"
#include "engine/f_LMlattice.h"

namespace quorlith {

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

}  // namespace quorlith
