#pragma once
// The per-sweep update of one row of one pixel type's mobile history.

namespace quorlith {

/// For j in 0..n-1: h[j] = persistence * h[j], plus 1.0 where site[j] holds type t, bit for bit
/// as written. Returns the largest of `largest` and the new values, compared as
/// "value > largest ? value : largest" (0.0 to start a type).
double fadeHistoryRow(double* h, const int* site, int n, int t, double persistence, double largest);

}  // namespace quorlith
