// Whole sweeps on 254 x 254 lattices of representative systems: ns per update attempt and
// sweeps per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/FlipPlan.h"
#include "model/HistoryFade.h"
#include "tests/core/model_probe.h"
#include "tests/support/sample_systems.h"

namespace {

constexpr int kSide = 254;

using Build = void (*)(quorlith::LatticeModel&, int);
using SweepOf = void (quorlith::LatticeModel::*)();

/// Sweeps with the history update, as the window runs them, or without it, as a batch run does.
void BM_Sweep(benchmark::State& state, Build build, SweepOf sweep) {
    auto model = std::make_unique<quorlith::LatticeModel>();
    build(*model, kSide);
    for (int warm = 0; warm < 20; ++warm) {
        ((*model).*sweep)();
    }
    for (auto _ : state) {
        ((*model).*sweep)();
    }
    const double attempts = static_cast<double>(kSide) * kSide + 1;
    state.counters["ns_per_attempt"] = benchmark::Counter(
        attempts * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["sweeps_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

/// A rebuild of the sweep's rule plan, which a sweep pays at its start after a change to the
/// rules, constants, fields, masquerades or immobile flags and never otherwise: here of the value
/// that `changed` names, moved by one double before each rebuild.
void BM_PlanRebuild(benchmark::State& state, Build build,
                    double& (*changed)(quorlith::testing::ModelProbe&)) {
    auto model = std::make_unique<quorlith::testing::ModelProbe>();
    build(*model, kSide);
    const quorlith::ModelArrays arrays = model->engineArrays();
    auto plan = std::make_unique<quorlith::FlipPlan>();
    double& value = changed(*model);
    const double kept = value;
    for (auto _ : state) {
        value = value == kept ? std::nextafter(kept, kept < 0.5 ? 1.0 : 0.0) : kept;
        plan->prepare(arrays, kSide, kSide);
    }
}

double& firstParameter(quorlith::testing::ModelProbe& m) {
    return m.varRuleParameter[0];
}
/// Constant [1][1] alone: the matrix stays symmetric where the samples' constants leave it 0.
double& constantOfType1(quorlith::testing::ModelProbe& m) {
    return m.varInteractionConstants[1][1];
}

// The random source alone: the draw-to-draw chain through the shuffle table bounds every sweep.
void BM_RandomDraw(benchmark::State& state) {
    quorlith::Ran0 source;
    for (auto _ : state) {
        benchmark::DoNotOptimize(source.next());
    }
}
BENCHMARK(BM_RandomDraw);

/// The history fade alone, by each kernel this processor has: the ten types of the many-rules
/// system over its lattice after some sweeps, in the model's 256-wide rows.
void BM_HistoryFade(benchmark::State& state, quorlith::PlaneFade fade) {
    constexpr int kStride = quorlith::MaxLatticeSide;
    auto model = std::make_unique<quorlith::LatticeModel>();
    quorlith::samples::buildManyRules(*model, kSide);
    for (int warm = 0; warm < 20; ++warm) {
        model->sweepOnce();
    }
    const int types = model->getNumPixelTypes();
    std::vector<int> sites(static_cast<size_t>(kStride) * kStride);
    std::vector<double> history(static_cast<size_t>(types) * kStride * kStride);
    for (int i = 0; i < kSide; ++i) {
        for (int j = 0; j < kSide; ++j) {
            sites[static_cast<size_t>(i * kStride + j)] = model->getSiteValue(i, j);
            for (int t = 0; t < types; ++t) {
                history[(static_cast<size_t>(t) * kStride + i) * kStride + j] =
                    model->getMobileHistory(t, i, j);
            }
        }
    }
    for (auto _ : state) {
        for (int t = 0; t < types; ++t) {
            benchmark::DoNotOptimize(fade(&history[static_cast<size_t>(t) * kStride * kStride],
                                          kStride, sites.data(), kStride, kSide, kSide, t,
                                          model->getPixelPersistence(t)));
        }
    }
    state.counters["ns_per_site"] = benchmark::Counter(
        static_cast<double>(kSide) * kSide * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

const bool kRegistered = [] {
    for (const auto& system : quorlith::samples::allSystems()) {
        benchmark::RegisterBenchmark(("BM_Sweep/" + system.name).c_str(), BM_Sweep, system.build,
                                     &quorlith::LatticeModel::sweepOnce)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_SweepWithoutHistory/" + system.name).c_str(), BM_Sweep,
                                     system.build, &quorlith::LatticeModel::sweepOnceWithoutHistory)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_PlanRebuild/Parameter/" + system.name).c_str(),
                                     BM_PlanRebuild, system.build, firstParameter)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_PlanRebuild/Constant/" + system.name).c_str(),
                                     BM_PlanRebuild, system.build, constantOfType1)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const quorlith::PlaneFadeKernel& kernel : quorlith::planeFadesOnThisMachine()) {
        benchmark::RegisterBenchmark((std::string("BM_HistoryFade/") + kernel.name).c_str(),
                                     BM_HistoryFade, kernel.fade)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
