#pragma once
// The per-sweep update of one row of one pixel type's mobile history.

namespace quorlith {

/// For j in 0..n-1: h[j] = persistence * h[j], plus 1.0 where site[j] holds type t, bit for bit
/// as written. Returns the largest of `largest` and the new values, compared as
/// "value > largest ? value : largest" (0.0 to start a type).
double fadeHistoryRow(double* h, const int* site, int n, int t, double persistence, double largest);

/// One type's whole history after a sweep: rows 0..iMax-1 (row i at history + i x historyStride,
/// its sites at sites + i x siteStride) through fadeHistoryRow in row order. Returns the type's
/// history maximum as the model keeps it: the largest new value, or 1.0 if that is less.
double fadeHistoryOfType(double* history, int historyStride, const int* sites, int siteStride,
                         int iMax, int jMax, int t, double persistence);

}  // namespace quorlith
