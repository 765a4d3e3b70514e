#pragma once
// The densities of the latest censuses of the lattice, for the plot of live densities.

#include <array>

#include "model/SiteCensus.h"

namespace quorlith {

/// The fraction of sites of every pixel type in each of the last Capacity censuses, oldest first.
/// Every type is kept, so the plot can switch to another type and show its past at once.
class DensityHistory {
public:
    /// Samples kept: the plot's points per series.
    static constexpr int Capacity = 256;

    /// Appends a census; beyond Capacity samples the oldest one goes.
    void add(const SiteCensus& census);
    void clear();
    int size() const { return size_; }
    /// The fraction of type t (0..MaxPixelTypes-1) in sample k (0 the oldest, size()-1 the latest).
    double fraction(int k, int t) const;

private:
    std::array<std::array<double, MaxPixelTypes>, Capacity> samples_{};
    int oldest_ = 0;
    int size_ = 0;
};

}  // namespace quorlith
