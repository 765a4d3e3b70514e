// Rules, the accessible-rule lists and the live and backup matrices.

#include <gtest/gtest.h>

#include <memory>

#include <vector>

#include "tests/core/model_probe.h"
#include "tests/support/heap_model.h"

namespace quorlith::testing {
namespace {

// Keeps order and repeated entries, so comparisons with the result check both.
std::vector<int> listOf(const LatticeModel& m, int t) {
    std::vector<int> list;
    for (int k = 0; k < m.getAccessibleRuleCount(t); ++k) {
        list.push_back(m.getAccessibleRule(t, k));
    }
    return list;
}

using List = std::vector<int>;

using RuleTableTest = HeapModelTest<ModelProbe>;

// Flips and swaps are listed under the type at end A, reversible flips under both ends, and
// interactions nowhere. An end of -1 stands for every type, so a reversible rule with -1 at both
// ends enters each list twice.
TEST_F(RuleTableTest, NewRulesEnterTheListsTheirEndsName) {
    const struct {
        const char* what;
        int type, A, B;
        // Indexed by pixel type. The only rule has number 0, so {0, 0} means that it was entered
        // twice.
        List expected[3];
    } cases[] = {
        {"irreversible from any type", RuleIrreversibleFlip, -1, 1, {{0}, {0}, {0}}},
        {"irreversible from 2", RuleIrreversibleFlip, 2, -1, {{}, {}, {0}}},
        {"swap from 1", RuleSwap, 1, 0, {{}, {0}, {}}},
        {"reversible 2 <-> 2 twice", RuleReversibleFlip, 2, 2, {{}, {}, {0, 0}}},
        {"reversible 0 <-> 1", RuleReversibleFlip, 0, 1, {{0}, {0}, {}}},
        {"reversible any <-> any twice everywhere",
         RuleReversibleFlip,
         -1,
         -1,
         {{0, 0}, {0, 0}, {0, 0}}},
        {"interaction: no list", RuleInteraction, -1, -1, {{}, {}, {}}},
    };
    for (const auto& c : cases) {
        // A model of its own for each case.
        const auto model = heapModel<ModelProbe>();
        model->initializeLatticeModel(3, 2, 2);
        model->makeNewRule("rule", c.type, c.A, c.B);
        ASSERT_EQ(model->getNumRules(), 1) << c.what;
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(listOf(*model, t), c.expected[t]) << c.what << ", type " << t;
        }
        EXPECT_EQ(model->getRuleParam(0), 0.0);
        EXPECT_EQ(model->getRuleFacNum(0), 0);
        EXPECT_EQ(model->getRuleFacPixel(0), 0);
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                EXPECT_EQ(model->getPixelIntConstant(a, b), 0.0) << c.what;
            }
        }
    }
}

TEST_F(RuleTableTest, CapacityAndBadEnds) {
    m.initializeLatticeModel(2, 2, 2);
    // With two types the valid ends are -1, 0 and 1, so 2 and -2 lie just outside. In a debug
    // build the call dies in a child process; in a release build it runs here and must return
    // without adding a rule, which the count below checks.
    EXPECT_DEBUG_DEATH(m.makeNewRule("bad end", RuleSwap, 2, 0), "makeNewRule");
    EXPECT_DEBUG_DEATH(m.makeNewRule("bad end", RuleSwap, 0, -2), "makeNewRule");
    EXPECT_EQ(m.getNumRules(), 0);
    for (int r = 0; r < MaxRules; ++r) {
        m.makeNewRule("both", RuleReversibleFlip, -1, -1);
    }
    EXPECT_DEBUG_DEATH(m.makeNewRule("both", RuleReversibleFlip, -1, -1), "makeNewRule");
    EXPECT_EQ(m.getNumRules(), MaxRules);
    EXPECT_EQ(m.getAccessibleRuleCount(0), 2 * MaxRules) << "lists hold two entries per rule";
    // Rules enter in order, two entries each, so the last entry belongs to the last rule.
    EXPECT_EQ(m.getAccessibleRule(1, 2 * MaxRules - 1), MaxRules - 1);
}

