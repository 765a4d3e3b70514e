#pragma once
// Conversions of lattice rows between the model's ints and bytes, for the sweep's halo lattice
// and the batch trail recorder's copy of the lattice. Assumes values 0..255 (types are below
// MaxPixelTypes), so that narrowing keeps every value.

#include <cstdint>

namespace quorlith {

/// to[j] = from[j] for j < n, from ints 0..255 to bytes: sixteen at a time where SSE2 is there,
/// since a sweep on the halo converts the whole lattice twice, and a batch run's trail recorder
/// copies it after every sweep.
void narrowRow(const int* from, uint8_t* to, int n);

/// to[j] = from[j] for j < n, from bytes to ints.
void widenRow(const uint8_t* from, int* to, int n);

}  // namespace quorlith
