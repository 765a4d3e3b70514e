#pragma once
// What a run measures on the lattice between two sweeps: the fraction of sites of each pixel
// type, the mean energy per site and the density of unlike neighbour pairs. Pure functions over
// the lattice and the system's constants, so that every front end measures the same way.

#include <cstdint>

#include "engine/f_LMlattice.h"
#include "model/SiteCensus.h"

namespace quorlith {

/// The sites of each type and the neighbour pairs of each ordered pair of types, every pair of
/// the eight-neighbour periodic lattice counted once: the four bonds from a site to (i+1, j),
/// (i, j+1), (i+1, j+1) and (i+1, j-1), counted as pairs[type of the site][type of the other].
struct PairCensus {
    SiteCensus sites;
    int64_t pairs[MaxPixelTypes][MaxPixelTypes] = {};

    /// Neighbour pairs in all: four per site.
    int64_t totalPairs() const { return 4 * sites.sites; }
};

/// Counts the sites and neighbour pairs of the in-use block iMax x jMax (each 1..MaxLatticeSide)
/// in one pass; every site holds a type 0..numTypes-1.
PairCensus countSitesAndPairs(const int lattice[][MaxLatticeSide], int iMax, int jMax,
                              int numTypes);

/// The mean over sites of the site energy (half the interaction energy with each of the eight
/// neighbours, from the symmetric live matrix) plus the field of the site's type: every bond
/// counts once over the lattice and every field in full. In the units of the constants (kT).
/// 0 without sites.
double meanSiteEnergy(const PairCensus& census, const double interaction[][MaxPixelTypes],
                      const double field[]);

/// The fraction of neighbour pairs whose two sites hold different types; 0 without sites.
double unlikePairFraction(const PairCensus& census);

/// One row of measurements.
struct Observables {
    SiteCensus census;
    double energy = 0.0;  ///< meanSiteEnergy
    double unlike = 0.0;  ///< unlikePairFraction
};

}  // namespace quorlith
