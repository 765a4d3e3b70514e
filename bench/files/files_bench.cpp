// Saving and opening a full 256 x 256 system with ten pixel types and fifty rules.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "model/LatticeModel.h"
#include "tests/support/sample_systems.h"

namespace {

using quorlith::LatticeModel;

constexpr int kSide = 256;

// The benchmarks call this outside their timed loops, so building the system doesn't count towards
// the figures.
std::unique_ptr<LatticeModel> fullSystem() {
    auto model = std::make_unique<LatticeModel>();
    quorlith::samples::buildManyRules(*model, kSide);
    return model;
}

// The process id keeps two bench processes running at once off each other's file. Within one
// process both file benchmarks get the same path, so each removes the file when it ends.
std::filesystem::path scratchFile() {
    return std::filesystem::temp_directory_path() /
           ("quorlith-files-bench-" + std::to_string(::getpid()) + ".quorlith");
}

void BM_WriteSystemText(benchmark::State& state) {
    const auto model = fullSystem();
    for (auto _ : state) {
        benchmark::DoNotOptimize(quorlith::writeSystemText(*model));
    }
}
BENCHMARK(BM_WriteSystemText)->Unit(benchmark::kMillisecond);

void BM_SaveSystemFile(benchmark::State& state) {
    const auto model = fullSystem();
    const auto path = scratchFile();
    for (auto _ : state) {
        if (!quorlith::saveSystemFile(*model, path).saved) {
            state.SkipWithError("save failed");
        }
    }
    // Failures in the loop don't return early, so this is reached after a failed save too.
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveSystemFile)->Unit(benchmark::kMillisecond);

void BM_ReadSystemText(benchmark::State& state) {
    // The temporary model lives until the end of this statement, and the text is then held on its
    // own.
    const std::string text = quorlith::writeSystemText(*fullSystem()).text;
    // One model takes every read: the first fills a fresh model, each later one replaces the
    // system the previous read left there.
    const auto model = std::make_unique<LatticeModel>();
    for (auto _ : state) {
        if (!quorlith::readSystemText(text, *model).opened) {
            state.SkipWithError("read failed");
        }
    }
}
BENCHMARK(BM_ReadSystemText)->Unit(benchmark::kMillisecond);

void BM_OpenSystemFile(benchmark::State& state) {
    const auto path = scratchFile();
    quorlith::saveSystemFile(*fullSystem(), path);
    const auto model = std::make_unique<LatticeModel>();
    for (auto _ : state) {
        if (!quorlith::openSystemFile(path, *model).opened) {
            state.SkipWithError("open failed");
        }
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenSystemFile)->Unit(benchmark::kMillisecond);

}  // namespace
