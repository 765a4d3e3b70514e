/*
 * Checks the random source against a plain shuffle over the C library's rand(), which serves as
 * the reference for both default and chosen seeds. The generator beneath is first compared with
 * rand() by itself, so a mismatch there can be told from one in the shuffle. The remaining tests
 * compare sources with each other: copies, streams, restored states and the process-wide functions
 * must all continue one sequence without losing or repeating a draw. Values are compared exactly,
 * since each deviate is a 31-bit integer divided by 2^31, which a double holds without rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/f_ran0.h"

namespace quorlith {
namespace {

TEST(GlibcRandTest, MatchesTheCLibraryRandValueByValue) {
    // Seed 0 is a case of its own: glibc's srand treats it as 1.
    for (const unsigned seed : {10U, 1U, 0U, 12345U}) {
        std::srand(seed);
        GlibcRand local(seed);
        for (int k = 0; k < 20000; ++k) {
            ASSERT_EQ(local.next(), std::rand()) << "seed " << seed << " value " << k;
        }
    }
}

/// The shuffle written out over the C library's rand(), one value at a time.
class LiteralShuffle {
public:
    // Uses up 195 values before the first draw: 97 thrown away, 97 for the table and one for y_.
    // The state of rand() belongs to the whole process, so only one LiteralShuffle can be in use
    // at a time, with no other call of rand() in between.
    explicit LiteralShuffle(unsigned seed = 10) {
        std::srand(seed);
        for (int k = 0; k < 97; ++k) {
            std::rand();
        }
        for (int k = 1; k <= 97; ++k) {
            v_[k] = std::rand();
        }
        y_ = std::rand();
    }
    double next() {
        // The previous output picks the slot. With y_ below 2^31 the truncated result stays within
        // 1 to 97; for example y_ = 2^30 gives 1 + 48.5, so slot 49.
        const int k = static_cast<int>(1 + 97.0 * y_ / 2147483648.0);
        y_ = v_[k];
        // The slot is refilled only after its value has been taken as the output, and that output
        // also picks the next slot.
        v_[k] = std::rand();
        return y_ / 2147483648.0;
    }

private:
    // Slots 1 to 97 are used; index 0 stays empty so that the indices match the formula in next().
    double v_[98] = {};
    double y_ = 0.0;
};

// Fixed numbers pin the default sequence without relying on the C library.
TEST(Ran0Test, FirstValuesOfAFreshSource) {
    Ran0 source;
    EXPECT_EQ(source.next(), 0.32136549381539226);
    EXPECT_EQ(source.next(), 0.84746248042210937);
    EXPECT_EQ(source.next(), 0.35341121396049857);
}

TEST(Ran0Test, FollowsTheShuffleOverRandAcrossManyRefills) {
    LiteralShuffle literal;
    Ran0 source;
    for (int k = 0; k < 100000; ++k) {
        const double value = source.next();
        ASSERT_EQ(value, literal.next()) << "draw " << k;
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
    }
}

TEST(Ran0Test, ASeededSourceFollowsTheShuffleOverRandSeededSo) {
    for (const unsigned seed : {Ran0::kMinSeed, 11U, 12345U, Ran0::kMaxSeed}) {
        LiteralShuffle literal(seed);
        Ran0 source(seed);
        const Ran0 unsetCopy = source;  // the seed travels with a copy made before the first draw
        Ran0 copy = unsetCopy;
        for (int k = 0; k < 2000; ++k) {
            // Drawn once per step and compared with both sources, because a second call would
            // advance the reference.
            const double expected = literal.next();
            ASSERT_EQ(source.next(), expected) << "seed " << seed << " draw " << k;
            ASSERT_EQ(copy.next(), expected) << "copy, seed " << seed << " draw " << k;
        }
    }
}

TEST(Ran0Test, ReseedingTheProcessWideSourceWithTheDefaultSeedStartsItAfresh) {
    const Ran0 saved = fRan0Source();
    Ran0 fresh;
    fRan0Reseed(Ran0::kSeed);
    for (int k = 0; k < 1000; ++k) {
        ASSERT_EQ(fn_ran0(), fresh.next()) << k;
    }
    fRan0Reseed(11);
    Ran0 eleven(11);
    EXPECT_EQ(fn_ran0(), eleven.next());
    fRan0Source() = saved;
}

// For example, the first deviate 0.3213... with n = 8 gives 2.57, floor 2, result 3. With n =
// 2147483647 the largest deviate, 1 - 2^-31, gives 2147483646 + 1, which still fits an int.
TEST(Ran0Test, IntegersAreTheFloorOfTheDeviateTimesN) {
    // The integer path for small n and the double path for large n both equal floor(u * n) + 1.
    for (const int n : {1, 2, 8, 97, 254, 4194303, 4194304, 1 << 30, 2147483647}) {
        Ran0 ints;
        Ran0 reals;
        for (int k = 0; k < 5000; ++k) {
            const int expected = static_cast<int>(std::floor(reals.next() * n) + 1.0);
            const int got = ints.nextInt(n);
            ASSERT_EQ(got, expected) << "n " << n << " draw " << k;
            ASSERT_GE(got, 1);
            ASSERT_LE(got, n);
        }
    }
}

// The result can only be 1, yet the draw must still be taken, or every later value would shift by
// one place.
TEST(Ran0Test, RandIntOfOneConsumesOneDraw) {
    Ran0 a;
    Ran0 b;
    EXPECT_EQ(a.nextInt(1), 1);
    b.next();
    EXPECT_EQ(a.next(), b.next());
}

TEST(Ran0Test, StreamDrawsTheSameSequenceAndHandsBackItsPosition) {
    // Rounds long enough for a stream to go round its buffer of generator values several times.
    Ran0 direct;
    Ran0 streamed;
    std::vector<double> expected;
    for (int k = 0; k < 30000; ++k) {
        expected.push_back(direct.next());
    }
    std::vector<double> got;
    for (int round = 0; round < 10; ++round) {
        {
            // The inner block ends the stream before streamed is used directly again; the draw
            // after it shows that the position was handed back. Round 0 opens a stream and draws
            // nothing from it.
            Ran0::Stream stream(streamed);
            for (int k = 0; k < 317 * round; ++k) {
                stream.reserve(2);
                // A look without a draw shows the value that the next draw gives.
                const uint32_t look = stream.nextRawIf(false);
                const uint32_t drawn = k % 2 == 0 ? stream.nextRaw() : stream.nextRawIf(true);
                ASSERT_EQ(drawn, look) << "round " << round << " draw " << k;
                got.push_back(drawn / 2147483648.0);
            }
        }
        got.push_back(streamed.next());
    }
    // The rounds take 317 * 45 + 10 = 14275 values. Were expected shorter, the resize would pad it
    // with zeros instead of trimming it.
    ASSERT_LT(got.size(), expected.size());
    expected.resize(got.size());
    EXPECT_EQ(got, expected);
}

TEST(Ran0Test, ACopyDrawsOnIndependently) {
    // The table links its entries by pointer; a copy must link its own entries.
    auto original = std::make_unique<Ran0>();
    for (int k = 0; k < 300; ++k) {
        original->next();
    }
    Ran0 copy = *original;
    Ran0 assigned;
    assigned = *original;
    std::vector<double> expected;
    for (int k = 0; k < 1000; ++k) {
        expected.push_back(original->next());
    }
    // Destroying the original makes sure that neither copy still depends on its table; its further
    // values were recorded beforehand.
    original.reset();
    for (int k = 0; k < 1000; ++k) {
        ASSERT_EQ(copy.next(), expected[k]) << k;
        ASSERT_EQ(assigned.next(), expected[k]) << k;
    }
}

TEST(Ran0Test, AStateRestoredElsewhereDrawsOnExactly) {
    // Taken fresh, after direct draws, and after a stream (which moves the generator's ring).
    for (const int draws : {0, 1, 97, 5000}) {
        SCOPED_TRACE(draws);
        Ran0 original(12345);
        for (int k = 0; k < draws; ++k) {
            if (k % 2 == 0) {
                original.next();
            } else {
                Ran0::Stream stream(original);
                stream.reserve(1);
                stream.nextRaw();
            }
        }
        // Given another seed and one draw, so that restore has to replace a state already in use
        // rather than fill a fresh one.
        Ran0 restored(777);
        restored.next();
        ASSERT_TRUE(restored.restore(original.state()));
        for (int k = 0; k < 3000; ++k) {
            ASSERT_EQ(restored.next(), original.next()) << k;
        }
    }
}

TEST(Ran0Test, RefusesAStateNoSourceCanBeIn) {
    Ran0 source;
    source.next();
    const Ran0::State good = source.state();
    const Ran0 before = source;
    // Each bad state is the good one with a single change, so a refusal can come only from that
    // change.
    const auto broken = [&good](auto change) {
        Ran0::State state = good;
        change(state);
        return state;
    };
    // The values lie just outside what is accepted: slots run from 1 to 97, and 0x80000000 is
    // 2^31, one more than the largest 31-bit value.
    const Ran0::State bad[] = {
        broken([](Ran0::State& s) { s.selected = 0; }),
        broken([](Ran0::State& s) { s.selected = 98; }),
        broken([](Ran0::State& s) { s.table[40] = 0x80000000U; }),
        broken([](Ran0::State& s) { s.seed = 0; }),
        broken([](Ran0::State& s) { s.seed = Ran0::kMaxSeed + 1; }),
    };
    for (const Ran0::State& state : bad) {
        EXPECT_FALSE(source.restore(state));
    }
    Ran0 copy = before;
    EXPECT_EQ(source.next(), copy.next()) << "a refused state changes nothing";
}

// The copy follows along through all three functions in turn, so each of them must take exactly
// one draw from the same source.
TEST(Ran0Test, ProcessWideFunctionsShareOneSource) {
    const Ran0 saved = fRan0Source();
    Ran0 copy = saved;
    EXPECT_EQ(fn_ran0(), copy.next());
    EXPECT_EQ(fRandReal(), copy.next());
    EXPECT_EQ(fRandInt(8), copy.nextInt(8));
    fRan0Source() = saved;
}

}  // namespace
}  // namespace quorlith
