// Method notes. The row update runs once per type and lattice row after every sweep: up to
// 10 x 256 x 256 values. Two things make it fast without changing a bit:
// - "if the site holds t, add 1.0" becomes "subtract -1.0 or +0.0", chosen by an integer mask:
//   subtracting +0.0 leaves every double as it is (-0.0 included), x - (-1.0) is x + 1.0 by
//   definition, and no branch mispredicts on a random lattice; the mask is one AND;
// - the maximum is kept per lane and the lanes are combined at the end: the largest value does
//   not depend on the order of comparison, and "a > b ? a : b" is exactly what MAXPD computes,
//   NaN and signed zeros included.

#include "HistoryRow.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorlith {

namespace {

constexpr uint64_t kMinusOneBits = 0xBFF0000000000000ULL;

/// What the row update subtracts: -1.0 where the site holds t, +0.0 elsewhere.
inline double decrement(int site, int t) {
    const uint64_t holds = 0 - static_cast<uint64_t>(site == t);
    return std::bit_cast<double>(holds & kMinusOneBits);
}

inline double larger(double value, double largest) {
    return value > largest ? value : largest;
}

}  // namespace

double fadeHistoryRow(double* h, const int* site, int n, int t, double persistence,
                      double largest) {
    int j = 0;
#if defined(__SSE2__)
    const __m128d p = _mm_set1_pd(persistence);
    const __m128i type = _mm_set1_epi32(t);
    const __m128i minusOne = _mm_set1_epi64x(static_cast<int64_t>(kMinusOneBits));
    __m128d max01 = _mm_set1_pd(largest);
    __m128d max23 = max01;
    for (; j + 4 <= n; j += 4) {
        // Four sites' types, compared at once, each 32-bit mask widened to the 64 bits of a double.
        const __m128i holds =
            _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(site + j)), type);
        const __m128i holds01 = _mm_unpacklo_epi32(holds, holds);
        const __m128i holds23 = _mm_unpackhi_epi32(holds, holds);
        const __m128d sub01 = _mm_castsi128_pd(_mm_and_si128(holds01, minusOne));
        const __m128d sub23 = _mm_castsi128_pd(_mm_and_si128(holds23, minusOne));
        const __m128d v01 = _mm_sub_pd(_mm_mul_pd(p, _mm_loadu_pd(h + j)), sub01);
        const __m128d v23 = _mm_sub_pd(_mm_mul_pd(p, _mm_loadu_pd(h + j + 2)), sub23);
        _mm_storeu_pd(h + j, v01);
        _mm_storeu_pd(h + j + 2, v23);
        max01 = _mm_max_pd(v01, max01);
        max23 = _mm_max_pd(v23, max23);
    }
    double lanes[4];
    _mm_storeu_pd(lanes, max01);
    _mm_storeu_pd(lanes + 2, max23);
    for (const double lane : lanes) {
        largest = larger(lane, largest);
    }
#endif
    for (; j < n; ++j) {
        const double value = persistence * h[j] - decrement(site[j], t);
        h[j] = value;
        largest = larger(value, largest);
    }
    return largest;
}

double fadeHistoryOfType(double* history, int historyStride, const int* sites, int siteStride,
                         int iMax, int jMax, int t, double persistence) {
    double largest = 0.0;
    for (int i = 0; i < iMax; ++i) {
        largest = fadeHistoryRow(history + static_cast<ptrdiff_t>(i) * historyStride,
                                 sites + static_cast<ptrdiff_t>(i) * siteStride, jMax, t,
                                 persistence, largest);
    }
    return largest < 1.0 ? 1.0 : largest;
}

}  // namespace quorlith
