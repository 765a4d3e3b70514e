// The optimised sweep against the literal algorithm kept in literal_engine.cpp: many sweeps of
// every sample system, on ordinary and degenerate lattice shapes, on one model remade through
// shapes and on systems opened over a model that has run, must give the same lattice, the same
// histories and leave the random source in the same place.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/FlipPlan.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "tests/core/literal_engine.h"
#include "tests/core/model_probe.h"
#include "tests/support/heap_model.h"
#include "tests/support/sample_systems.h"

namespace quorlith::testing {
namespace {

struct Shape {
    int iMax, jMax, sweeps;
    bool anyFacilitator = false;  // every rule's FacPixel set to -1
};

void expectSameState(const ModelProbe& model, const LiteralSystem& literal,
                     const std::string& where) {
    const LatticeModel::UiLock hold(model);
    for (int i = 0; i < literal.iMax; ++i) {
        for (int j = 0; j < literal.jMax; ++j) {
            ASSERT_EQ(model.varSiteValues[i][j], literal.lattice[i][j])
                << where << " site " << i << "," << j;
            for (int t = 0; t < literal.numTypes; ++t) {
                // Bit for bit, so that -0.0 and 0.0 differ.
                ASSERT_EQ(std::bit_cast<uint64_t>(model.varMobileHistory[t][i][j]),
                          std::bit_cast<uint64_t>(literal.history[t][i][j]))
                    << where << " history of " << t << " at " << i << "," << j;
            }
        }
    }
    for (int t = 0; t < literal.numTypes; ++t) {
        ASSERT_EQ(std::bit_cast<uint64_t>(model.varMobileHistoryMax[t]),
                  std::bit_cast<uint64_t>(literal.historyMax[t]))
            << where << " max of " << t;
    }
}

/// Persistences that make negative histories and -0.0 for absent types, so that the history
/// comparison sees signs as well as values.
void setTestPersistences(LatticeModel& model) {
    for (int t = 0; t < model.getNumPixelTypes(); ++t) {
        model.setPixelPersistence(t, t % 3 == 2 ? -0.5 : 0.25 + 0.07 * t);
    }
}

std::string shapeName(int iMax, int jMax) {
    return std::to_string(iMax) + "x" + std::to_string(jMax);
}

/// Runs `sweeps` sweeps of the model and of a literal copy of it from the same random state, and
/// expects the same lattice, histories and random-source position. Leaves the source where the
/// model's sweeps left it, so that later stages go on from there.
void expectSweepsMatchLiteral(ModelProbe& model, int sweeps, const std::string& where) {
    auto literal = copyOf(model);
    const Ran0 start = fRan0Source();
    for (int s = 0; s < sweeps; ++s) {
        literalSweep(*literal);
    }
    Ran0 afterLiteral = fRan0Source();
    fRan0Source() = start;
    for (int s = 0; s < sweeps; ++s) {
        model.sweepOnce();
    }
    expectSameState(model, *literal, where);
    Ran0 afterModel = fRan0Source();
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(afterModel.nextRaw(), afterLiteral.nextRaw()) << where << " draw " << k;
    }
}

class DeterminismTest : public ::testing::TestWithParam<samples::NamedSystem> {};

TEST_P(DeterminismTest, OptimisedSweepMatchesLiteralAlgorithm) {
    // Odd sweep counts: with a negative persistence, -0.0 shows after odd sweeps only.
    const Shape shapes[] = {{64, 48, 61}, {1, 9, 199},  {7, 1, 201},       {2, 2, 301},
                            {1, 1, 299},  {3, 256, 21}, {40, 40, 61, true}};
    for (const Shape& shape : shapes) {
        auto model = heapModel<ModelProbe>(GetParam().build, 8);
        model->initializeLatticeModel(-1, shape.iMax, shape.jMax);
        setTestPersistences(*model);
        if (shape.anyFacilitator) {
            // FacPixel -1 counts the neighbours of every type that does not masquerade.
            for (int r = 0; r < model->getNumRules(); ++r) {
                model->setRuleFacPixel(r, -1);
            }
        }
        expectSweepsMatchLiteral(*model, shape.sweeps,
                                 GetParam().name + " " + shapeName(shape.iMax, shape.jMax) +
                                     (shape.anyFacilitator ? " FacPixel -1" : ""));
    }
}

// One model remade through shapes keeps its sweep caches: whatever depends on the shape must not
// survive a remake. Each stage is compared on its own, since the next remake's random refill
// would overwrite a wrong lattice.
TEST_P(DeterminismTest, RemadeModelMatchesLiteralAfterEveryShape) {
    const Shape stages[] = {{1, 1, 99}, {1, 9, 99}, {7, 1, 99}, {2, 2, 99},  {254, 254, 3},
                            {9, 1, 99}, {1, 9, 99}, {1, 1, 99}, {3, 256, 5}, {256, 3, 5},
                            {2, 1, 99}, {1, 2, 99}, {2, 2, 99}};
    auto model = heapModel<ModelProbe>(GetParam().build, 8);
    setTestPersistences(*model);
    std::string where = GetParam().name + " remade";
    for (const Shape& stage : stages) {
        model->initializeLatticeModel(-1, stage.iMax, stage.jMax);
        where += ' ';
        where += shapeName(stage.iMax, stage.jMax);
        expectSweepsMatchLiteral(*model, stage.sweeps, where);
    }
}

// Opening a file replaces the system and its shape under a model that has already run.
TEST_P(DeterminismTest, SystemOpenedAfterARunMatchesLiteral) {
    struct Case {
        int runIMax, runJMax, fileIMax, fileJMax;
    };
    const Case cases[] = {{1, 9, 7, 1}, {1, 1, 1, 9}, {9, 1, 1, 1}, {2, 2, 1, 5}, {1, 6, 2, 2}};
    for (const Case& c : cases) {
        auto saved = heapModel<ModelProbe>(GetParam().build, 8);
        setTestPersistences(*saved);
        saved->initializeLatticeModel(-1, c.fileIMax, c.fileJMax);
        const SystemText file = writeSystemText(*saved);
        ASSERT_TRUE(file.fault.empty()) << file.fault;

        auto model = heapModel<ModelProbe>(GetParam().build, 8);
        setTestPersistences(*model);
        model->initializeLatticeModel(-1, c.runIMax, c.runJMax);
        const std::string where = GetParam().name + " run " + shapeName(c.runIMax, c.runJMax) +
                                  ", then opened " + shapeName(c.fileIMax, c.fileJMax);
        expectSweepsMatchLiteral(*model, 99, where);
        const ReadOutcome opened = readSystemText(file.text, *model);
        ASSERT_TRUE(opened.opened) << where << ": " << opened.reason;
        expectSweepsMatchLiteral(*model, 99, where);
    }
}

// Edits between sweeps reach the next sweep: nothing the sweep prepares from the rules, the
// constants or the pixel types may outlive a change of them.
TEST_P(DeterminismTest, EditsBetweenSweepsMatchLiteral) {
    using Edit = void (*)(LatticeModel&);
    const std::pair<const char*, Edit> edits[] = {
        {"rule 0 parameter", [](LatticeModel& m) { m.setRuleParam(0, 0.37); }},
        {"field of type 1", [](LatticeModel& m) { m.setPixelField(1, -0.9); }},
        {"constant 0-1", [](LatticeModel& m) { m.setPixelIntConstant(0, 1, 0.8); }},
        {"rule 0 FacNum 1 of type 1",
         [](LatticeModel& m) {
             m.setRuleFacNum(0, 1);
             m.setRuleFacPixel(0, 1);
         }},
        {"type 0 masquerades as 1", [](LatticeModel& m) { m.setPixelMasqueradeAs(0, 1); }},
        {"rule 0 ignores energy", [](LatticeModel& m) { m.setRuleIgnoreEnergy(0, 1); }},
        {"rule 0 disabled", [](LatticeModel& m) { m.setRuleDisabled(0, 1); }},
        {"rule 0 enabled", [](LatticeModel& m) { m.setRuleDisabled(0, 0); }},
        {"rule 0 off type 1's list", [](LatticeModel& m) { m.delRuleFromSiteList(0, 1); }},
        {"a new flip to any type",
         [](LatticeModel& m) {
             if (m.getNumRules() == MaxRules) {
                 m.delRule(MaxRules - 1);  // a fifty-first rule is a broken precondition
             }
             m.makeNewRule("any", RuleIrreversibleFlip, 0, -1);
             m.setRuleParam(m.getNumRules() - 1, 0.3);
         }},
        {"a new pixel type", [](LatticeModel& m) { m.addPixelType(); }},
        {"rule 0 deleted", [](LatticeModel& m) { m.delRule(0); }},
    };
    auto model = heapModel<ModelProbe>(GetParam().build, 12);
    setTestPersistences(*model);
    std::string where = GetParam().name + " as built";
    expectSweepsMatchLiteral(*model, 31, where);
    for (const auto& [name, edit] : edits) {
        edit(*model);
        where += ", ";
        where += name;
        expectSweepsMatchLiteral(*model, 31, where);
    }
}

// Lists whose positions are mostly or all disabled: every attempt at such a site goes on drawing
// positions, many times over, in the middle of batches of attempts whose draws the sweep
// reserved together; on a lattice with a halo and on one too narrow for it.
TEST(DisabledListsTest, DrawsAfterDisabledRulesMatchLiteral) {
    for (const auto& [iMax, jMax] : {std::pair{16, 16}, std::pair{2, 5}}) {
        auto model = heapModel<ModelProbe>();
        model->initializeLatticeModel(3, iMax, jMax);
        setTestPersistences(*model);
        const auto add = [&model](int type, int a, int b, double parameter) {
            return samples::addRule(*model, type, a, b, parameter);
        };
        // Type 0: forty positions, one enabled. Type 2: seven positions, none enabled.
        for (int r = 0; r < 40; ++r) {
            model->setRuleDisabled(add(RuleIrreversibleFlip, 0, 1, 0.6), r == 17 ? 0 : 1);
        }
        for (int r = 0; r < 7; ++r) {
            model->setRuleDisabled(add(RuleIrreversibleFlip, 2, 0, 0.6), 1);
        }
        samples::addInteraction(*model, 1, 2, 0.4);
        add(RuleIrreversibleFlip, 1, 2, 0.05);
        add(RuleSwap, 1, -1, 0.8);
        expectSweepsMatchLiteral(*model, 25, "mostly disabled lists " + shapeName(iMax, jMax));
    }
}

// Two types with one flip each where one type's flip is to itself (a flip of any type to one
// type): the attempt at such a site draws and changes nothing, whatever its threshold says.
TEST(OwnTypeFlipsTest, FlipsThatKeepTheSiteTypeMatchLiteral) {
    for (const int target : {0, 1}) {
        auto model = heapModel<ModelProbe>();
        model->initializeLatticeModel(2, 16, 16);
        setTestPersistences(*model);
        samples::addRule(*model, RuleIrreversibleFlip, -1, target, 0.8);
        samples::addInteraction(*model, 0, 0, -0.45);
        samples::addInteraction(*model, 1, 1, -0.45);
        samples::addInteraction(*model, 0, 1, 0.45);
        ASSERT_EQ(model->getAccessibleRuleCount(0), 1);
        ASSERT_EQ(model->getAccessibleRuleCount(1), 1);
        expectSweepsMatchLiteral(*model, 25, "any type to " + std::to_string(target));
    }
}

// Lists of more than 64 positions, whose kinds of step do not fit a word of bits per type: swaps,
// flips with direct tables and flips to random types on both sides of position 64.
TEST(LongListsTest, ListsOfMoreThan64PositionsMatchLiteral) {
    auto model = heapModel<ModelProbe>();
    model->initializeLatticeModel(3, 16, 16);
    setTestPersistences(*model);
    const auto add = [&model](int type, int a, int b, double parameter) {
        return samples::addRule(*model, type, a, b, parameter);
    };
    samples::addInteraction(*model, 0, 1, 0.6);
    samples::addInteraction(*model, 1, 2, -0.4);
    // In turn: two reversible flips between any types (each two positions in every list, to a
    // random type), a swap with any or one partner type, a flip of any type to a fixed one.
    for (int k = 0; model->getNumRules() < MaxRules; ++k) {
        const double parameter = 0.2 + 0.15 * (k % 5);
        if (k % 4 < 2) {
            add(RuleReversibleFlip, -1, -1, parameter);
        } else if (k % 4 == 2) {
            add(RuleSwap, -1, k % 3 == 0 ? -1 : k % 3, parameter);
        } else {
            const int r = add(RuleIrreversibleFlip, -1, k % 3, parameter);
            model->setRuleFacNum(r, k % 2);
            model->setRuleFacPixel(r, 1);
        }
    }
    ASSERT_GT(model->getAccessibleRuleCount(0), 64);
    expectSweepsMatchLiteral(*model, 25, "lists of more than 64 positions");
}

// The flip plan's integer acceptance: a raw draw below the threshold of q exactly when the
// deviate raw / 2^31 is below q, as the flip compares them.
TEST(AcceptanceThreshold, RawBelowThresholdExactlyWhenDeviateBelowQ) {
    constexpr double kTwo31 = 2147483648.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double qs[] = {0.0,
                         -0.0,
                         -0.25,
                         nan,
                         -inf,
                         inf,
                         1.0,
                         1.5,
                         std::nextafter(1.0, 0.0),
                         0.5,
                         std::nextafter(0.5, 1.0),
                         std::nextafter(0.5, 0.0),
                         12345.0 / kTwo31,
                         12345.5 / kTwo31,
                         std::numeric_limits<double>::denorm_min(),
                         1.0 / kTwo31,
                         std::nextafter(1.0 / kTwo31, 0.0),
                         0.3};
    for (const double q : qs) {
        const uint32_t threshold = FlipPlan::acceptanceThreshold(q);
        ASSERT_LE(threshold, UINT32_C(1) << 31) << "q " << q;
        const double scaled = q * kTwo31;
        std::vector<uint32_t> raws = {0,
                                      1,
                                      2,
                                      12344,
                                      12345,
                                      12346,
                                      (1U << 30) - 1,
                                      1U << 30,
                                      (1U << 30) + 1,
                                      (1U << 31) - 2,
                                      (1U << 31) - 1};
        if (scaled > 1.0 && scaled < kTwo31) {
            const auto near = static_cast<uint32_t>(scaled);
            raws.insert(raws.end(), {near - 1, near, near + 1});
        }
        for (const uint32_t raw : raws) {
            const bool deviateBelow = q > raw / kTwo31;
            EXPECT_EQ(raw < threshold, deviateBelow) << "q " << q << " raw " << raw;
        }
    }
}

// Skipping the history update must not change what the sweeps draw or write.
TEST_P(DeterminismTest, SweepWithoutHistoryDrawsAndWritesTheSame) {
    const Ran0 start = fRan0Source();
    auto withHistory = heapModel<ModelProbe>(GetParam().build, 24);
    setTestPersistences(*withHistory);
    fRan0Source() = start;
    auto without = heapModel<ModelProbe>(GetParam().build, 24);
    setTestPersistences(*without);
    const auto historyAtStart = copyOf(*without);

    const Ran0 beforeSweeps = fRan0Source();
    for (int s = 0; s < 41; ++s) {
        withHistory->sweepOnce();
    }
    Ran0 afterWithHistory = fRan0Source();
    fRan0Source() = beforeSweeps;
    for (int s = 0; s < 41; ++s) {
        without->sweepOnceWithoutHistory();
    }
    Ran0 afterWithout = fRan0Source();

    const std::string where = GetParam().name + " without history";
    const LatticeModel::UiLock holdWith(*withHistory);
    const LatticeModel::UiLock holdWithout(*without);
    int historyChanges = 0;
    for (int i = 0; i < 24; ++i) {
        for (int j = 0; j < 24; ++j) {
            ASSERT_EQ(without->varSiteValues[i][j], withHistory->varSiteValues[i][j])
                << where << " site " << i << "," << j;
            for (int t = 0; t < without->varNumSiteTypes; ++t) {
                ASSERT_EQ(std::bit_cast<uint64_t>(without->varMobileHistory[t][i][j]),
                          std::bit_cast<uint64_t>(historyAtStart->history[t][i][j]))
                    << where << ": the history was updated, type " << t << " at " << i << "," << j;
                historyChanges +=
                    withHistory->varMobileHistory[t][i][j] != historyAtStart->history[t][i][j];
            }
        }
    }
    EXPECT_GT(historyChanges, 0) << where << ": the sweeps with history changed none of it";
    for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(afterWithout.nextRaw(), afterWithHistory.nextRaw()) << where << " draw " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(SampleSystems, DeterminismTest, ::testing::ValuesIn(samples::allSystems()),
                         [](const auto& info) { return info.param.name; });

// A run pinned by value: any change to the random source, the order of draws or the arithmetic
// of an update shows here, even one that the literal copy would share.
TEST(DeterminismPin, FreshSourceIsingRunGivesPinnedLattice) {
    const Ran0 saved = fRan0Source();
    fRan0Source() = Ran0();
    auto model = heapModel<ModelProbe>(samples::buildIsing, 32);
    for (int s = 0; s < 50; ++s) {
        model->sweepOnce();
    }
    uint64_t hash = 1469598103934665603ULL;
    int up = 0;
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            hash = (hash ^ static_cast<uint64_t>(model->getSiteValue(i, j))) * 1099511628211ULL;
            up += model->getSiteValue(i, j);
        }
    }
    fRan0Source() = saved;
    EXPECT_EQ(up, 772);
    EXPECT_EQ(hash, 4557028778666732381ULL);
}

}  // namespace
}  // namespace quorlith::testing
