/*
 * Keeps the latest censuses in a ring that add fills and the getters read oldest first.
 */
#include "ui/DensityHistory.h"

namespace quorlith {

void DensityHistory::add(const SiteCensus& census, int64_t sweep) {
    // Once full, this is the oldest slot: (3 + 256) % 256 = 3.
    const int slot = (oldest_ + size_) % Capacity;
    sweeps_[slot] = sweep;
    for (int t = 0; t < MaxPixelTypes; ++t) {
        samples_[slot][t] = census.fraction(t);
    }
    if (size_ < Capacity) {
        ++size_;
    } else {
        oldest_ = (oldest_ + 1) % Capacity;
    }
}

void DensityHistory::clear() {
    oldest_ = 0;
    // Old samples stay stored, but size 0 makes the getters return 0.
    size_ = 0;
}

double DensityHistory::fraction(int k, int t) const {
    if (k < 0 || k >= size_ || t < 0 || t >= MaxPixelTypes) {
        return 0.0;
    }
    return samples_[(oldest_ + k) % Capacity][t];
}

int64_t DensityHistory::sweepOf(int k) const {
    if (k < 0 || k >= size_) {
        return 0;
    }
    return sweeps_[(oldest_ + k) % Capacity];
}

}  // namespace quorlith
