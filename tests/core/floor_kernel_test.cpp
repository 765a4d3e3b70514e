// The benchmarks' floor kernel of the Ising-like system is a reference only if it computes what
// the plain algorithm computes: the same lattice and the source left at the same place.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bench/floor/IsingFloor.h"
#include "tests/core/literal_engine.h"
#include "tests/core/model_probe.h"
#include "tests/support/heap_model.h"
#include "tests/support/sample_systems.h"

namespace quorlith::testing {
namespace {

TEST(IsingFloorTest, GivesTheLiteralLatticeAndDraws) {
    struct Case {
        const char* name;
        int iMax, jMax, sweeps;
        double parameter, field0, field1;
    };
    // A parameter below 1 and unequal fields make thresholds that are neither 0 nor 2^31.
    const Case cases[] = {{"sample 254x254", 254, 254, 3, 1.0, 0.0, 0.0},
                          {"sample 5x7", 5, 7, 400, 1.0, 0.0, 0.0},
                          {"p 0.6, fields 2x2", 2, 2, 600, 0.6, 0.35, -0.2},
                          {"p 0.6, fields 40x3", 40, 3, 200, 0.6, 0.35, -0.2}};
    for (const Case& c : cases) {
        auto model = heapModel<ModelProbe>(samples::buildIsing, 8);
        model->initializeLatticeModel(-1, c.iMax, c.jMax);
        model->setRuleParam(0, c.parameter);
        model->setPixelField(0, c.field0);
        model->setPixelField(1, c.field1);
        auto literal = copyOf(*model);
        reference::IsingFloor floor(reference::isingSystemOf(*model), literal->lattice, c.iMax,
                                    c.jMax);
        Ran0 floorSource = fRan0Source();
        for (int s = 0; s < c.sweeps; ++s) {
            literalSweep(*literal);
            floor.sweep(floorSource);
        }
        auto floorLattice = std::make_unique<int[][MaxLatticeSide]>(MaxLatticeSide);
        floor.store(floorLattice.get());
        for (int i = 0; i < c.iMax; ++i) {
            for (int j = 0; j < c.jMax; ++j) {
                ASSERT_EQ(floorLattice[i][j], literal->lattice[i][j])
                    << c.name << " site " << i << "," << j;
            }
        }
        Ran0 literalSource = fRan0Source();
        for (int k = 0; k < 5; ++k) {
            ASSERT_EQ(floorSource.nextRaw(), literalSource.nextRaw()) << c.name << " draw " << k;
        }
    }
}

}  // namespace
}  // namespace quorlith::testing