TEST_F(RuleTableTest, DeletingARuleRenumbersLaterOnes) {
    m.initializeLatticeModel(3, 2, 2);
    for (int r = 0; r < 3; ++r) {
        // Each rule gets its own values, so a field left behind by the renumbering shows up. Rule
        // 1, for example, has parameter 0.2, factor number 3 and factor pixel 1, and must carry
        // them to slot 0.
        m.makeNewRule("flip " + std::to_string(r), RuleIrreversibleFlip, 0, r);
        m.setRuleParam(r, 0.1 * (r + 1));
        m.setRuleFacNum(r, r + 2);
        m.setRuleFacPixel(r, 2 - r);
        m.setRuleIgnoreEnergy(r, r % 2);
        m.setRuleDisabled(r, r == 2);
    }
    // All three rules start from type 0, whose list goes from {0, 1, 2} to {0, 1}: the deleted
    // number leaves and the higher ones drop by one.
    m.delRule(0);
    EXPECT_EQ(m.getNumRules(), 2);
    EXPECT_EQ(listOf(m, 0), (List{0, 1}));
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(m.getRuleName(r), "flip " + std::to_string(r + 1));
        EXPECT_EQ(m.getRulePixelB(r), r + 1);
        EXPECT_EQ(m.getRuleParam(r), 0.1 * (r + 2));
        EXPECT_EQ(m.getRuleFacNum(r), r + 3);
        EXPECT_EQ(m.getRuleFacPixel(r), 1 - r);
        EXPECT_EQ(m.getRuleIgnoreEnergy(r), (r + 1) % 2);
        EXPECT_EQ(m.getRuleDisabled(r), r == 1);
    }
    EXPECT_EQ(m.varRuleType[2], -1) << "the vacated slot is cleared";
    EXPECT_EQ(m.varRuleEndPoints[2][0], -1);

    // Deleting the last rule first leaves nothing to renumber; the second call then empties the
    // table.
    m.delRule(1);
    m.delRule(0);
    EXPECT_EQ(m.getNumRules(), 0);
    EXPECT_EQ(listOf(m, 0), List{});
}

TEST_F(RuleTableTest, DeletingAnInteractionRuleZeroesItsPairsAndRenumbersFlips) {
    m.initializeLatticeModel(3, 2, 2);
    m.makeNewRule("bond", RuleInteraction, 1, -1);
    m.setInteractionParams(0, 2.5);
    m.makeNewRule("other bond", RuleInteraction, 1, 2);
    m.setInteractionParams(1, 7.0);
    m.makeNewRule("flip", RuleReversibleFlip, 0, 1);
    // The backup gets a value that differs from the live matrix, so that the check after the
    // deletion can tell that only live pairs were zeroed. It is written as (1, 0) and read as (0,
    // 1), since a pair is stored both ways round.
    m.setPixelIntConstantBCK(1, 0, 4.0);
    EXPECT_EQ(m.getPixelIntConstant(0, 1), 2.5);
    EXPECT_EQ(m.getPixelIntConstant(2, 1), 7.0);

    m.delRule(0);
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(m.getPixelIntConstant(1, t), 0.0) << "also where another rule covers the pair";
        EXPECT_EQ(m.getPixelIntConstant(t, 1), 0.0);
    }
    EXPECT_EQ(m.getPixelIntConstantBCK(0, 1), 4.0);
    // The flip was rule 2 and becomes rule 1 in the lists of both its ends.
    EXPECT_EQ(listOf(m, 0), List{1});
    EXPECT_EQ(listOf(m, 1), List{1});
}

