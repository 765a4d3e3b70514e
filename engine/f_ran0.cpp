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
        v_[k] = static_cast<uint32_t>(rand_.next());
        nextSlot_[k] = slotFor(v_[k]);
    }
    slot_ = slotFor(static_cast<uint32_t>(rand_.next()));
}

void Ran0::refill() {
    if (iff_ == 0) {
        setUp();
    }
    // Bays-Durham: hand out the value waiting in the selected slot, put a fresh one there, and
    // let the value handed out select the next slot.
    // Work on local copies: the compiler then keeps the generator's indices in registers.
    GlibcRand source = rand_;
    int k = slot_;
    for (uint32_t& out : ahead_) {
        out = v_[k];
        const int next = nextSlot_[k];
        const auto fresh = static_cast<uint32_t>(source.next());
        v_[k] = fresh;
        nextSlot_[k] = slotFor(fresh);
        k = next;
    }
    rand_ = source;
    slot_ = k;
    aheadPos_ = 0;
}

Ran0& fRan0Source() {
    static Ran0 source;
    return source;
}

double fn_ran0() { return fRan0Source().next(); }

double fRandReal() { return fn_ran0(); }

int fRandInt(int n) { return fRan0Source().nextInt(n); }

}  // namespace quorlith
