// A two-type flip is keyed by its number of type-1 neighbours only where every arrangement of
// those neighbours gives the same threshold: energies are summed in neighbour order, and for some
// constants two orders round apart.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "bench/floor/IsingFloor.h"
#include "engine/FlipPlan.h"
#include "tests/core/model_probe.h"
#include "tests/support/heap_model.h"
#include "tests/support/sample_systems.h"

namespace quorlith::testing {
namespace {

ModelArrays arraysOf(ModelProbe& m) {
    return ModelArrays{m.varSiteValues,
                       m.varNumSiteTypes,
                       m.varRuleType,
                       m.varRuleDisabled,
                       m.varRuleIgnoreEnergy,
                       m.varRuleEndPoints,
                       m.varRuleParameter,
                       m.varRuleFacNumAndType,
                       m.varAccessibleRulesForSiteID,
                       m.varAccessibleRulesForSiteIDCount,
                       m.varPixelImmobile,
                       m.varSiteField,
                       m.varSiteMasqueradeAs,
                       m.varInteractionConstants};
}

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
        plan->prepare(arraysOf(*model), 8, 8);
        ASSERT_TRUE(plan->directFlipsOnly()) << c.name;
        EXPECT_EQ(plan->countKeysOnly(), c.countKeys) << c.name;

        // The floor kernel, which knows only count tables, refuses what the plan refuses.
        reference::IsingSystem system;
        system.parameter = c.parameter;
        system.constants[0][0] = c.j00;
        system.constants[0][1] = system.constants[1][0] = c.j01;
        system.constants[1][1] = c.j11;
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

}  // namespace
}  // namespace quorlith::testing
