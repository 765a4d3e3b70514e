// The census of sites by pixel type that the window's density plot samples ten times a second:
// how long it holds the model's lock, which the run loop then waits for.

#include <benchmark/benchmark.h>

#include <memory>

#include "model/LatticeModel.h"

namespace {

void BM_SiteCensus(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const auto model = std::make_unique<quorlith::LatticeModel>();
    model->initializeLatticeModel(10, side, side);
    for (auto _ : state) {
        benchmark::DoNotOptimize(model->takeSiteCensus());
    }
    state.counters["sites"] = static_cast<double>(side) * side;
}
BENCHMARK(BM_SiteCensus)->Arg(64)->Arg(254)->Unit(benchmark::kMicrosecond);

}  // namespace
