#include "engine/AcceptanceCache.h"

namespace quorlith {

AcceptanceCache::AcceptanceCache() {
    // A signalling-NaN pattern that arithmetic never produces; its stored weight, 1.0, is still
    // the right answer for a NaN.
    for (int k = 0; k < (1 << kLog2Size); ++k) {
        key_[k] = 0x7FF0000000000001ULL;
        weight_[k] = 1.0;
    }
}

}  // namespace quorlith
