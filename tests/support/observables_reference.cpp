/*
 * Copies the sites and pair constants out of the model, then sums over the copy and divides by the
 * site count. Both results are thus means that do not grow with the lattice.
 */
#include "tests/support/observables_reference.h"

#include <memory>

namespace quorlith::testing {

ReferenceObservables referenceObservables(const LatticeModel& model) {
    // Held until the return, since the summing loop still asks the model for each site's field.
    const LatticeModel::UiLock hold(model);
    const int iMax = model.getIMax();
    const int jMax = model.getJMax();
    const auto lattice = std::make_unique<int[][MaxLatticeSide]>(MaxLatticeSide);
    double interaction[MaxPixelTypes][MaxPixelTypes];
    for (int a = 0; a < MaxPixelTypes; ++a) {
        for (int b = 0; b < MaxPixelTypes; ++b) {
            interaction[a][b] = model.getPixelIntConstant(a, b);
        }
    }
    for (int i = 0; i < iMax; ++i) {
        for (int j = 0; j < jMax; ++j) {
            lattice[i][j] = model.getSiteValue(i, j);
        }
    }
    double energy = 0.0;
    long unlike = 0;
    for (int i = 0; i < iMax; ++i) {
        for (int j = 0; j < jMax; ++j) {
            const int t = lattice[i][j];
            energy += fSiteNNEnergyLM(i, j, iMax, jMax, lattice.get(), interaction, -1) +
                      model.getPixelField(t);
            // A pair of unlike neighbours counts once from each end, hence the divisor of 8 per
            // site: one odd site in a uniform 10 x 10 lattice gives 16 / 800 = 0.02.
            for (int n = 1; n <= 8; ++n) {
                const int a = fn_pbc(fn_neighbi(i, n), iMax);
                const int b = fn_pbc(fn_neighbj(j, n), jMax);
                unlike += lattice[a][b] != t;
            }
        }
    }
    const double sites = static_cast<double>(iMax) * jMax;
    return {energy / sites, static_cast<double>(unlike) / (8.0 * sites)};
}

}  // namespace quorlith::testing
