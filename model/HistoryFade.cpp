// Method notes. The fade runs once per type after every sweep: up to 10 x 256 x 256 values. Three
// things make it fast without changing a bit:
// - "if the site holds t, add 1.0" becomes "subtract -1.0 or +0.0", chosen by an integer mask:
//   subtracting +0.0 leaves every double as it is (-0.0 included), x - (-1.0) is x + 1.0 by
//   definition, and no branch mispredicts on a random lattice; the mask is one AND;
// - the maximum is kept per lane over the whole plane and the lanes are combined at the end: the
//   largest value does not depend on the order of comparison, and "a > b ? a : b" is exactly what
//   MAXPD computes, NaN and signed zeros included;
// - where the processor has AVX2, a kernel compiled for it alone is chosen at run time: half the
//   instructions of the SSE2 one, with the same rounding, while the build stays portable. After
//   each sweep the fade is bound by its memory traffic rather than by its instructions.
// What was measured, and the lazy and blocked fades that were rejected: docs/engine-performance.md.

#include "model/HistoryFade.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/StdCompat.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUORLITH_AVX2_FADE 1
#endif

namespace quorlith {

namespace {

constexpr uint64_t kMinusOneBits = 0xBFF0000000000000ULL;

/// What the update subtracts: -1.0 where the site holds t, +0.0 elsewhere.
inline double decrement(int site, int t) {
    const uint64_t holds = 0 - static_cast<uint64_t>(site == t);
    return stdcompat::bit_cast<double>(holds & kMinusOneBits);
}

inline double larger(double value, double largest) {
    return value > largest ? value : largest;
}

/// The scalar update of sites j..n-1 of a row: the definition, and the tail of the vector kernels.
inline double fadeRowTail(double* h, const int* site, int j, int n, int t, double persistence,
                          double largest) {
    for (; j < n; ++j) {
        const double value = persistence * h[j] - decrement(site[j], t);
        h[j] = value;
        largest = larger(value, largest);
    }
    return largest;
}

/// Fades a plane row by row: fadeVectorPart(h, site, n) fades the first sites of a row of n with
/// vector instructions, keeping its own lanes' maxima, and returns where the scalar tail starts.
/// Returns the tails' largest value. Always inlined, so that it is compiled for the instruction
/// set of the kernel that calls it.
template <typename FadeVectorPart>
[[gnu::always_inline]] inline double fadeRows(double* history, int historyStride, const int* sites,
                                              int siteStride, int iMax, int jMax, int t,
                                              double persistence, FadeVectorPart fadeVectorPart) {
    double largest = 0.0;
    for (int i = 0; i < iMax; ++i) {
        double* h = history + static_cast<ptrdiff_t>(i) * historyStride;
        const int* site = sites + static_cast<ptrdiff_t>(i) * siteStride;
        const int tail = fadeVectorPart(h, site, jMax);
        largest = fadeRowTail(h, site, tail, jMax, t, persistence, largest);
    }
    return largest;
}

/// The largest of `largest` and a vector's lanes.
template <size_t N>
inline double largerOfLanes(const double (&lanes)[N], double largest) {
    for (const double lane : lanes) {
        largest = larger(lane, largest);
    }
    return largest;
}

double fadePlaneScalar(double* history, int historyStride, const int* sites, int siteStride,
                       int iMax, int jMax, int t, double persistence) {
    return fadeRows(history, historyStride, sites, siteStride, iMax, jMax, t, persistence,
                    [](double*, const int*, int) { return 0; });
}

#if defined(__SSE2__)
double fadePlaneSse2(double* history, int historyStride, const int* sites, int siteStride, int iMax,
                     int jMax, int t, double persistence) {
    const __m128d p = _mm_set1_pd(persistence);
    const __m128i type = _mm_set1_epi32(t);
    const __m128i minusOne = _mm_set1_epi64x(static_cast<int64_t>(kMinusOneBits));
    __m128d max01 = _mm_setzero_pd();
    __m128d max23 = _mm_setzero_pd();
    const double tails = fadeRows(
        history, historyStride, sites, siteStride, iMax, jMax, t, persistence,
        [&](double* h, const int* site, int n) {
            int j = 0;
            for (; j + 4 <= n; j += 4) {
                // Four sites' types compared at once, each 32-bit mask widened to a double's 64.
                const __m128i holds = _mm_cmpeq_epi32(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(site + j)), type);
                const __m128d sub01 =
                    _mm_castsi128_pd(_mm_and_si128(_mm_unpacklo_epi32(holds, holds), minusOne));
                const __m128d sub23 =
                    _mm_castsi128_pd(_mm_and_si128(_mm_unpackhi_epi32(holds, holds), minusOne));
                const __m128d v01 = _mm_sub_pd(_mm_mul_pd(p, _mm_loadu_pd(h + j)), sub01);
                const __m128d v23 = _mm_sub_pd(_mm_mul_pd(p, _mm_loadu_pd(h + j + 2)), sub23);
                _mm_storeu_pd(h + j, v01);
                _mm_storeu_pd(h + j + 2, v23);
                max01 = _mm_max_pd(v01, max01);
                max23 = _mm_max_pd(v23, max23);
            }
            return j;
        });
    double lanes[4];
    _mm_storeu_pd(lanes, max01);
    _mm_storeu_pd(lanes + 2, max23);
    return largerOfLanes(lanes, tails);
}
#endif

#if defined(QUORLITH_AVX2_FADE)
/// Four sites from h and site on: their types compared at once, each 32-bit mask widened to a
/// double's 64; `max` takes the new values.
__attribute__((target("avx2"))) inline void fadeFour(double* h, const int* site, __m256d p,
                                                     __m128i type, __m256i minusOne, __m256d& max) {
    const __m128i holds =
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(site)), type);
    const __m256d sub =
        _mm256_castsi256_pd(_mm256_and_si256(_mm256_cvtepi32_epi64(holds), minusOne));
    const __m256d value = _mm256_sub_pd(_mm256_mul_pd(p, _mm256_loadu_pd(h)), sub);
    _mm256_storeu_pd(h, value);
    max = _mm256_max_pd(value, max);
}

