#pragma once
// The system's one random source: the C library's additive-feedback generator (the one behind
// glibc's rand) put through a 97-entry Bays-Durham shuffle, seeded once with 10.
//
// The raw generator is a local copy of glibc's TYPE_3 random_r, seeded as srand seeds it, so the
// sequence is the same on every platform and a draw takes no lock. The process-wide source is not
// thread-safe on its own: every caller holds the model's mutex (one model per process).

#include <cassert>
#include <cstdint>

namespace quorlith {

/// glibc's default rand(): r[k] = r[k-3] + r[k-31] (mod 2^32), result r[k] >> 1, 0..2^31-1.
/// The last 32 values are kept in a ring indexed by k mod 32, which needs no wrap test.
class GlibcRand {
public:
    /// Seeds exactly as srand(seed) does.
    explicit GlibcRand(unsigned seed = 1);

    /// The next value, the one rand() would return.
    int next() {
        const uint32_t value = ring_[(k_ - 31) & kMask] + ring_[(k_ - 3) & kMask];
        ring_[k_ & kMask] = value;
        ++k_;
        return static_cast<int>(value >> 1);
    }

    /// The number of past values that determine the generator's future.
    static constexpr int kHistory = 32;

    /// Copies r[k-32..k-1], oldest first, so that the sequence can be made on elsewhere.
    void copyRecent(uint32_t recent[kHistory]) const {
        for (uint32_t m = 0; m < kHistory; ++m) {
            recent[m] = ring_[(k_ - kHistory + m) & kMask];
        }
    }

    /// Takes over a sequence made on elsewhere, of which `recent` holds the last 32 values,
    /// oldest first. Only the ring's order relative to k_ matters, so k_ starts afresh.
    void resume(const uint32_t recent[kHistory]) {
        k_ = kHistory;
        for (uint32_t m = 0; m < kHistory; ++m) {
            ring_[m] = recent[m];
        }
    }

private:
    static constexpr uint32_t kMask = kHistory - 1;
    uint32_t ring_[kHistory] = {};
    uint32_t k_ = 0;  // index of the next value of r
};

/// Turns raw values 0..2^31-1 from Source::nextRaw() into the two kinds of draw.
template <class Source>
class RawDraws {
public:
    /// Next uniform deviate in [0, 1 - 2^-31]: raw / 2^31.
    double next() { return deviateFromRaw(raw()); }

    /// Uniform integer 1..n: floor(u * n) + 1 for n >= 1.
    int nextInt(int n) { return intFromRaw(raw(), n); }

    /// nextInt for 1 <= n < 2^22 (lattice sides, list positions, types, neighbours), without
    /// the test for larger n.
    int nextSmallInt(int n) { return smallIntFromRaw(raw(), n); }

    /// The deviate that raw value `value` gives, as next() makes it.
    static double deviateFromRaw(uint32_t value) {
        return static_cast<double>(value) * kInverseMaxran;
    }

    /// The integer draw that raw value `value` gives: floor(value / 2^31 * n) + 1.
    static int intFromRaw(uint32_t value, int n) {
        if (n < kExactIntLimit) {
            return smallIntFromRaw(value, n);
        }
        return static_cast<int>(static_cast<double>(value) * kInverseMaxran * n) + 1;
    }

    /// intFromRaw for 1 <= n < 2^22: value * n < 2^53, so u * n = value * n / 2^31 is exact in
    /// double and its floor is the integer shift, the same result without floating point.
    static int smallIntFromRaw(uint32_t value, int n) {
        const uint64_t scaled = static_cast<uint64_t>(value) * static_cast<uint32_t>(n);
        return static_cast<int>(scaled >> 31) + 1;
    }

private:
    // The divisor 2^31 is a power of two, so multiplying by its inverse changes no bit.
    static constexpr double kInverseMaxran = 1.0 / 2147483648.0;
    static constexpr int kExactIntLimit = 1 << 22;
    uint32_t raw() { return static_cast<Source*>(this)->nextRaw(); }
};

/// The shuffled source. A new one is "not set up" and sets itself up at its first draw, so every
/// fresh instance with the same seed yields the same sequence. Each draw takes one step of the
/// shuffle: in a hot loop, the chain of dependent loads from draw to draw then runs beside the
/// loop's other work instead of in bursts of its own.
class Ran0 : public RawDraws<Ran0> {
    /// A table entry: the value waiting there and the entry that value will select, so that the
    /// draw-to-draw chain is one pointer load.
    struct Slot {
        Slot* next = nullptr;
        uint32_t value = 0;
    };

public:
    static constexpr int kSeed = 10;
    /// Seeds that give distinct streams: the raw generator's Lehmer seeding works modulo
    /// 2^31 - 1, and srand treats 0 as 1.
    static constexpr unsigned kMinSeed = 1;
    static constexpr unsigned kMaxSeed = 2147483646;
    static constexpr int kTableSize = 97;

