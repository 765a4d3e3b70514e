#pragma once
// The sweep's cache of acceptance weights. Assumes nothing of the lattice or the rules: it must
// return for every energy change exactly what computeWeight, the plain functions' weight, returns.

#include <cmath>
#include <cstdint>

#include "engine/StdCompat.h"

namespace quorlith {

/// Remembers min(1, exp(-dE)) (1 where it is not a number) per bit pattern of dE. exp is a pure
/// function, so a hit returns exactly what a call would; a system has few distinct energy changes.
class AcceptanceCache {
public:
    AcceptanceCache();
    double weight(double dE) {
        const auto bits = stdcompat::bit_cast<uint64_t>(dE);
        const auto slot = static_cast<unsigned>((bits * 0x9E3779B97F4A7C15ULL) >> (64 - kLog2Size));
        if (key_[slot] != bits) {
            key_[slot] = bits;
            weight_[slot] = computeWeight(dE);
        }
        return weight_[slot];
    }
    /// min(1, exp(-dE)), 1 where it is not a number: the weight of the plain functions.
    /// Inline, as in the plain path: a call on the sweep's miss path would make the hot loops
    /// keep their values around it.
    static double computeWeight(double dE) noexcept {
        const double e = std::exp(-dE);
        if (std::isnan(e)) {
            return 1.0;
        }
        return e < 1.0 ? e : 1.0;
    }

private:
    /// Large enough that the sample systems' distinct energy changes rarely collide.
    static constexpr int kLog2Size = 10;
    uint64_t key_[1 << kLog2Size];
    double weight_[1 << kLog2Size];
};

}  // namespace quorlith
