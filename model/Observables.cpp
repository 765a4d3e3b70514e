#include "model/Observables.h"

#include "model/LatticeModel.h"

namespace quorlith {
namespace {

/// A row of site types as bytes, with one wrapped site on each side: entry 0 is site jMax-1,
/// entries 1..jMax the row, entry jMax+1 site 0, so the inner loops need no wrap.
using PaddedRow = uint8_t[MaxLatticeSide + 2];

void copyPadded(const int row[], int jMax, PaddedRow padded) {
    padded[0] = static_cast<uint8_t>(row[jMax - 1]);
    for (int j = 0; j < jMax; ++j) {
        padded[j + 1] = static_cast<uint8_t>(row[j]);
    }
    padded[jMax + 1] = static_cast<uint8_t>(row[0]);
}

/// With few types, every pair of types is counted by comparing a row of pair codes with it,
/// which vectorises; with more, a histogram over the codes does fewer operations.
constexpr int kFewTypes = 4;
constexpr int kCodeStride = 16;  // pair code: type of the site x 16 + type of the other
constexpr int kCodes = MaxPixelTypes * kCodeStride;

// The four bonds of each site: (i, j+1), (i+1, j), (i+1, j+1), (i+1, j-1).
constexpr int kDirections = 4;
/// Pair counts by code, one table per bond direction: with the histogram, consecutive sites of
/// one domain hit the same entry, and four tables keep the four increments of a site out of
/// each other's way. The sum of the four is the count.
using PairTables = uint32_t[kDirections][kCodes];

/// Adds the pairs of one row, in its four bond directions, to `tables`.
void countRowPairs(const PaddedRow here, const PaddedRow next, int jMax, int numTypes,
                   PairTables tables) {
    uint8_t codes[kDirections][MaxLatticeSide];
    for (int j = 0; j < jMax; ++j) {
        const auto base = static_cast<uint8_t>(here[j + 1] * kCodeStride);
        codes[0][j] = static_cast<uint8_t>(base + here[j + 2]);
        codes[1][j] = static_cast<uint8_t>(base + next[j + 1]);
        codes[2][j] = static_cast<uint8_t>(base + next[j + 2]);
        codes[3][j] = static_cast<uint8_t>(base + next[j]);
    }
    if (numTypes > kFewTypes) {
        for (int j = 0; j < jMax; ++j) {
            for (int d = 0; d < kDirections; ++d) {
                ++tables[d][codes[d][j]];
            }
        }
        return;
    }
    for (int t = 0; t < numTypes; ++t) {
        for (int u = 0; u < numTypes; ++u) {
            const auto code = static_cast<uint8_t>(t * kCodeStride + u);
            uint32_t matches = 0;
            for (int d = 0; d < kDirections; ++d) {
                for (int j = 0; j < jMax; ++j) {
                    matches += codes[d][j] == code;
                }
            }
            tables[0][t * kCodeStride + u] += matches;
        }
    }
}

}  // namespace

PairCensus countSitesAndPairs(const int lattice[][MaxLatticeSide], int iMax, int jMax,
                              int numTypes) {
    PairCensus census;
    census.sites.numTypes = numTypes;
    census.sites.sites = static_cast<int64_t>(iMax) * jMax;
    // A lattice adds at most 4 x 65536 to an entry: 32 bits hold it.
    PairTables tables = {};
    PaddedRow rows[2];
    copyPadded(lattice[0], jMax, rows[1]);
    for (int i = 0; i < iMax; ++i) {
        uint8_t* const here = rows[(i + 1) % 2];
        uint8_t* const next = rows[i % 2];
        copyPadded(lattice[i + 1 < iMax ? i + 1 : 0], jMax, next);
        countRowPairs(here, next, jMax, numTypes, tables);
    }
    // Every site has one bond in each direction: the pairs that start at its type count it
    // four times.
    for (int t = 0; t < MaxPixelTypes; ++t) {
        int64_t bonds = 0;
        for (int u = 0; u < MaxPixelTypes; ++u) {
            const int code = t * kCodeStride + u;
            census.pairs[t][u] =
                int64_t{tables[0][code]} + tables[1][code] + tables[2][code] + tables[3][code];
            bonds += census.pairs[t][u];
        }
        census.sites.count[t] = bonds / kDirections;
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
