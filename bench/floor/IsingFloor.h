#pragma once
// The least a sweep of the Ising-like system can cost with this random source, as a reference for
// the engine's benchmarks: an attempt makes the four draws of the plain algorithm (the site's two
// indices, the one-rule list's position, the flip's deviate) from the same shuffled source, reads
// the byte lattice with a one-site halo, and looks its acceptance up by the number of neighbours
// of type 1. It does nothing else, and it gives the plain algorithm's lattice exactly.

#include <cstdint>

#include "engine/HaloLattice.h"
#include "engine/f_LMlattice.h"
#include "engine/f_ran0.h"

namespace quorlith {
class LatticeModel;
}  // namespace quorlith

namespace quorlith::reference {

/// Two types, 0 and 1, each with one list position holding an enabled reversible flip between
/// them, with energies (ignore-energy 0).
struct IsingSystem {
    double parameter = 1.0;       ///< the flip's p
    double constants[2][2] = {};  ///< the live matrix
    double field[2] = {};         ///< the types' fields
};

/// The system as `model` holds it: rule 0's parameter, the live constants and the fields of types
/// 0 and 1. The model must be of this form.
IsingSystem isingSystemOf(const LatticeModel& model);

class IsingFloor {
public:
    /// Takes the iMax x jMax block (both at least 2, types 0 and 1). Throws std::domain_error
    /// where a flip's acceptance depends on more than the count of type-1 neighbours (the order
    /// of the energy sums can round differently), which the count table cannot give.
    IsingFloor(const IsingSystem& system, const int lattice[][MaxLatticeSide], int iMax, int jMax);

    /// iMax x jMax + 1 attempts at sites drawn from `source`.
    void sweep(Ran0& source);

    /// Writes the sites back into a lattice of the model's layout.
    void store(int lattice[][MaxLatticeSide]) const { halo_.store(lattice); }

    /// The draws of one attempt.
    static constexpr int kDrawsPerAttempt = 4;

private:
    int iMax_, jMax_;
    /// [site type][type-1 neighbours]: the raw draws below it accept the flip.
    uint32_t threshold_[2][9] = {};
    HaloLattice halo_;
};

}  // namespace quorlith::reference