TEST_F(RuleTableTest, InteractionLifeCycleThroughTheMatrices) {
    m.initializeLatticeModel(3, 2, 2);
    m.makeNewRule("all", RuleInteraction, -1, -1);
    m.setInteractionParams(0, -1.5);
    m.makeNewRule("pair", RuleInteraction, 0, 2);
    m.setInteractionParams(1, 0.75);  // the later write wins on the shared pair
    EXPECT_EQ(m.getPixelIntConstant(2, 0), 0.75);
    EXPECT_EQ(m.getPixelIntConstant(1, 1), -1.5);

    // A snapshot of the combined matrix, with 0.75 for the pair 0 and 2 and -1.5 elsewhere.
    double live[3][3];
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            live[a][b] = m.getPixelIntConstant(a, b);
        }
    }
    // Rule 0 covers every pair, so disabling it moves the whole live matrix to the backup,
    // including the pair that rule 1 wrote.
    m.setInteractionRuleDisabled(0, 1);
    EXPECT_EQ(m.getRuleDisabled(0), 1);
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(m.getPixelIntConstant(a, b), 0.0);
            EXPECT_EQ(m.getPixelIntConstantBCK(a, b), live[a][b]);
        }
    }
    // Enabling copies the backup and does not reapply the rule's own parameter, so the pair 0 and
    // 2 returns as 0.75, not -1.5.
    m.setInteractionRuleDisabled(0, 0);
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(m.getPixelIntConstant(a, b), live[a][b]) << "enabling restores the matrix";
        }
    }

    // A parameter changed while the rule is disabled waits in the backup, and enabling brings 9.0
    // into the live matrix.
    m.setInteractionRuleDisabled(1, 1);
    m.setInteractionParams(1, 9.0);
    EXPECT_EQ(m.getPixelIntConstant(0, 2), 0.0) << "a disabled rule writes the backup only";
    EXPECT_EQ(m.getPixelIntConstantBCK(2, 0), 9.0);
    m.setInteractionRuleDisabled(1, 0);
    EXPECT_EQ(m.getPixelIntConstant(0, 2), 9.0);
    EXPECT_EQ(m.getPixelIntConstant(2, 0), 9.0);
}

TEST_F(RuleTableTest, DisablingAFlipOnlySetsItsFlag) {
    m.initializeLatticeModel(2, 2, 2);
    // Set directly, without an interaction rule. Disabling an interaction over this pair would
    // move the 3.0 to the backup, so a live 3.0 and a backup of 0.0 show that a flip leaves both
    // matrices alone.
    m.setPixelIntConstant(0, 1, 3.0);
    m.makeNewRule("flip", RuleIrreversibleFlip, -1, -1);
    m.setInteractionRuleDisabled(0, 1);
    EXPECT_EQ(m.getRuleDisabled(0), 1);
    EXPECT_EQ(m.getPixelIntConstant(0, 1), 3.0);
    EXPECT_EQ(m.getPixelIntConstantBCK(0, 1), 0.0);
}

TEST_F(RuleTableTest, ListRemovalTakesOneOccurrence) {
    m.initializeLatticeModel(2, 2, 2);
    m.makeNewRule("twice", RuleReversibleFlip, 1, 1);
    m.makeNewRule("once", RuleSwap, 1, -1);
    // The arguments are rule, then type. The list of type 1 starts as {0, 0, 1}, and one call
    // takes out a single 0, so a rule entered twice needs two calls to leave the list.
    m.delRuleFromSiteList(0, 1);
    EXPECT_EQ(listOf(m, 1), (List{0, 1}));
    // Neither call finds its rule: 7 was never made, and rule 0 is not in the list of type 0. Both
    // must leave the lists as they are.
    m.delRuleFromSiteList(7, 1);
    m.delRuleFromSiteList(0, 0);
    EXPECT_EQ(listOf(m, 1), (List{0, 1}));
    // Numbers above 0 drop by one while 0 stays, so {0, 1} becomes {0, 0}. An entry of rule 0
    // still listed can then no longer be told from the rule that took its number, which is why
    // removal has to come before the shift.
    m.shiftRuleIDsInSiteLists(0);
    EXPECT_EQ(listOf(m, 1), (List{0, 0}));
}

}  // namespace
}  // namespace quorlith::testing
