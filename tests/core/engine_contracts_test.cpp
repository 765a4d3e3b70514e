// The engine's contracts: a build with assertions stops where a caller breaks one (the stream of
// the random source, the sweep's sides and types); a release build sweeps nothing for sides out
// of range.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>

#include "engine/ModelSweep.h"
#include "engine/SweepScratch.h"
#include "engine/f_LMlattice.h"
#include "engine/f_ran0.h"

namespace quorlith {
namespace {

#ifdef NDEBUG
// Holds the condition as a constant instead of around the tests, so both kinds of test compile in
// either build and the ones that do not apply report a skip.
constexpr bool kAssertions = false;
#else
constexpr bool kAssertions = true;
#endif

// The call is kept as a closure so that it can run later, inside the death test's child process.
// Each one builds its own source there, so no case can disturb the next.
struct BrokenContract {
    const char* name;
    std::function<void()> call;
    const char* message;  // a regular expression the assertion's output must match
};

/// Expects every call to stop the process with its message.
void expectEachStops(const BrokenContract* cases, int count) {
    for (int k = 0; k < count; ++k) {
        // EXPECT_DEATH runs the call in a child process and matches what it wrote to standard
        // error. The parent survives, so the loop goes on to the next case.
        EXPECT_DEATH(cases[k].call(), cases[k].message) << cases[k].name;
    }
}

// The suite name ends in DeathTest because googletest runs such suites before the others, while
// few threads are likely to exist.
TEST(StreamContractsDeathTest, BrokenStreamContractsStop) {
    if (!kAssertions) {
        GTEST_SKIP() << "contracts are asserted only in builds without NDEBUG";
    }
    const BrokenContract cases[] = {
        {"a reservation beyond kMostReserved",
         [] {
             auto source = std::make_unique<Ran0>();
             Ran0::Stream stream(*source);
             // One more than the limit is the smallest count that must stop. The test further down
             // reserves exactly kMostReserved and must pass, so together they fix the boundary.
             stream.reserve(Ran0::Stream::kMostReserved + 1);
         },
         "reserve: more draws than one reservation"},
        {"draws past the buffer, never reserved",
         [] {
             auto source = std::make_unique<Ran0>();
             Ran0::Stream stream(*source);
             // The count only has to exceed the room a stream has before its first reservation.
             // The assertion ends the process at the first draw beyond it, so the loop is not
             // expected to finish.
             for (int k = 0; k < 100000; ++k) {
                 stream.nextRaw();
             }
         },
         "a draw beyond the room reserved"},
        {"looks past the buffer, never reserved",
         [] {
             auto source = std::make_unique<Ran0>();
             Ran0::Stream stream(*source);
             for (int k = 0; k < 100000; ++k) {
                 // The conditional draw is held to the same room as the plain one, hence the same
                 // message as in the case above.
                 stream.nextRawIf(true);
             }
         },
         "a draw beyond the room reserved"},
        {"a plain draw while a stream exists",
         [] {
             auto source = std::make_unique<Ran0>();
             Ran0::Stream stream(*source);
             // The stream is still in scope here, and that is what makes this plain draw a breach.
             source->next();
         },
         "a draw from the source while a stream of it exists"},
        {"a second stream of one source",
         [] {
             auto source = std::make_unique<Ran0>();
             Ran0::Stream first(*source);
             // Both streams live until the end of the lambda, so the second is constructed while
             // the first still exists.
             Ran0::Stream second(*source);
         },
         "a second stream of the same source"},
        {"the source assigned to while a stream exists",
         [] {
             auto source = std::make_unique<Ran0>();
             Ran0::Stream stream(*source);
             *source = Ran0(3);
         },
         "assigned to while a stream of it exists"},
    };
    expectEachStops(cases, static_cast<int>(std::size(cases)));
}

// What a stream may do: reserve the most, draw what it reserved, again and again; and once it has
// ended, the source draws again. The broken cases above differ from this by one step each.
TEST(StreamContractsTest, DrawsWithinTheirReservationsGoOn) {
    Ran0 source;
    {
        // The inner block ends the stream's life before the plain draw below, which a living
        // stream would forbid.
        Ran0::Stream stream(source);
        for (int batch = 0; batch < 50; ++batch) {
            // The previous batch has been used up by now, so each of the 50 reservations asks for
            // the full amount again.
            stream.reserve(Ran0::Stream::kMostReserved);
            for (int k = 0; k < Ran0::Stream::kMostReserved; ++k) {
                // Mixes both conditions: k = 0, 3, 6 pass false and the two values after each pass
                // true.
                stream.nextRawIf(k % 3 != 0);
            }
        }
    }
    const double next = source.next();
    EXPECT_GE(next, 0.0);
    EXPECT_LT(next, 1.0);
}

/// A two-type system with one flip each way, the arrays a sweep reads.
struct SmallSystem {
    int lattice[MaxLatticeSide][MaxLatticeSide] = {};
    int numTypes = 2;
    // Two rules are filled in and the remaining entries are zero. They stay out of reach because
    // the lists below name rules 0 and 1 alone.
    int ruleType[MaxRules] = {RuleIrreversibleFlip, RuleIrreversibleFlip};
    int ruleDisabled[MaxRules] = {};
    int ruleIgnoreEnergy[MaxRules] = {};
    // Rule 0 turns type 0 into 1 and rule 1 turns 1 back into 0, so a site of either type has one
    // rule that can apply.
    int ruleEndPoints[MaxRules][2] = {{0, 1}, {1, 0}};
    double ruleParameter[MaxRules] = {0.5, 0.5};
    int ruleFacNumAndType[MaxRules][2] = {};
    int accessibleRules[MaxPixelTypes][MaxAccessibleRules] = {{0}, {1}};
    int accessibleRulesCount[MaxPixelTypes] = {1, 1};
    int pixelImmobile[MaxPixelTypes] = {};
    double siteField[MaxPixelTypes] = {};
    // Written out because -1 means no masquerade, while the zero an omitted entry would get names
    // type 0. If MaxPixelTypes grows, this list must grow with it.
    int siteMasqueradeAs[MaxPixelTypes] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    double interactionConstants[MaxPixelTypes][MaxPixelTypes] = {};

