#include "f_ran0.h"

namespace quorlith {

GlibcRand::GlibcRand(unsigned seed) {
    // srandom_r for TYPE_3: a Lehmer sequence fills the table (Schrage's method avoids overflow),
    // then 310 values are discarded.
    constexpr int32_t kModulus = 2147483647;
    int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
    state_[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < kDegree; ++i) {
        const int32_t hi = word / 127773;
        const int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) {
            word += kModulus;
        }
        state_[i] = static_cast<uint32_t>(word);
    }
    for (int i = 0; i < kDegree * 10; ++i) {
        next();
    }
}

void Ran0::setUp() {
    iff_ = 1;
    rand_ = GlibcRand(kSeed);
    for (int k = 0; k < kTableSize; ++k) {
        rand_.next();
    }
    for (int k = 1; k <= kTableSize; ++k) {
        v_[k] = static_cast<double>(rand_.next());
    }
    y_ = static_cast<double>(rand_.next());
}

Ran0& fRan0Source() {
    static Ran0 source;
    return source;
}

double fn_ran0() { return fRan0Source().next(); }

double fRandReal() { return fn_ran0(); }

int fRandInt(int n) { return fRan0Source().nextInt(n); }

}  // namespace quorlith