__attribute__((target("avx2"))) double fadePlaneAvx2(double* history, int historyStride,
                                                     const int* sites, int siteStride, int iMax,
                                                     int jMax, int t, double persistence) {
    const __m256d p = _mm256_set1_pd(persistence);
    const __m128i type = _mm_set1_epi32(t);
    const __m256i minusOne = _mm256_set1_epi64x(static_cast<int64_t>(kMinusOneBits));
    __m256d max0 = _mm256_setzero_pd();
    __m256d max1 = _mm256_setzero_pd();
    const auto fadeRow = [&](double* h, const int* site, int n) __attribute__((target("avx2"))) {
        int j = 0;
        for (; j + 8 <= n; j += 8) {  // two independent chains of maxima
            fadeFour(h + j, site + j, p, type, minusOne, max0);
            fadeFour(h + j + 4, site + j + 4, p, type, minusOne, max1);
        }
        if (j + 4 <= n) {
            fadeFour(h + j, site + j, p, type, minusOne, max0);
            j += 4;
        }
        return j;
    };
    const double tails =
        fadeRows(history, historyStride, sites, siteStride, iMax, jMax, t, persistence, fadeRow);
    double lanes[8];
    _mm256_storeu_pd(lanes, max0);
    _mm256_storeu_pd(lanes + 4, max1);
    return largerOfLanes(lanes, tails);
}
#endif

}  // namespace

std::vector<PlaneFadeKernel> planeFadesOnThisMachine() {
    std::vector<PlaneFadeKernel> kernels;
#if defined(QUORLITH_AVX2_FADE)
    if (__builtin_cpu_supports("avx2")) {
        kernels.push_back({"AVX2", fadePlaneAvx2});
    }
#endif
#if defined(__SSE2__)
    kernels.push_back({"SSE2", fadePlaneSse2});
#endif
    kernels.push_back({"scalar", fadePlaneScalar});
    return kernels;
}

double fadeHistoryOfType(double* history, int historyStride, const int* sites, int siteStride,
                         int iMax, int jMax, int t, double persistence) {
    static const PlaneFade fastest = planeFadesOnThisMachine().front().fade;
    const double largest =
        fastest(history, historyStride, sites, siteStride, iMax, jMax, t, persistence);
    return largest < 1.0 ? 1.0 : largest;
}

}  // namespace quorlith
