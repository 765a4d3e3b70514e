#pragma once
// A plain, literal transcription of the update algorithm, kept apart from the engine so that the
// optimised sweep can be checked against it bit for bit. It shares only the random source.

#include <memory>

#include "engine/f_LMlattice.h"

namespace quorlith::testing {

struct LiteralSystem {
    int iMax = 0, jMax = 0, numTypes = 1;
    int lattice[MaxLatticeSide][MaxLatticeSide] = {};
    int ruleType[MaxRules] = {}, ruleDisabled[MaxRules] = {}, ruleIgnoreEnergy[MaxRules] = {};
    int ruleEndPoints[MaxRules][2] = {};
    double ruleParameter[MaxRules] = {};
    int ruleFacNumAndType[MaxRules][2] = {};
    int lists[MaxPixelTypes][MaxAccessibleRules] = {};
    int listCount[MaxPixelTypes] = {};
    int immobile[MaxPixelTypes] = {};
    double field[MaxPixelTypes] = {};
    int masquerade[MaxPixelTypes] = {};
    double J[MaxPixelTypes][MaxPixelTypes] = {};
    double history[MaxPixelTypes][MaxLatticeSide][MaxLatticeSide] = {};
    double historyMax[MaxPixelTypes] = {};
    double persistence[MaxPixelTypes] = {};
};

class ModelProbe;

/// A heap copy of everything a sweep reads or writes.
std::unique_ptr<LiteralSystem> copyOf(const ModelProbe& model);

/// One update attempt of (i, j), drawing from the process-wide source.
void literalCycle(LiteralSystem& s, int i, int j);

/// One sweep of iMax x jMax + 1 attempts and the history update.
void literalSweep(LiteralSystem& s);

}  // namespace quorlith::testing
