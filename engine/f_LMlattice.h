#pragma once
// The lattice engine: plain functions over arrays that the model owns. They keep no state of
// their own, allocate nothing and write only the lattice. The optimised sweep over the same
// arrays is declared in engine/ModelSweep.h.
//
// Site (i, j) is entry j of block i of a 256 x 256 int array; only the top-left iMax x jMax block
// is in use, wrapped periodically in both directions, every site having eight neighbours.

#include "engine/f_ran0.h"

namespace quorlith {

constexpr int MaxPixelTypes = 10;
constexpr int MaxRules = 50;
constexpr int MaxLatticeSide = 256;
/// A reversible flip can enter a rule twice into one list, so a list holds 2 x MaxRules entries.
constexpr int MaxAccessibleRules = 2 * MaxRules;

constexpr int RuleIrreversibleFlip = 0;
constexpr int RuleReversibleFlip = 1;
constexpr int RuleSwap = 2;
constexpr int RuleInteraction = 3;

/// The model's arrays that one update attempt reads, and the lattice, the only one it writes.
struct ModelArrays {
    int (*lattice)[MaxLatticeSide];
    int numTypes;
    const int* ruleType;
    const int* ruleDisabled;
    const int* ruleIgnoreEnergy;
    const int (*ruleEndPoints)[2];
    const double* ruleParameter;
    const int (*ruleFacNumAndType)[2];
    const int (*accessibleRules)[MaxAccessibleRules];
    const int* accessibleRulesCount;
    const int* pixelImmobile;
    const double* siteField;
    const int* siteMasqueradeAs;
    const double (*interactionConstants)[MaxPixelTypes];
};

/// First index of neighbour n (1..8) of a site with first index i, not yet wrapped.
int fn_neighbi(int i, int n);
/// Second index of neighbour n (1..8) of a site with second index j, not yet wrapped.
int fn_neighbj(int j, int n);
/// x wrapped into 0..size-1; size >= 1.
int fn_pbc(int x, int size);

/// How many of the eight neighbours of (i, j) hold exactly `type`.
int fNumNeighbourSitesOfType(int i, int j, int iMax, int jMax, int type,
                             const int lattice[][MaxLatticeSide]);

/// Fills the in-use block with uniform random types 0..numTypes-1, first index outer, drawn from
/// `source` (the process-wide source unless given).
void fModelInit(int numTypes, int iMax, int jMax, int lattice[][MaxLatticeSide]);
void fModelInit(int numTypes, int iMax, int jMax, int lattice[][MaxLatticeSide], Ran0& source);

/// Half the sum of the live-matrix energies of (i, j) with its eight neighbours; with a trial
/// type other than -1, as if the site held it (written in and restored, which matters on lattices
/// where a site is its own neighbour).
double fSiteNNEnergyLM(int i, int j, int iMax, int jMax, int lattice[][MaxLatticeSide],
                       const double interaction[][MaxPixelTypes], int trialType);

/// Tries to exchange (i, j) with a random neighbour of type B (any when B is -1) under a
/// Metropolis test; immobile types never move. Draws a deviate and a neighbour number.
void fExchangeMove(int i, int j, int iMax, int jMax, int B, int lattice[][MaxLatticeSide],
                   const int immobile[], const double interaction[][MaxPixelTypes],
                   int ignoreEnergy);

/// Target type of a reversible flip of a site of type t between ends A and B (-1: any type).
int fFigureOutFinalSiteType(int t, int A, int B, int numTypes);

/// One update attempt of site (i, j): picks an enabled rule from its type's list and applies it.
void fModelCycle(int i, int j, int iMax, int jMax, int lattice[][MaxLatticeSide], int numTypes,
                 const int ruleType[], const int ruleDisabled[], const int ruleIgnoreEnergy[],
                 const int ruleEndPoints[][2], const double ruleParameter[],
                 const int ruleFacNumAndType[][2], const int accessibleRules[][MaxAccessibleRules],
                 const int accessibleRulesCount[], const int immobile[], const double field[],
                 const int masqueradeAs[], const double interaction[][MaxPixelTypes]);

}  // namespace quorlith
