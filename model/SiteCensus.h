#pragma once
// How many sites of the lattice hold each pixel type: the densities that the window plots and the
// batch runner prints.

#include <cstdint>

#include "engine/f_LMlattice.h"

namespace quorlith {

/// A count of the lattice's sites by pixel type, taken at one moment (between two sweeps).
struct SiteCensus {
    int numTypes = 0;                   ///< pixel types in use when it was taken
    int64_t sites = 0;                  ///< Imax x Jmax; 0 without a lattice
    int64_t count[MaxPixelTypes] = {};  ///< sites holding type t; 0 for types not in use

    /// The fraction of sites holding type t (count / sites), 0 without a lattice or for t outside
    /// 0..MaxPixelTypes-1.
    double fraction(int t) const {
        if (sites == 0 || t < 0 || t >= MaxPixelTypes) {
            return 0.0;
        }
        return static_cast<double>(count[t]) / static_cast<double>(sites);
    }
};

}  // namespace quorlith