    /// Everything that decides the source's future draws, in plain numbers, so that a run can
    /// be continued exactly in another process.
    struct State {
        unsigned seed = kSeed;
        bool setUp = false;               ///< false: the rest is unused (a fresh source)
        uint32_t table[kTableSize] = {};  ///< the values waiting in entries 1..97
        int selected = 1;                 ///< the entry the next draw comes from, 1..97
        uint32_t recent[GlibcRand::kHistory] =
            {};  ///< the raw generator's last values, oldest first
    };

    Ran0() = default;
    /// A source whose raw generator is seeded with `seed` (kMinSeed..kMaxSeed) instead of kSeed.
    explicit Ran0(unsigned seed) : seed_(seed) {}
    Ran0(const Ran0& other) : RawDraws(other) { *this = other; }
    Ran0& operator=(const Ran0& other);

    /// The source's state now. Not while a stream of it exists.
    State state() const;
    /// Continues from `state`; false (and nothing changed) for a state no source can be in: a
    /// seed outside kMinSeed..kMaxSeed, an entry outside 1..97, a value above 2^31 - 1. Not while
    /// a stream of it exists.
    bool restore(const State& state);

    /// Draws straight from the source need no room made for them (see Stream::reserve).
    void reserve(int /*draws*/) {}

    /// The raw value that waited in the table (0..2^31-1). Not while a stream of this source
    /// exists: the stream holds the shuffle's place and hands it back when it ends.
    uint32_t nextRaw() {
        assert(!streamOpen_ && "Ran0: a draw from the source while a stream of it exists");
        if (!isSetUp_) [[unlikely]] {
            setUp();
        }
        return shuffle(table_, selected_, static_cast<uint32_t>(rand_.next()));
    }

    /// The same draws as the source itself, for one hot loop. The shuffle's place and the
    /// generator's position are scalars that the compiler can keep in registers, and the
    /// generator makes its values into a straight buffer (r[k] = r[k-3] + r[k-31] without index
    /// wrapping). The loop reserves the most it can take before each step; a draw checks that
    /// it stays within the buffer only in builds with assertions. The position is handed back
    /// when the stream ends; nothing else may draw from the source while a stream of it exists
    /// (asserted, as is a second stream of the same source).
    class Stream : public RawDraws<Stream> {
    public:
        explicit Stream(Ran0& source) : source_(source) {
            assert(!source.streamOpen_ && "Ran0::Stream: a second stream of the same source");
            source.streamOpen_ = true;
            if (!source.isSetUp_) {
                source.setUp();
            }
            selected_ = source.selected_;
            source.rand_.copyRecent(source.made_);
            next_ = source.made_ + GlibcRand::kHistory;
            end_ = next_ + kMadeCapacity;
        }
        ~Stream() {
            source_.selected_ = selected_;
            source_.rand_.resume(next_ - GlibcRand::kHistory);
            source_.streamOpen_ = false;
        }
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

        /// The most draws that one reservation may make room for.
        static constexpr int kMostReserved = 256;

        /// Makes room for `draws` (0..kMostReserved) draws, each by nextRaw or nextRawIf.
        void reserve(int draws) {
            assert(draws >= 0 && draws <= kMostReserved &&
                   "Ran0::Stream::reserve: more draws than one reservation may make room for");
            if (end_ - next_ < draws) [[unlikely]] {
                restart();
            }
        }

        uint32_t nextRaw() { return shuffle(source_.table_, selected_, make()); }

        /// Draws the next raw value if `take`; otherwise only looks at it (the value the next
        /// draw gives). Without a branch, for a draw that happens on a coin toss.
        uint32_t nextRawIf(bool take) {
            Slot* const entry = selected_;
            const uint32_t value = entry->value;
            Slot* const next = entry->next;
            assert(next_ < end_ && "Ran0::Stream: a draw beyond the room reserved in its buffer");
            // Made in any case; a value not taken is made again, over it, by the next draw.
            const uint32_t fresh = next_[-31] + next_[-3];
            *next_ = fresh;
            next_ += static_cast<int>(take);
            // A value not taken is written to the unused slot 0 instead of the entry: one
            // selection of the place instead of one of each field.
            Slot* const written = select(take, entry, source_.table_);
            written->value = fresh >> 1;
            written->next = entryFor(source_.table_, fresh >> 1);
            selected_ = select(take, next, entry);
            return value;
        }

