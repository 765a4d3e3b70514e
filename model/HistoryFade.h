#pragma once
// The per-sweep update of one pixel type's mobile history.

#include <vector>

namespace quorlith {

/// One type's whole history after a sweep: for each row i in 0..iMax-1 (at history + i x
/// historyStride, its sites at sites + i x siteStride) and j in 0..jMax-1,
/// h[j] = persistence * h[j], plus 1.0 where site[j] holds type t, bit for bit as written.
/// Returns the type's history maximum as the model keeps it: the largest new value, compared as
/// "value > largest ? value : largest" from 0.0, or 1.0 if that is less.
double fadeHistoryOfType(double* history, int historyStride, const int* sites, int siteStride,
                         int iMax, int jMax, int t, double persistence);

/// One implementation of the fade: fadeHistoryOfType's update, returning the largest new value
/// (from 0.0) before the 1.0 floor.
using PlaneFade = double (*)(double* history, int historyStride, const int* sites, int siteStride,
                             int iMax, int jMax, int t, double persistence);

struct PlaneFadeKernel {
    const char* name;  // the instruction set it uses
    PlaneFade fade;
};

/// The implementations this processor can run, fastest first; fadeHistoryOfType uses the first.
/// All give the same bits.
std::vector<PlaneFadeKernel> planeFadesOnThisMachine();

}  // namespace quorlith
