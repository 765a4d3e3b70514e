// A two-type flip is keyed by its number of type-1 neighbours only where every arrangement of
// those neighbours gives the same threshold, and a swap on a lattice of at most three types by
// the types around its two sites only where every arrangement with those types does: energies
// are summed in neighbour order, and for some constants two orders round apart.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>

#include "bench/floor/IsingFloor.h"
#include "engine/AcceptanceCache.h"
#include "engine/FlipPlan.h"
#include "engine/UpdateAttempt.h"
#include "tests/core/model_probe.h"
#include "tests/support/heap_model.h"
#include "tests/support/sample_systems.h"

namespace quorlith::testing {
namespace {

TEST(FlipPlanTest, CountKeyOnlyWhereTheNeighboursOrderCannotMatter) {
    struct Case {
        const char* name;
        double j00, j01, j11, parameter;
        bool countKeys;
    };
    // With the second constants, a site of type 0 with two type-1 neighbours changes its energy
    // by 2.99 or by 2.9899999999999998, by where those neighbours are; the first parameter puts
    // an integer threshold between the two weights, the second does not.
    const Case cases[] = {
        {"sample constants", -0.45, 0.45, -0.45, 1.0, true},
        {"order rounds apart, p between", -1.05, 0.18, -0.52, 0.4999999997048459, false},
        {"order rounds apart, p 0.5", -1.05, 0.18, -0.52, 0.5, true}};
    for (const Case& c : cases) {
        auto model = heapModel<ModelProbe>(samples::buildIsing, 8);
        model->setPixelIntConstant(0, 0, c.j00);
        model->setPixelIntConstant(0, 1, c.j01);
        model->setPixelIntConstant(1, 1, c.j11);
        model->setRuleParam(0, c.parameter);
        auto plan = std::make_unique<FlipPlan>();
        plan->prepare(model->engineArrays(), 8, 8);
        ASSERT_TRUE(plan->directFlipsOnly()) << c.name;
        EXPECT_EQ(plan->countKeysOnly(), c.countKeys) << c.name;

        // The floor kernel, which knows only count tables, refuses what the plan refuses.
        const reference::IsingSystem system = reference::isingSystemOf(*model);
        const auto makeFloor = [&] {
            return std::make_unique<reference::IsingFloor>(system, model->varSiteValues, 8, 8);
        };
        if (c.countKeys) {
            EXPECT_NO_THROW(makeFloor()) << c.name;
        } else {
            EXPECT_THROW(makeFloor(), std::domain_error) << c.name;
        }
    }
}

/// Where neighbour n (0..7) of a site sees the site: the neighbour with the opposite offsets.
int oppositeNeighbour(int n) {
    int m = 0;
    while (detail::kNeighbourDi[m + 1] != -detail::kNeighbourDi[n + 1] ||
           detail::kNeighbourDj[m + 1] != -detail::kNeighbourDj[n + 1]) {
        ++m;
    }
    return m;
}

/// Compares a swap count table with the plain sums and weight over random arrangements around a
/// site of type a and its partner of type b at a random position.
void expectSwapTableMatchesSums(const ModelArrays& m, const uint32_t* table, int a, int b,
                                const char* name) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> type(0, m.numTypes - 1), position(0, 7);
    for (int trial = 0; trial < 20000; ++trial) {
        const int n = position(random);
        const int back = oppositeNeighbour(n);
        int vSelf[8], vPartner[8];
        int keySelf = 0, keyPartner = 0;
        for (int k = 0; k < 8; ++k) {
            vSelf[k] = k == n ? b : type(random);
            vPartner[k] = k == back ? a : type(random);
            keySelf += k == n ? 0 : FlipPlan::swapShare(vSelf[k]);
            keyPartner += k == back ? 0 : FlipPlan::swapShare(vPartner[k]);
        }
        const auto& J = m.interactionConstants;
        const double before = detail::bondEnergy(J[a], vSelf) + detail::bondEnergy(J[b], vPartner);
        vSelf[n] = a;
        vPartner[back] = b;
        const double after = detail::bondEnergy(J[b], vSelf) + detail::bondEnergy(J[a], vPartner);
        const uint32_t expected =
            FlipPlan::acceptanceThreshold(AcceptanceCache::computeWeight(after - before));
        ASSERT_EQ(table[keySelf * FlipPlan::kSwapKeys + keyPartner], expected)
            << name << ", trial " << trial;
    }
}

TEST(FlipPlanTest, SwapCountKeyOnlyWhereTheNeighboursOrderCannotMatter) {
    struct Case {
        const char* name;
        double j11, j12;
        int ignoreEnergy, extraTypes;
        bool table;
    };
    // With the second constants, a particle beside three particles, two walls and its vacant
    // partner, whose own neighbours are vacant, sums its energy to -1.2643...0435 or to one
    // double more by where the walls stand, and the two weights lie on either side of an
    // integer threshold.
    const Case cases[] = {{"sample constants", -1.2, 0.3, 0, 0, true},
                          {"order rounds apart", -0.7095311736079289, 0.3, 0, 0, false},
                          {"energies ignored", -1.2, 0.3, 1, 0, false},
                          {"four types", -1.2, 0.3, 0, 1, false}};
    for (const Case& c : cases) {
        auto model = heapModel<ModelProbe>(samples::buildLatticeGas, 8);
        for (int extra = 0; extra < c.extraTypes; ++extra) {
            model->addPixelType();
        }
        model->setPixelIntConstant(1, 1, c.j11);
        model->setPixelIntConstant(1, 2, c.j12);
        model->setRuleIgnoreEnergy(0, c.ignoreEnergy);
        const ModelArrays arrays = model->engineArrays();
        auto plan = std::make_unique<FlipPlan>();
        plan->prepare(arrays, 8, 8);
        const uint32_t* table = plan->swapThresholds(1, 0);
        ASSERT_EQ(table != nullptr, c.table) << c.name;
        // Vacancies have no rules, walls never move, and particles do not swap with particles.
        EXPECT_EQ(plan->swapThresholds(0, 1), nullptr) << c.name;
        EXPECT_EQ(plan->swapThresholds(1, 2), nullptr) << c.name;
        EXPECT_EQ(plan->swapThresholds(1, 1), nullptr) << c.name;
        if (table != nullptr) {
            expectSwapTableMatchesSums(arrays, table, 1, 0, c.name);
        }
    }
}

TEST(FlipPlanTest, TwoTypeSwapTablesFollowTheConstants) {
    // Both types swap with each other; a changed constant rebuilds the tables.
    auto model = heapModel<ModelProbe>();
    model->initializeLatticeModel(2, 8, 8);
    samples::addRule(*model, RuleSwap, 0, 1, 1.0);
    samples::addRule(*model, RuleSwap, 1, 0, 0.5);
    auto plan = std::make_unique<FlipPlan>();
    for (const double j01 : {0.7, -0.35}) {
        model->setPixelIntConstant(0, 1, j01);
        model->setPixelIntConstant(1, 1, -0.4);
        const ModelArrays arrays = model->engineArrays();
        plan->prepare(arrays, 8, 8);
        for (const auto& [a, b] : {std::pair{0, 1}, std::pair{1, 0}}) {
            const uint32_t* table = plan->swapThresholds(a, b);
            ASSERT_NE(table, nullptr) << j01;
            expectSwapTableMatchesSums(arrays, table, a, b, "two types");
        }
    }
}

}  // namespace
}  // namespace quorlith::testing
