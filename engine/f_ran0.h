#pragma once
// The system's one random source: the C library's additive-feedback generator (the one behind
// glibc's rand) put through a 97-entry Bays-Durham shuffle, seeded once with 10.
//
// The raw generator is a local copy of glibc's TYPE_3 random_r, seeded as srand seeds it, so the
// sequence is the same on every platform and a draw takes no lock. The process-wide source is not
// thread-safe on its own: every caller holds the model's mutex (one model per process).

#include <cstdint>

namespace quorlith {

/// glibc's default rand(): r[k] = r[k-3] + r[k-31] (mod 2^32), result r[k] >> 1, 0..2^31-1.
class GlibcRand {
public:
    /// Seeds exactly as srand(seed) does.
    explicit GlibcRand(unsigned seed = 1);

    /// The next value, the one rand() would return.
    int next() {
        const uint32_t value = state_[front_] += state_[rear_];
        front_ = front_ + 1 == kDegree ? 0 : front_ + 1;
        rear_ = rear_ + 1 == kDegree ? 0 : rear_ + 1;
        return static_cast<int>(value >> 1);
    }

private:
    static constexpr int kDegree = 31;
    static constexpr int kSeparation = 3;
    uint32_t state_[kDegree];
    int front_ = kSeparation;
    int rear_ = 0;
};

/// The shuffled source. A default-constructed one is "not set up" and sets itself up at its
/// first draw, so every fresh instance yields the same sequence.
class Ran0 {
public:
    static constexpr int kSeed = 10;
    static constexpr int kTableSize = 97;

    /// Next uniform deviate in [0, 1 - 2^-31].
    double next() {
        if (iff_ == 0) {
            setUp();
        }
        // 97 * y and the scaling by 2^-31 are exact, so this equals 1 + 97 * y / 2^31 truncated.
        const int k = 1 + static_cast<int>(97.0 * y_ * kInverseMaxran);
        y_ = v_[k];
        v_[k] = static_cast<double>(rand_.next());
        return y_ * kInverseMaxran;
    }

    /// Uniform integer 1..n: floor(u * n) + 1 for n >= 1. u * n >= 0, so truncation is the floor.
    int nextInt(int n) { return static_cast<int>(next() * n) + 1; }

private:
    // Exact: the divisor 2^31 is a power of two, so multiplying by its inverse changes no bit.
    static constexpr double kInverseMaxran = 1.0 / 2147483648.0;

    void setUp();

    int iff_ = 0;
    double y_ = 0.0;
    double v_[kTableSize + 1] = {};  // slots 1..97; slot 0 unused
    GlibcRand rand_;
};

/// The process-wide source that every random choice of the system uses. Caller holds the model
/// mutex; tests may copy and restore it to replay a sequence.
Ran0& fRan0Source();

/// Next uniform deviate in [0, 1) from the process-wide source.
double fn_ran0();

/// Same as fn_ran0: the name the rest of the system calls.
double fRandReal();

/// Uniform integer 1..n (n >= 1) from the process-wide source; one draw.
int fRandInt(int n);

}  // namespace quorlith
