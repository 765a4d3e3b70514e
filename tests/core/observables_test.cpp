// The measurements of a row: counts, energy per site and unlike-pair density, against a direct
// site-by-site computation, on hand-made lattices of every awkward size and on the sample systems.

#include <gtest/gtest.h>

#include "tests/core/model_probe.h"
#include "tests/support/heap_model.h"
#include "tests/support/observables_reference.h"
#include "tests/support/sample_systems.h"

namespace quorlith::testing {
namespace {

using ObservablesTest = HeapModelTest<ModelProbe>;

/// Three types with distinct fields, like and unlike pair energies, all different numbers so a
/// pair counted twice, once too few or against the wrong matrix entry shows.
void giveEnergies(LatticeModel& m) {
    samples::addInteraction(m, 0, 0, -0.7);
    samples::addInteraction(m, 0, 1, 1.3);
    samples::addInteraction(m, 1, 2, -2.9);
    samples::addInteraction(m, 2, 2, 0.45);
    samples::addInteraction(m, 0, 2, 0.11);
    m.setPixelField(0, 0.25);
    m.setPixelField(1, -1.5);
    m.setPixelField(2, 3.0);
}

TEST_F(ObservablesTest, StripesHaveTheEnergyAndUnlikeDensityWorkedOutByHand) {
    // site (i, j) holds i mod 2: of its eight neighbours the two at (i, j +- 1) are alike, the
    // six others unlike.
    m.initializeLatticeModel(2, 4, 6);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 6; ++j) {
            m.setSiteValue(i, j, i % 2);
        }
    }
    samples::addInteraction(m, 0, 0, -1.0);
    samples::addInteraction(m, 0, 1, 0.5);
    m.setPixelField(1, 2.0);
    const Observables o = m.takeObservables();
    EXPECT_DOUBLE_EQ(o.unlike, 0.75);
    // type 0: (2 x -1 + 6 x 0.5) / 2 = 0.5; type 1: (6 x 0.5) / 2 + 2 = 3.5.
    EXPECT_DOUBLE_EQ(o.energy, (0.5 + 3.5) / 2);
    EXPECT_EQ(o.census.count[0], 12);
    EXPECT_EQ(o.census.count[1], 12);
}

TEST_F(ObservablesTest, MatchTheSiteBySiteComputationOnEverySize) {
    // Sides of 1 and 2 make a site its own neighbour or a neighbour twice over.
    const int sizes[][2] = {{1, 1}, {1, 5},   {5, 1},     {2, 2},     {2, 7},  {7, 2},
                            {3, 3}, {13, 29}, {254, 254}, {256, 256}, {255, 3}};
    for (const auto& [iMax, jMax] : sizes) {
        SCOPED_TRACE(::testing::Message() << iMax << " x " << jMax);
        m.initializeLatticeModel(3, iMax, jMax);
        giveEnergies(m);
        const Observables o = m.takeObservables();
        const ReferenceObservables expected = referenceObservables(m);
        EXPECT_NEAR(o.energy, expected.energy, 1e-12);
        EXPECT_NEAR(o.unlike, expected.unlike, 1e-15);
        const SiteCensus census = m.takeSiteCensus();
        for (int t = 0; t < MaxPixelTypes; ++t) {
            EXPECT_EQ(o.census.count[t], census.count[t]);
        }
    }
}

TEST_F(ObservablesTest, MatchTheSiteBySiteComputationOnTheSampleSystemsAfterSweeps) {
    for (const samples::NamedSystem& system : samples::allSystems()) {
        SCOPED_TRACE(system.name);
        const auto model = heapModel(system.build, 60);
        for (int sweep = 0; sweep < 5; ++sweep) {
            model->sweepOnceWithoutHistory();
        }
        const Observables o = model->takeObservables();
        const ReferenceObservables expected = referenceObservables(*model);
        EXPECT_NEAR(o.energy, expected.energy, 1e-12);
        EXPECT_NEAR(o.unlike, expected.unlike, 1e-15);
    }
}

TEST_F(ObservablesTest, ALatticeOfOneTypeHasNoUnlikePairsAndNoLatticeMeasuresZero) {
    EXPECT_EQ(m.takeObservables().energy, 0.0) << "no lattice: no division by zero";
    EXPECT_EQ(m.takeObservables().unlike, 0.0);
    m.initializeLatticeModel(1, 9, 4);
    samples::addInteraction(m, 0, 0, -2.0);
    const Observables o = m.takeObservables();
    EXPECT_EQ(o.unlike, 0.0);
    EXPECT_DOUBLE_EQ(o.energy, -8.0) << "eight bonds of -2, half each";
}

}  // namespace
}  // namespace quorlith::testing
