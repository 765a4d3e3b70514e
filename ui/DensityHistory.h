#pragma once
// The densities of the latest censuses of the lattice, for the plot of live densities.

#include <array>
#include <cstdint>

#include "model/SiteCensus.h"

namespace quorlith {

/// The fraction of sites of every pixel type in each of the last Capacity censuses, oldest first,
/// with the sweep each was taken at. Every type is kept, so the plot can switch to another type and
/// show its past at once.
class DensityHistory {
public:
    /// Samples kept: the plot's points per series.
    static constexpr int Capacity = 256;

    /// Appends a census taken after sweep `sweep`; beyond Capacity samples the oldest one goes.
    void add(const SiteCensus& census, int64_t sweep);
    void clear();
    int size() const { return size_; }
    /// The fraction of type t (0..MaxPixelTypes-1) in sample k (0 the oldest, size()-1 the latest).
    double fraction(int k, int t) const;
    /// The sweep sample k was taken at (0 outside 0..size()-1).
    int64_t sweepOf(int k) const;

private:
    std::array<std::array<double, MaxPixelTypes>, Capacity> samples_{};
    std::array<int64_t, Capacity> sweeps_{};
    int oldest_ = 0;
    int size_ = 0;
};

}  // namespace quorlith
