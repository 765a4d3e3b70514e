// What the CSV's measurements and checkpoints cost a batch run on a 254 x 254 lattice.
// BM_Rows/*/with_rows is a block of 10 sweeps followed by one CSV row (fractions, energy and
// unlike from one pass over the lattice), as `--every 10` runs it; BM_Rows/*/sweeps_only the
// same sweeps alone. The cost is with_rows over sweeps_only, minus 1; the budget is 3%.
// BM_Observables is the row alone, BM_Checkpoint one checkpoint (system file and state, each
// written to a temporary file, flushed to disk and renamed); its budget is 10 ms.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "batch/CensusCsv.h"
#include "bench/batch/scratch_folder.h"
#include "files/Checkpoint.h"
#include "tests/support/sample_systems.h"

namespace {

constexpr int kSide = 254;
constexpr int kEvery = 10;

std::unique_ptr<quorlith::LatticeModel> model(void (*build)(quorlith::LatticeModel&, int)) {
    auto made = std::make_unique<quorlith::LatticeModel>();
    build(*made, kSide);
    return made;
}

void BM_Rows(benchmark::State& state, void (*build)(quorlith::LatticeModel&, int), bool rows) {
    const auto m = model(build);
    long long sweep = 0;
    for (auto _ : state) {
        for (int k = 0; k < kEvery; ++k) {
            m->sweepOnceWithoutHistory();
        }
        sweep += kEvery;
        if (rows) {
            benchmark::DoNotOptimize(quorlith::batch::censusRow(sweep, *m));
        }
    }
    state.counters["sweeps/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kEvery), benchmark::Counter::kIsRate);
}

void BM_Observables(benchmark::State& state, void (*build)(quorlith::LatticeModel&, int)) {
    const auto m = model(build);
    for (auto _ : state) {
        benchmark::DoNotOptimize(quorlith::batch::censusRow(0, *m));
    }
}

void BM_Checkpoint(benchmark::State& state, void (*build)(quorlith::LatticeModel&, int)) {
    const auto m = model(build);
    const quorlith::bench::ScratchFolder scratch;
    if (scratch.path().empty()) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path& folder = scratch.path();
    const quorlith::RunSettings settings{7, {"Flip=0.5"}, true, 10};
    long long sweeps = 0;
    for (auto _ : state) {
        const std::string fault =
            quorlith::writeCheckpoint(folder / "run.quorlith", *m, ++sweeps, settings);
        if (!fault.empty()) {
            state.SkipWithError(fault.c_str());
            break;
        }
    }
}

using quorlith::samples::buildIsing;
using quorlith::samples::buildManyRules;

BENCHMARK_CAPTURE(BM_Rows, ising / sweeps_only, buildIsing, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rows, ising / with_rows, buildIsing, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rows, ten_types / sweeps_only, buildManyRules, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rows, ten_types / with_rows, buildManyRules, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Observables, ising, buildIsing)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Observables, ten_types, buildManyRules)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Checkpoint, ising, buildIsing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Checkpoint, ten_types, buildManyRules)->Unit(benchmark::kMillisecond);

}  // namespace
