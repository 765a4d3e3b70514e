/*
 * Runs single-site flips of a two-type lattice from a precomputed acceptance table. The
 * constructor checks the sides, loads the lattice and reduces the energies to one integer
 * threshold per site type and neighbour count. A sweep then needs no floating-point work: it draws
 * a site, sums its neighbours' bytes and compares a raw draw with the threshold. The table is
 * filled once, so later changes to the model don't reach it.
 */
#include "bench/floor/IsingFloor.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "engine/AcceptanceCache.h"
#include "engine/FlipPlan.h"
#include "model/LatticeModel.h"

namespace quorlith::reference {

IsingSystem isingSystemOf(const LatticeModel& model) {
    IsingSystem system;
    system.parameter = model.getRuleParam(0);
    for (int a = 0; a < 2; ++a) {
        system.field[a] = model.getPixelField(a);
        for (int b = 0; b < 2; ++b) {
            system.constants[a][b] = model.getPixelIntConstant(a, b);
        }
    }
    return system;
}

IsingFloor::IsingFloor(const IsingSystem& system, const int lattice[][MaxLatticeSide], int iMax,
                       int jMax)
    : iMax_(iMax), jMax_(jMax) {
    if (iMax < 2 || jMax < 2 || iMax > MaxLatticeSide || jMax > MaxLatticeSide) {
        throw std::domain_error("IsingFloor: each side must be 2..MaxLatticeSide");
    }
    halo_.load(lattice, iMax, jMax);
    // Every arrangement of the eight neighbours, its energies summed in neighbour order as the
    // plain algorithm sums them; all arrangements with the same count must agree.
    bool seen[2][9] = {};
    for (int t = 0; t < 2; ++t) {
        const int target = 1 - t;
        // Bit n of the pattern is neighbour n's type: 3 (binary 11) and 5 (binary 101) both have
        // count 2, so they share one table entry.
        for (unsigned pattern = 0; pattern < 256; ++pattern) {
            double eOld = 0.0, eNew = 0.0;
            for (int n = 0; n < 8; ++n) {
                const int u = static_cast<int>((pattern >> n) & 1U);
                eOld = eOld + system.constants[t][u] / 2.0;
                eNew = eNew + system.constants[target][u] / 2.0;
            }
            eOld = eOld + system.field[t];
            eNew = eNew + system.field[target];
            const double w = AcceptanceCache::computeWeight(eNew - eOld);
            const uint32_t threshold = FlipPlan::acceptanceThreshold(system.parameter * w);
            const int count = std::popcount(pattern);
            // Thresholds are compared, not energies, so rounding differences that leave the
            // threshold unchanged pass.
            if (seen[t][count] && threshold_[t][count] != threshold) {
                throw std::domain_error(
                    "IsingFloor: the acceptance depends on the neighbours' order");
            }
            seen[t][count] = true;
            threshold_[t][count] = threshold;
        }
    }
}

void IsingFloor::sweep(Ran0& source) {
    Ran0::Stream ran(source);
    // Whole attempts per reservation; the division rounds down, so a block never asks for more
    // than kMostReserved draws.
    constexpr long kBlock = Ran0::Stream::kMostReserved / kDrawsPerAttempt;
    const int iMax = iMax_, jMax = jMax_;
    for (long left = static_cast<long>(iMax) * jMax + 1; left > 0;) {
        const long block = std::min(left, kBlock);
        ran.reserve(static_cast<int>(block) * kDrawsPerAttempt);
        for (long b = 0; b < block; ++b) {
            const int i = ran.nextSmallInt(iMax) - 1;
            const int j = ran.nextSmallInt(jMax) - 1;
            // Dropping this draw would shift every later one and change the lattice.
            ran.nextRaw();  // the list position, of a list of one
            const uint32_t x = ran.nextRaw();
            uint8_t* site = halo_.site(i, j);
            constexpr int s = HaloLattice::kStride;
            const int count = ((site[s] + site[1]) + (site[-s] + site[-1])) +
                              ((site[s + 1] + site[1 - s]) + (site[s - 1] + site[-s - 1]));
            const int t = *site;
            // Accepted, the XOR turns 0 into 1 and 1 into 0; rejected, it writes t back, so no
            // branch depends on the draw.
            halo_.set(site, i, j, t ^ static_cast<int>(x < threshold_[t][count]));
        }
        left -= block;
    }
}

}  // namespace quorlith::reference
