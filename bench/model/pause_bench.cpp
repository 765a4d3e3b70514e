// The run loop's post-sweep pause: how long it lasts at a given speed, and how much processor time
// the process spends meanwhile (the real time and the process's CPU time per sweep).

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "model/LatticeModel.h"

namespace {

using quorlith::LatticeModel;

// A 1 x 1 lattice without rules: a sweep is two update attempts that change nothing, so the time
// from one sweep to the next is the pause.
void BM_PostSweepPause(benchmark::State& state) {
    const auto model = std::make_unique<LatticeModel>();
    model->initializeLatticeModel(1, 1, 1);
    std::mutex sweepMutex;
    std::condition_variable sweepDone;
    long sweeps = 0;
    model->setRedrawHook([&] {
        {
            const std::lock_guard<std::mutex> hold(sweepMutex);
            ++sweeps;
        }
        sweepDone.notify_all();
    });
    const auto waitForSweep = [&](long count) {
        std::unique_lock<std::mutex> hold(sweepMutex);
        sweepDone.wait(hold, [&] { return sweeps >= count; });
    };
    model->setSimulationSpeed(static_cast<int>(state.range(0)));
    model->runLatticeModel();
    // Past the first pause: the process's first long pause times the spin that the pause stands
    // for, and spins for up to 300 ms while it does.
    waitForSweep(2);
    long next = 3;
    for (auto _ : state) {
        waitForSweep(next++);
    }
    model->shutdownRunLoop();
    model->setRedrawHook({});
}
BENCHMARK(BM_PostSweepPause)
    ->Arg(1)
    ->Arg(10)
    ->Arg(1000)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
