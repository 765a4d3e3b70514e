// A model with a random source of its own draws exactly what the process-wide source would
// have given it from the same seed, leaves the process-wide source alone, and runs beside
// another such model on another thread without either changing the other's run.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/f_ran0.h"
#include "model/LatticeModel.h"
#include "tests/support/heap_model.h"
#include "tests/support/sample_systems.h"

namespace quorlith {
namespace {

using testing::heapModel;

constexpr int kSide = 32;
constexpr int kSweeps = 25;
constexpr unsigned kSeed = 777;

// The lock is held over the whole copy, so no sweep can change the lattice between two reads. Site
// (i, j) lands at index i * jMax + j.
std::vector<int> latticeOf(const LatticeModel& model) {
    const LatticeModel::UiLock hold(model);
    std::vector<int> sites;
    for (int i = 0; i < model.getIMax(); ++i) {
        for (int j = 0; j < model.getJMax(); ++j) {
            sites.push_back(model.getSiteValue(i, j));
        }
    }
    return sites;
}

// Three numbers per type, in type order, so a difference in the number of types shows up as a
// difference in length.
std::vector<double> colorsOf(const LatticeModel& model) {
    std::vector<double> colors;
    for (int t = 0; t < model.getNumPixelTypes(); ++t) {
        colors.insert(colors.end(),
                      {model.getPixelColorR(t), model.getPixelColorG(t), model.getPixelColorB(t)});
    }
    return colors;
}

// Equal lattices alone would not show a source that had drawn too often or too rarely after the
// last change, so the seed, the set-up flag, the selected entry and both arrays must all agree.
bool sameState(const Ran0::State& a, const Ran0::State& b) {
    return a.seed == b.seed && a.setUp == b.setUp && a.selected == b.selected &&
           std::equal(std::begin(a.table), std::end(a.table), std::begin(b.table)) &&
           std::equal(std::begin(a.recent), std::end(a.recent), std::begin(b.recent));
}

class OwnRandomSourceTest : public ::testing::TestWithParam<samples::NamedSystem> {};

// The reference run comes first and alone on the process-wide source; its end state is then the
// expected end state of both own sources, and also the mark that the process-wide source must not
// move from.
TEST_P(OwnRandomSourceTest, DrawsAsTheSeededProcessSourceWouldAndRunsBesideAnother) {
    const Ran0 saved = fRan0Source();
    fRan0Reseed(kSeed);
    // Built after the reseed, so that draws made while building also come from the seeded
    // sequence.
    auto reference = heapModel(GetParam().build, kSide);
    for (int s = 0; s < kSweeps; ++s) {
        reference->sweepOnce();
    }
    const Ran0::State processBefore = fRan0Source().state();

    std::unique_ptr<LatticeModel> own[2];
    for (auto& model : own) {
        model = heapModel();
        // The source is set before the build, as for the reference; set afterwards, the build
        // would draw from the process-wide source.
        model->useOwnRandomSource(kSeed);
        GetParam().build(*model, kSide);
    }
    std::vector<std::thread> threads;
    for (auto& model : own) {
        threads.emplace_back([&model] {
            for (int s = 0; s < kSweeps; ++s) {
                model->sweepOnce();
            }
        });
    }
    // Both threads must be finished before the models are read below.
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (const auto& model : own) {
        EXPECT_EQ(latticeOf(*model), latticeOf(*reference)) << GetParam().name;
        EXPECT_EQ(colorsOf(*model), colorsOf(*reference)) << GetParam().name;
        EXPECT_TRUE(sameState(model->randomSourceState(), processBefore))
            << GetParam().name << ": the model's own source is not where the process's would be";
    }
    EXPECT_TRUE(sameState(fRan0Source().state(), processBefore))
        << GetParam().name << ": a model with its own source drew from the process-wide one";
    // Puts the shared source back for later tests. The checks above are EXPECTs, which carry on
    // after a failure, so this line is still reached.
    fRan0Source() = saved;
}

INSTANTIATE_TEST_SUITE_P(SampleSystems, OwnRandomSourceTest,
                         ::testing::ValuesIn(samples::allSystems()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorlith
