/*
 * Seeds, copies, saves and restores the random source behind the engine's draws: a generator that
 * keeps its recent words in a ring, and a table of linked entries filled from its output. The
 * links and the selected entry are pointers into the object's own table, so copying and restoring
 * rebuild them instead of taking them over. An open stream holds a place of its own in the
 * sequence, hence the asserts. The free functions share one process-wide source, so a draw through
 * one moves the sequence on for the others.
 */
#include "engine/f_ran0.h"

#include <cassert>

namespace quorlith {

GlibcRand::GlibcRand(unsigned seed) {
    // srandom_r for TYPE_3: a Lehmer sequence gives r[0..30] (Schrage's method avoids overflow),
    // r[31..33] repeat r[0..2], and the sums start at r[34]; the first 310 are discarded.
    constexpr int32_t kModulus = 2147483647;
    constexpr int kDegree = 31;
    uint32_t r[kDegree + 3];
    // From 0 the Lehmer sequence would stay at 0.
    int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
    r[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < kDegree; ++i) {
        const int32_t hi = word / 127773;
        const int32_t lo = word % 127773;
        // Equals 16807 * word modulo kModulus without leaving 32 bits: word = 127773 gives hi = 1,
        // lo = 0 and -2836, which becomes 2147480811 below.
        word = 16807 * lo - 2836 * hi;
        if (word < 0) {
            word += kModulus;
        }
        r[i] = static_cast<uint32_t>(word);
    }
    for (int i = kDegree; i < kDegree + 3; ++i) {
        r[i] = r[i - kDegree];
    }
    // Only the latest 31 words, r[3..33], are needed: the first sum, r[34], reaches back no
    // further than r[3].
    for (uint32_t i = 3; i < kDegree + 3; ++i) {
        ring_[i & kMask] = r[i];
    }
    k_ = kDegree + 3;
    for (int i = 0; i < kDegree * 10; ++i) {
        next();
    }
}

Ran0& Ran0::operator=(const Ran0& other) {
    if (this == &other) {
        return *this;
    }
    // The stream would hand its place back over the state assigned here.
    assert(!streamOpen_ && "Ran0: assigned to while a stream of it exists");
    seed_ = other.seed_;
    isSetUp_ = other.isSetUp_;
    for (int k = 0; k <= kTableSize; ++k) {
        table_[k].value = other.table_[k].value;
        // Carried over as an offset: a link to entry 5 of the other table becomes one to entry 5
        // here. A copied pointer would dangle once a temporary source is gone, as in fRan0Reseed.
        table_[k].next = other.table_[k].next == nullptr
                             ? nullptr
                             : table_ + (other.table_[k].next - other.table_);
    }
    selected_ = other.selected_ == nullptr ? nullptr : table_ + (other.selected_ - other.table_);
    rand_ = other.rand_;
    return *this;
}

Ran0::State Ran0::state() const {
    assert(!streamOpen_ && "Ran0: state read while a stream of it exists");
    State state;
    state.seed = seed_;
    state.setUp = isSetUp_;
    rand_.copyRecent(state.recent);
    if (isSetUp_) {
        for (int k = 0; k < kTableSize; ++k) {
            state.table[k] = table_[k + 1].value;
        }
        // Kept as an index, which means the same in whatever object restores it.
        state.selected = static_cast<int>(selected_ - table_);
    }
    return state;
}

bool Ran0::restore(const State& state) {
    assert(!streamOpen_ && "Ran0: restored while a stream of it exists");
    constexpr uint32_t kMostRaw = 0x7fffffffU;
    // Everything is checked before the first write, so a refused state leaves the object as it
    // was.
    bool valid = state.seed >= kMinSeed && state.seed <= kMaxSeed;
    if (state.setUp) {
        valid = valid && state.selected >= 1 && state.selected <= kTableSize;
        for (const uint32_t value : state.table) {
            valid = valid && value <= kMostRaw;
        }
    }
    if (!valid) {
        return false;
    }
    seed_ = state.seed;
    isSetUp_ = state.setUp;
    if (!isSetUp_) {
        // The saved words and table are ignored here, since setUp derives both from seed_.
        rand_ = GlibcRand();
        selected_ = nullptr;
        return true;
    }
    rand_.resume(state.recent);
    // Each entry's link follows from its value, as every draw sets it.
    for (int k = 1; k <= kTableSize; ++k) {
        table_[k].value = state.table[k - 1];
        table_[k].next = entryFor(table_, table_[k].value);
    }
    selected_ = table_ + state.selected;
    return true;
}

void Ran0::setUp() {
    isSetUp_ = true;
    rand_ = GlibcRand(seed_);
    for (int k = 0; k < kTableSize; ++k) {
        rand_.next();
    }
    for (int k = 1; k <= kTableSize; ++k) {
        table_[k].value = static_cast<uint32_t>(rand_.next());
        table_[k].next = entryFor(table_, table_[k].value);
    }
    // One output beyond the table's fill picks the first entry, so setting up takes 2 * kTableSize
    // + 1 outputs in a fixed order.
    selected_ = entryFor(table_, static_cast<uint32_t>(rand_.next()));
}

Ran0& fRan0Source() {
    static Ran0 source;
    return source;
}

void fRan0Reseed(unsigned seed) {
    // Assigns in place, so references from fRan0Source stay valid and go on from the new seed.
    fRan0Source() = Ran0(seed);
}

double fn_ran0() {
    return fRan0Source().next();
}

double fRandReal() {
    return fn_ran0();
}

int fRandInt(int n) {
    return fRan0Source().nextInt(n);
}

}  // namespace quorlith