    // The members are given by position, so this order must follow the declaration of ModelArrays.
    // Neighbours of the same type could be swapped without a compile error.
    ModelArrays arrays() {
        return ModelArrays{lattice,          numTypes,
                           ruleType,         ruleDisabled,
                           ruleIgnoreEnergy, ruleEndPoints,
                           ruleParameter,    ruleFacNumAndType,
                           accessibleRules,  accessibleRulesCount,
                           pixelImmobile,    siteField,
                           siteMasqueradeAs, interactionConstants};
    }
    // Makes new scratch space for each call, so nothing is carried over from another sweep.
    // Returns the count that fModelSweep reports.
    long sweep(int iMax, int jMax, Ran0& source) {
        auto scratch = std::make_unique<SweepScratch>();
        return fModelSweep(arrays(), iMax, jMax, source, *scratch, nullptr, 0);
    }
};

struct Sides {
    int iMax, jMax;
};
// Each pair breaks one side and keeps the other in range, so a check of a single side would be
// noticed. The death test and the release test share the list.
constexpr Sides kSidesOutOfRange[] = {{0, 5}, {5, 0}, {-1, 3}, {257, 4}, {4, 257}};

TEST(SweepContractsDeathTest, BrokenSweepContractsStop) {
    if (!kAssertions) {
        GTEST_SKIP() << "contracts are asserted only in builds without NDEBUG";
    }
    for (const Sides sides : kSidesOutOfRange) {
        EXPECT_DEATH(
            {
                auto system = std::make_unique<SmallSystem>();
                Ran0 source;
                system->sweep(sides.iMax, sides.jMax, source);
            },
            "sides must be 1..MaxLatticeSide")
            << sides.iMax << " x " << sides.jMax;
    }
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. Each
        // plants one fault in a system that is otherwise in order.
        void (*plant)(SmallSystem&);
        const char* message;
    } faults[] = {
        {"no types", [](SmallSystem& s) { s.numTypes = 0; }, "number of types must be"},
        {"eleven types", [](SmallSystem& s) { s.numTypes = MaxPixelTypes + 1; },
         "number of types must be"},
        {"a site of a type not in use", [](SmallSystem& s) { s.lattice[3][2] = 2; },
         "every in-use site must hold a type below the number of types"},
        {"a negative site", [](SmallSystem& s) { s.lattice[0][4] = -1; },
         "every in-use site must hold a type below the number of types"},
    };
    for (const auto& fault : faults) {
        EXPECT_DEATH(
            {
                auto system = std::make_unique<SmallSystem>();
                fault.plant(*system);
                Ran0 source;
                system->sweep(4, 5, source);
            },
            fault.message)
            << fault.name;
    }
}

// The system the broken cases start from sweeps; a type beyond the in-use block does not count.
TEST(SweepContractsTest, AKeptContractSweeps) {
    auto system = std::make_unique<SmallSystem>();
    system->lattice[0][5] = 7;  // outside the 4 x 5 block in use
    system->lattice[4][0] = 7;
    Ran0 source;
    // A sweep makes one attempt more than there are sites, here 21.
    EXPECT_EQ(system->sweep(4, 5, source), 4 * 5 + 1);
    EXPECT_EQ(system->lattice[0][5], 7);
}

TEST(SweepContractsTest, SidesOutOfRangeSweepNothingInARelease) {
    if (kAssertions) {
        GTEST_SKIP() << "a build with assertions stops instead (SweepContractsDeathTest)";
    }
    for (const Sides sides : kSidesOutOfRange) {
        auto system = std::make_unique<SmallSystem>();
        // A 1 among zeros, so that a flip or a refill of this site would show below.
        system->lattice[0][0] = 1;
        Ran0 source;
        Ran0 untouched;
        EXPECT_EQ(system->sweep(sides.iMax, sides.jMax, source), 0)
            << sides.iMax << " x " << sides.jMax;
        EXPECT_EQ(system->lattice[0][0], 1);
        // Two sources built the same way give the same sequence, so equal first draws show that
        // the sweep took none.
        EXPECT_EQ(source.nextRaw(), untouched.nextRaw()) << "the sweep drew from the source";
    }
}

}  // namespace
}  // namespace quorlith
