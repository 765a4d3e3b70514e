// Whole sweeps of the four benchmark systems on 254 x 254 lattices, timed without Google
// Benchmark, which the WebAssembly toolchain lacks: the same source built natively and for
// WebAssembly compares the two. Prints "system,history,ns_per_attempt" lines, the fastest of
// several rounds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "tests/support/sample_systems.h"

int main() {
    constexpr int kSide = 254;
    constexpr int kWarm = 20;
    constexpr int kSweeps = 40;
    constexpr int kRounds = 5;
    constexpr double kAttempts = static_cast<double>(kSide) * kSide + 1;
    std::printf("system,history,ns_per_attempt\n");
    for (const auto& system : quorlith::samples::allSystems()) {
        for (const bool history : {true, false}) {
            auto model = std::make_unique<quorlith::LatticeModel>();
            system.build(*model, kSide);
            const auto sweep = [&] {
                history ? model->sweepOnce() : model->sweepOnceWithoutHistory();
            };
            for (int k = 0; k < kWarm; ++k) {
                sweep();
            }
            double best = 1e300;
            for (int round = 0; round < kRounds; ++round) {
                const auto start = std::chrono::steady_clock::now();
                for (int k = 0; k < kSweeps; ++k) {
                    sweep();
                }
                const std::chrono::duration<double, std::nano> took =
                    std::chrono::steady_clock::now() - start;
                best = std::min(best, took.count() / (kSweeps * kAttempts));
            }
            std::printf("%s,%s,%.2f\n", system.name.c_str(), history ? "with" : "without", best);
        }
    }
    return 0;
}
