#include "model/Observables.h"

#include "model/LatticeModel.h"

namespace quorlith {
namespace {

/// A row with one wrapped site on each side: entry 0 is site jMax-1, entries 1..jMax the row,
/// entry jMax+1 site 0, so the inner loop needs no wrap.
void copyPadded(const int row[], int jMax, int padded[]) {
    padded[0] = row[jMax - 1];
    for (int j = 0; j < jMax; ++j) {
        padded[j + 1] = row[j];
    }
    padded[jMax + 1] = row[0];
}

}  // namespace

PairCensus countSitesAndPairs(const int lattice[][MaxLatticeSide], int iMax, int jMax,
                              int numTypes) {
    PairCensus census;
    census.sites.numTypes = numTypes;
    census.sites.sites = static_cast<int64_t>(iMax) * jMax;
    // One table per bond direction: consecutive sites of one domain hit the same entry, and
    // four tables keep the four increments of a site out of each other's way. A row adds at
    // most MaxLatticeSide to an entry, so 32 bits hold a whole lattice.
    constexpr int kCells = MaxPixelTypes * MaxPixelTypes;
    uint32_t along[kCells] = {}, across[kCells] = {}, rising[kCells] = {}, falling[kCells] = {};
    uint32_t sites[MaxPixelTypes] = {};
    int here[MaxLatticeSide + 2];
    int next[MaxLatticeSide + 2];
    copyPadded(lattice[0], jMax, next);
    for (int i = 0; i < iMax; ++i) {
        for (int j = 0; j < jMax + 2; ++j) {
            here[j] = next[j];
        }
        copyPadded(lattice[i + 1 < iMax ? i + 1 : 0], jMax, next);
        for (int j = 1; j <= jMax; ++j) {
            const int base = here[j] * MaxPixelTypes;
            ++sites[here[j]];
            ++across[base + here[j + 1]];
            ++along[base + next[j]];
            ++rising[base + next[j + 1]];
            ++falling[base + next[j - 1]];
        }
    }
    for (int t = 0; t < MaxPixelTypes; ++t) {
        census.sites.count[t] = sites[t];
        for (int u = 0; u < MaxPixelTypes; ++u) {
            const int k = t * MaxPixelTypes + u;
            census.pairs[t][u] = int64_t{along[k]} + across[k] + rising[k] + falling[k];
        }
    }
    return census;
}

double meanSiteEnergy(const PairCensus& census, const double interaction[][MaxPixelTypes],
                      const double field[]) {
    if (census.sites.sites == 0) {
        return 0.0;
    }
    double sum = 0.0;
    for (int t = 0; t < census.sites.numTypes; ++t) {
        sum += static_cast<double>(census.sites.count[t]) * field[t];
        for (int u = 0; u < census.sites.numTypes; ++u) {
            sum += static_cast<double>(census.pairs[t][u]) * interaction[t][u];
        }
    }
    return sum / static_cast<double>(census.sites.sites);
}

double unlikePairFraction(const PairCensus& census) {
    if (census.sites.sites == 0) {
        return 0.0;
    }
    int64_t unlike = 0;
    for (int t = 0; t < census.sites.numTypes; ++t) {
        for (int u = 0; u < census.sites.numTypes; ++u) {
            unlike += t == u ? 0 : census.pairs[t][u];
        }
    }
    return static_cast<double>(unlike) / static_cast<double>(census.totalPairs());
}

Observables LatticeModel::takeObservables() const {
    const UiLock hold(*this);
    Observables observed;
    if (varImax == 0 || varJmax == 0) {
        observed.census.numTypes = varNumSiteTypes;
        return observed;
    }
    const PairCensus census = countSitesAndPairs(varSiteValues, varImax, varJmax, varNumSiteTypes);
    observed.census = census.sites;
    observed.energy = meanSiteEnergy(census, varInteractionConstants, varSiteField);
    observed.unlike = unlikePairFraction(census);
    return observed;
}

}  // namespace quorlith
