// The plain engine functions, each as the algorithm states it. The update attempt itself is
// written once, in UpdateAttempt.h, and instantiated here with the plain wrap (fn_pbc per
// neighbour) and the exponential evaluated at every attempt; the optimised sweep (ModelSweep.cpp)
// must give what iMax x jMax + 1 calls of fModelCycle give, bit for bit.

#include "engine/f_LMlattice.h"

#include "engine/UpdateAttempt.h"

namespace quorlith {

using detail::DirectWeights;
using detail::kNeighbourDi;
using detail::kNeighbourDj;
using detail::WrapNeighbours;

// An n outside 1..8 gives offset 0, the site's own index.
int fn_neighbi(int i, int n) {
    return i + (n >= 1 && n <= 8 ? kNeighbourDi[n] : 0);
}

int fn_neighbj(int j, int n) {
    return j + (n >= 1 && n <= 8 ? kNeighbourDj[n] : 0);
}

int fn_pbc(int x, int size) {
    // The remainder takes the sign of x, so a negative one is shifted up: with size 5, x = -1
    // gives -1 and then 4.
    const int r = x % size;
    return r < 0 ? r + size : r;
}

// Counts positions, not distinct sites: with a side of 1 or 2 several of the eight wrap onto one
// site, which counts each time.
int fNumNeighbourSitesOfType(int i, int j, int iMax, int jMax, int type,
                             const int lattice[][MaxLatticeSide]) {
    int cnt = 0;
    for (int n = 1; n <= 8; ++n) {
        const int a = fn_pbc(fn_neighbi(i, n), iMax);
        const int b = fn_pbc(fn_neighbj(j, n), jMax);
        cnt += lattice[a][b] == type;
    }
    return cnt;
}

void fModelInit(int numTypes, int iMax, int jMax, int lattice[][MaxLatticeSide]) {
    fModelInit(numTypes, iMax, jMax, lattice, fRan0Source());
}

void fModelInit(int numTypes, int iMax, int jMax, int lattice[][MaxLatticeSide], Ran0& source) {
    for (int i = 0; i < iMax; ++i) {
        for (int j = 0; j < jMax; ++j) {
            // nextInt counts from 1, hence the - 1. Another loop order would give a different
            // lattice from the same seed.
            lattice[i][j] = source.nextInt(numTypes) - 1;
        }
    }
}

double fSiteNNEnergyLM(int i, int j, int iMax, int jMax, int lattice[][MaxLatticeSide],
                       const double interaction[][MaxPixelTypes], int trialType) {
    const int saved = lattice[i][j];
    if (trialType != -1) {
        // Written before the energies are read, so that the trial type picks the matrix row and
        // also stands wherever the site is its own neighbour, as with iMax = 1.
        lattice[i][j] = trialType;
    }
    int idx[8];
    WrapNeighbours{iMax, jMax}(i, j, idx);
    const double sum =
        detail::siteEnergyFromLattice(&lattice[0][0], idx, lattice[i][j], interaction);
    lattice[i][j] = saved;
    return sum;
}

void fExchangeMove(int i, int j, int iMax, int jMax, int B, int lattice[][MaxLatticeSide],
                   const int immobile[], const double interaction[][MaxPixelTypes],
                   int ignoreEnergy) {
    // exchangeCore reads only the three members set here; the rest stay null or zero, so whatever
    // else it comes to read must be set too.
    ModelArrays m{};
    m.lattice = lattice;
    m.pixelImmobile = immobile;
    m.interactionConstants = interaction;
    detail::exchangeCore(m, i, j, B, ignoreEnergy, WrapNeighbours{iMax, jMax}, DirectWeights{},
                         fRan0Source());
}

int fFigureOutFinalSiteType(int t, int A, int B, int numTypes) {
    // Draws only where the target is random: with A = 2 and B = 5, t = 2 gives 5 and any other t
    // gives 2; with B = -1, t = 2 draws a type, which may be 2 again.
    return detail::flipTarget(RuleReversibleFlip, t, A, B, numTypes, fRan0Source());
}

void fModelCycle(int i, int j, int iMax, int jMax, int lattice[][MaxLatticeSide], int numTypes,
                 const int ruleType[], const int ruleDisabled[], const int ruleIgnoreEnergy[],
                 const int ruleEndPoints[][2], const double ruleParameter[],
                 const int ruleFacNumAndType[][2], const int accessibleRules[][MaxAccessibleRules],
                 const int accessibleRulesCount[], const int immobile[], const double field[],
                 const int masqueradeAs[], const double interaction[][MaxPixelTypes]) {
    // Filled by position, in the member order of ModelArrays; neighbouring members share a type,
    // so two swapped would still compile.
    const ModelArrays m{
        lattice,       numTypes,      ruleType,          ruleDisabled,    ruleIgnoreEnergy,
        ruleEndPoints, ruleParameter, ruleFacNumAndType, accessibleRules, accessibleRulesCount,
        immobile,      field,         masqueradeAs,      interaction};
    detail::modelCycleCore(m, i, j, WrapNeighbours{iMax, jMax}, DirectWeights{}, fRan0Source());
}

}  // namespace quorlith
