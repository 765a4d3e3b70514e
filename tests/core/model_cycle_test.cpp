// fModelCycle on small systems built through the model's operations.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/core/model_probe.h"
#include "tests/support/heap_model.h"

namespace quorlith::testing {
namespace {

// Works on the model's own arrays, so a flip or swap shows in varSiteValues as soon as the call
// returns. The mobile history is not among the arguments and stays as it was.
void cycle(ModelProbe& m, int i, int j) {
    fModelCycle(i, j, m.varImax, m.varJmax, m.varSiteValues, m.varNumSiteTypes, m.varRuleType,
                m.varRuleDisabled, m.varRuleIgnoreEnergy, m.varRuleEndPoints, m.varRuleParameter,
                m.varRuleFacNumAndType, m.varAccessibleRulesForSiteID,
                m.varAccessibleRulesForSiteIDCount, m.varPixelImmobile, m.varSiteField,
                m.varSiteMasqueradeAs, m.varInteractionConstants);
}

/// A system of `types` types on a 5 x 5 lattice filled with type 0.
std::unique_ptr<ModelProbe> systemOf(int types) {
    auto m = heapModel<ModelProbe>();
    m->initializeLatticeModel(types, 5, 5);
    // Creating a lattice with several types fills it at random. Overwriting every site gives (2,2)
    // a known neighbourhood, which the facilitation counts and energies below depend on.
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            m->setSiteValue(i, j, 0);
        }
    }
    return m;
}

// makeNewRule returns no index here, but it appends, so the new rule is the last one and its index
// is the count less one.
int addRule(ModelProbe& m, int type, int a, int b, double p) {
    m.makeNewRule("r", type, a, b);
    const int r = m.getNumRules() - 1;
    m.setRuleParam(r, p);
    return r;
}

/// Fraction of attempts at (2,2) that turn it from `from` into something else.
double flipRate(ModelProbe& m, int from, int tries) {
    int flipped = 0;
    for (int k = 0; k < tries; ++k) {
        // The centre is put back before each attempt, so the attempts are independent trials from
        // the same type. Nothing else is restored: a rule that also changes a neighbour, such as a
        // swap, needs the whole lattice refilled and cannot be measured here.
        m.varSiteValues[2][2] = from;
        cycle(m, 2, 2);
        flipped += m.varSiteValues[2][2] != from;
    }
    return static_cast<double>(flipped) / tries;
}

TEST(ModelCycleTest, EmptyListChangesNothingAndDrawsNothing) {
    auto m = systemOf(2);
    // The rule starts from type 1, so the list of type 0, the type at (2,2), stays empty.
    addRule(*m, RuleIrreversibleFlip, 1, 0, 1.0);
    // A copy of the random source taken before the call. If the call drew even one number, the two
    // next() values compared at the end would come from different places in the sequence.
    Ran0 copy = fRan0Source();
    cycle(*m, 2, 2);
    EXPECT_EQ(m->getSiteValue(2, 2), 0);
    EXPECT_EQ(fRan0Source().next(), copy.next());
}

TEST(ModelCycleTest, DisabledRulesArePassedOverPositionByPosition) {
    auto m = systemOf(2);
    // A reversible flip 0 <-> 0 is listed twice for type 0; disabled, both positions must be
    // seen before the call gives up.
    const int twice = addRule(*m, RuleReversibleFlip, 0, 0, 1.0);
    m->setRuleDisabled(twice, 1);
    ASSERT_EQ(m->getAccessibleRuleCount(0), 2);
    cycle(*m, 2, 2);
    EXPECT_EQ(m->getSiteValue(2, 2), 0);

    // Type 0 now has three list positions, two of them disabled. A rate of exactly 1.0 shows that
    // a disabled position does not use up the attempt; if it did, only about a third of the
    // attempts would flip.
    const int enabled = addRule(*m, RuleIrreversibleFlip, 0, 1, 1.0);
    m->setRuleIgnoreEnergy(enabled, 1);
    EXPECT_EQ(flipRate(*m, 0, 200), 1.0) << "the one enabled rule is always the one applied";
}

TEST(ModelCycleTest, RepeatedListEntriesAreDrawnMoreOften) {
    auto m = systemOf(3);
    const int toOne = addRule(*m, RuleReversibleFlip, 0, 0, 1.0);  // listed twice, A = B: no change
    (void)toOne;
    const int toTwo = addRule(*m, RuleIrreversibleFlip, 0, 2, 1.0);
    m->setRuleIgnoreEnergy(toTwo, 1);
    // Three positions, one of them flips: a third of the attempts.
    EXPECT_NEAR(flipRate(*m, 0, 6000), 1.0 / 3.0, 0.03);
}