    private:
        /// `take ? taken : kept` without a branch: with a conditional expression the compiler
        /// may branch on take, a coin toss. On x86-64 one conditional move, which adds a cycle
        /// to the draw-to-draw chain where a mask adds three.
        static Slot* select(bool take, Slot* taken, Slot* kept) {
#if defined(__x86_64__) && defined(__GNUC__)
            asm("test %[take], %[take]\n\tcmovnz %[taken], %[kept]"
                : [kept] "+r"(kept)
                : [taken] "r"(taken), [take] "r"(static_cast<uint32_t>(take))
                : "cc");
            return kept;
#else
            const uintptr_t takeMask = 0U - static_cast<uintptr_t>(take);
            const auto a = reinterpret_cast<uintptr_t>(taken);
            const auto b = reinterpret_cast<uintptr_t>(kept);
            return reinterpret_cast<Slot*>(b ^ ((a ^ b) & takeMask));
#endif
        }

        /// The generator's next value, 0..2^31-1.
        uint32_t make() {
            assert(next_ < end_ && "Ran0::Stream: a draw beyond the room reserved in its buffer");
            const uint32_t value = next_[-31] + next_[-3];
            *next_++ = value;
            return value >> 1;
        }

        /// Moves the last 32 values made to the front of the buffer.
        void restart() {
            uint32_t* const front = source_.made_;
            for (int m = 0; m < GlibcRand::kHistory; ++m) {
                front[m] = next_[m - GlibcRand::kHistory];
            }
            next_ = front + GlibcRand::kHistory;
        }

        Ran0& source_;
        Slot* selected_ = nullptr;
        uint32_t* next_ = nullptr;  // where the generator's next value goes
        uint32_t* end_ = nullptr;   // the end of the buffer
    };

private:
    /// The entry that a raw value y selects next, &table[1 + floor(97 * y / 2^31)], exact in
    /// integers, with the scaling by the entry's size folded into the shift. The factor
    /// 97 * 2^24, its 2^24 shifted out again, makes the compiler multiply once instead of
    /// building 97 y from a shift and two adds. An entry is 16 bytes with 8-byte pointers and 8
    /// with 4-byte ones (WebAssembly).
    static Slot* entryFor(Slot* table, uint32_t y) {
        static_assert(sizeof(Slot) == 8 || sizeof(Slot) == 16);
        constexpr int kSlotShift = sizeof(Slot) == 16 ? 4 : 3;
        const uint64_t offset = (((UINT64_C(97) << 24) * y) >> (55 - kSlotShift)) &
                                ~static_cast<uint64_t>(sizeof(Slot) - 1);
        return reinterpret_cast<Slot*>(reinterpret_cast<char*>(table + 1) + offset);
    }

    /// Bays-Durham: hands out the value waiting in the selected entry, puts `fresh` there, and
    /// lets the value handed out select the next entry.
    static uint32_t shuffle(Slot* table, Slot*& selected, uint32_t fresh) {
        Slot* const entry = selected;
        const uint32_t value = entry->value;
        selected = entry->next;
        entry->value = fresh;
        entry->next = entryFor(table, fresh);
        return value;
    }

    void setUp();

    unsigned seed_ = kSeed;
    bool isSetUp_ = false;  // the table is filled; a fresh source fills it at its first draw
    /// Whether a Stream of this source exists: then only the stream draws. Not copied.
    bool streamOpen_ = false;
    /// The shuffle table, slots 1..97; slot 0 takes the writes of draws not taken (nextRawIf).
    Slot table_[kTableSize + 1] = {};
    Slot* selected_ = nullptr;  // the entry that the next draw comes from
    GlibcRand rand_;
    /// A stream's buffer of the generator's values: the 32 before them, then the values made.
    /// Scratch: not copied, and meaningless while no stream exists.
    static constexpr int kMadeCapacity = 4 * Stream::kMostReserved;
    uint32_t made_[GlibcRand::kHistory + kMadeCapacity];
};

/// The process-wide source that every random choice of the system uses. Caller holds the model
/// mutex; tests may copy and restore it to replay a sequence.
Ran0& fRan0Source();

/// Starts the process-wide source afresh from `seed` (Ran0::kMinSeed..kMaxSeed); seed kSeed gives
/// the sequence of a fresh process. Caller holds the model mutex or has no model running.
void fRan0Reseed(unsigned seed);

/// Next uniform deviate in [0, 1) from the process-wide source.
double fn_ran0();

/// Same as fn_ran0: the name the rest of the system calls.
double fRandReal();

/// Uniform integer 1..n (n >= 1) from the process-wide source; one draw.
int fRandInt(int n);

}  // namespace quorlith
