/*
 * Converts rows in blocks of sixteen values where SSE2 is there, and one value at a time
 * otherwise. In both directions the block loop leaves j at the first value not yet converted, and
 * the plain loop carries on from there.
 */
#include "engine/ByteRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorlith {

void narrowRow(const int* from, uint8_t* to, int n) {
    int j = 0;
#if defined(__SSE2__)
    for (; j + 16 <= n; j += 16) {
        const auto in = [&](int k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + j + 4 * k));
        };
        // Both packs saturate, which changes nothing for 0..255. Beyond that range the two loops
        // would disagree: 300 becomes 255 here but 44 in the plain loop.
        const __m128i low = _mm_packs_epi32(in(0), in(1));
        const __m128i high = _mm_packs_epi32(in(2), in(3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), _mm_packus_epi16(low, high));
    }
#endif
    for (; j < n; ++j) {
        to[j] = static_cast<uint8_t>(from[j]);
    }
}

void widenRow(const uint8_t* from, int* to, int n) {
    int j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= n; j += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + j));
        // Interleaving with zero bytes widens without a sign, so 200 stays 200.
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        const auto out = [&](int k, __m128i v) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j + 4 * k), v);
        };
        out(0, _mm_unpacklo_epi16(low, zero));
        out(1, _mm_unpackhi_epi16(low, zero));
        out(2, _mm_unpacklo_epi16(high, zero));
        out(3, _mm_unpackhi_epi16(high, zero));
    }
#endif
    for (; j < n; ++j) {
        to[j] = from[j];
    }
}

}  // namespace quorlith
