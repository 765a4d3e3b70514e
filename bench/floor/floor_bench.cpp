// Each sample system's sweep beside the floor kernel, in one run, so that the ratio between them
// is measured under the same conditions: ns per attempt of the sweep without the history, of the
// floor kernel (the Ising-like system's least cost, four draws an attempt) scaled by the
// system's draws per attempt, and their ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "bench/floor/IsingFloor.h"
#include "tests/support/sample_systems.h"

namespace {

constexpr int kSide = 254;

/// Whether a and b will hand out the same next draws (eight of them: a false match would take
/// the generator's and the table's state to agree by chance).
bool sameFuture(const quorlith::Ran0& a, const quorlith::Ran0& b) {
    quorlith::Ran0 x = a, y = b;
    for (int k = 0; k < 8; ++k) {
        if (x.nextRaw() != y.nextRaw()) {
            return false;
        }
    }
    return true;
}

/// The draws that `sweeps` sweeps of the model make, found by replaying the source.
double drawsPerAttempt(quorlith::LatticeModel& model, int sweeps) {
    const quorlith::Ran0 before = quorlith::fRan0Source();
    for (int s = 0; s < sweeps; ++s) {
        model.sweepOnceWithoutHistory();
    }
    const quorlith::Ran0 after = quorlith::fRan0Source();
    quorlith::Ran0 probe = before;
    const long attempts = (static_cast<long>(model.getIMax()) * model.getJMax() + 1) * sweeps;
    for (long draws = 0; draws <= 64 * attempts; ++draws) {
        if (sameFuture(probe, after)) {
            return static_cast<double>(draws) / static_cast<double>(attempts);
        }
        probe.nextRaw();
    }
    throw std::logic_error("drawsPerAttempt: the source did not meet its state after the sweeps");
}

std::unique_ptr<quorlith::reference::IsingFloor> isingFloor() {
    auto owned = std::make_unique<quorlith::LatticeModel>();
    quorlith::LatticeModel& model = *owned;
    quorlith::samples::buildIsing(model, kSide);
    auto lattice = std::make_unique<int[][quorlith::MaxLatticeSide]>(quorlith::MaxLatticeSide);
    for (int i = 0; i < kSide; ++i) {
        for (int j = 0; j < kSide; ++j) {
            lattice[i][j] = model.getSiteValue(i, j);
        }
    }
    return std::make_unique<quorlith::reference::IsingFloor>(
        quorlith::reference::isingSystemOf(model), lattice.get(), kSide, kSide);
}

void BM_FloorRatio(benchmark::State& state, void (*build)(quorlith::LatticeModel&, int)) {
    using Clock = std::chrono::steady_clock;
    auto model = std::make_unique<quorlith::LatticeModel>();
    build(*model, kSide);
    for (int warm = 0; warm < 20; ++warm) {
        model->sweepOnceWithoutHistory();
    }
    const double draws = drawsPerAttempt(*model, 2);
    auto floor = isingFloor();
    quorlith::Ran0 floorSource(quorlith::Ran0::kSeed + 1);
    for (int warm = 0; warm < 20; ++warm) {
        floor->sweep(floorSource);
    }
    Clock::duration engine{}, reference{};
    for (auto _ : state) {
        const auto start = Clock::now();
        model->sweepOnceWithoutHistory();
        const auto between = Clock::now();
        floor->sweep(floorSource);
        reference += Clock::now() - between;
        engine += between - start;
    }
    const double attempts =
        (static_cast<double>(kSide) * kSide + 1) * static_cast<double>(state.iterations());
    const auto nsPerAttempt = [attempts](Clock::duration d) {
        return static_cast<double>(
                   std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) /
               attempts;
    };
    const double floorNs =
        nsPerAttempt(reference) * draws / quorlith::reference::IsingFloor::kDrawsPerAttempt;
    state.counters["draws"] = draws;
    state.counters["engine_ns"] = nsPerAttempt(engine);
    state.counters["floor_ns"] = floorNs;
    state.counters["ratio"] = nsPerAttempt(engine) / floorNs;
}

const bool kRegistered = [] {
    for (const auto& system : quorlith::samples::allSystems()) {
        benchmark::RegisterBenchmark(("BM_FloorRatio/" + system.name).c_str(), BM_FloorRatio,
                                     system.build)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