TEST(ModelCycleTest, FacilitationCountsMasqueradingNeighbours) {
    // In the row with FacNum 8, each of the four neighbours of type 2 matches FacPixel 2 once by
    // its type and once by its masquerade, and 4 x 2 = 8 just meets the requirement.
    const struct {
        const char* what;
        int facNum, facPixel;
        int neighbourType;  // put at the four edge neighbours of (2,2)
        int masqueradeOf2;  // masquerade type of type 2
        double expectedRate;
    } cases[] = {
        {"FacNum 0 always meets the requirement", 0, 1, 0, -1, 1.0},
        {"four of type 1 meet FacNum 4", 4, 1, 1, -1, 1.0},
        {"four of type 1 miss FacNum 5", 5, 1, 1, -1, 0.0},
        {"type 2 masquerading as 1 counts as 1", 4, 1, 2, 1, 1.0},
        {"type 2 without masquerade does not", 1, 1, 2, -1, 0.0},
        {"a type masquerading as itself counts twice", 8, 2, 2, 2, 1.0},
        {"FacPixel -1 counts types that do not masquerade", 4, -1, 1, -1, 1.0},
    };
    for (const auto& c : cases) {
        auto m = systemOf(3);
        m->setPixelMasqueradeAs(2, c.masqueradeOf2);
        for (const auto& [i, j] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}}) {
            m->setSiteValue(i, j, c.neighbourType);
        }
        // With parameter 1 and the energy ignored, facilitation is the only thing that can stop
        // the flip. The rate is therefore exactly 0 or 1 and can be compared without a tolerance.
        const int r = addRule(*m, RuleIrreversibleFlip, 0, 1, 1.0);
        m->setRuleIgnoreEnergy(r, 1);
        m->setRuleFacNum(r, c.facNum);
        m->setRuleFacPixel(r, c.facPixel);
        EXPECT_EQ(flipRate(*m, 0, 100), c.expectedRate) << c.what;
    }
}

TEST(ModelCycleTest, AcceptanceIsParameterTimesBoltzmannFactor) {
    const struct {
        const char* what;
        double p;
        double fieldOfTarget;
        int ignore;
        double expectedRate;
    } cases[] = {
        {"parameter 0 never flips", 0.0, 0.0, 1, 0.0},
        {"parameter 1 with ignore-energy always flips", 1.0, 5.0, 1, 1.0},
        {"no energies: probability p", 0.3, 0.0, 0, 0.3},
        {"a higher target field: exp(-difference)", 1.0, 0.7, 0, std::exp(-0.7)},
        {"a lower target field is capped at p", 0.6, -2.0, 0, 0.6},
    };
    for (const auto& c : cases) {
        auto m = systemOf(2);
        // The interaction constants are zero after a reset, so the energy difference is the
        // target's field alone, type 0 having field 0. A field of 0.7 gives exp(-0.7), about 0.50;
        // a field of -2 would give a factor above 1, which is capped at 1 and leaves 0.6.
        m->setPixelField(1, c.fieldOfTarget);
        const int r = addRule(*m, RuleIrreversibleFlip, 0, 1, c.p);
        m->setRuleIgnoreEnergy(r, c.ignore);
        EXPECT_NEAR(flipRate(*m, 0, 8000), c.expectedRate, 0.02) << c.what;
    }
}

TEST(ModelCycleTest, InteractionEnergyWeighsFlipsAtHalfBonds) {
    // Type 0 surrounded by type 0 with J[0][0] = -1, J[1][0] = 0: flipping to 1 loses 8 half
    // bonds, dE = 4, accepted with probability exp(-4).
    auto m = systemOf(2);
    m->setPixelIntConstant(0, 0, -1.0);
    addRule(*m, RuleIrreversibleFlip, 0, 1, 1.0);
    // The difference is 8 x 1/2 x (0 - (-1)) = 4, and exp(-4) is about 0.018. So rare a flip needs
    // many attempts: 40000 yield about 730 flips and a standard deviation near 0.0007.
    EXPECT_NEAR(flipRate(*m, 0, 40000), std::exp(-4.0), 0.004);
}

TEST(ModelCycleTest, TargetsOfFlips) {
    auto m = systemOf(3);
    addRule(*m, RuleIrreversibleFlip, 0, 0, 1.0);
    EXPECT_EQ(flipRate(*m, 0, 100), 0.0) << "A = B leaves the site as it is";

    auto random = systemOf(3);
    const int r = addRule(*random, RuleIrreversibleFlip, -1, -1, 1.0);
    random->setRuleIgnoreEnergy(r, 1);
    // A random target may be the site's own type: two thirds change.
    EXPECT_NEAR(flipRate(*random, 1, 6000), 2.0 / 3.0, 0.03);

    auto reversible = systemOf(3);
    const int rev = addRule(*reversible, RuleReversibleFlip, 1, 2, 1.0);
    reversible->setRuleIgnoreEnergy(rev, 1);
    // Started from end B, the rule must lead to A and then back to B. Parameter 1 and the ignored
    // energy make both steps certain, so single attempts are enough.
    reversible->varSiteValues[2][2] = 2;
    cycle(*reversible, 2, 2);
    EXPECT_EQ(reversible->getSiteValue(2, 2), 1);
    cycle(*reversible, 2, 2);
    EXPECT_EQ(reversible->getSiteValue(2, 2), 2);
}

TEST(ModelCycleTest, SwapIsTriedWithItsParameter) {
    auto m = systemOf(2);
    m->setSiteValue(2, 2, 1);
    const int r = addRule(*m, RuleSwap, 1, 0, 0.25);
    m->setRuleIgnoreEnergy(r, 1);
    int moved = 0;
    // An accepted swap leaves the 1 on some neighbour, so the whole lattice is refilled before
    // each attempt. Otherwise stray 1s would pile up around the centre.
    for (int k = 0; k < 8000; ++k) {
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) {
                m->varSiteValues[i][j] = 0;
            }
        }
        m->varSiteValues[2][2] = 1;
        cycle(*m, 2, 2);
        // Every other site holds 0, so whichever partner is drawn, a swap that goes through leaves
        // 0 at the centre.
        moved += m->varSiteValues[2][2] == 0;
    }
    EXPECT_NEAR(moved / 8000.0, 0.25, 0.02);
}

}  // namespace
}  // namespace quorlith::testing
