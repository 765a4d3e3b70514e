// sweep(1000) called from Python against the batch runner's loop of 1000 sweeps on the same
// example and seed, in ns per update attempt; and what reading the lattice from Python costs,
// as the view it is and as a copy.

#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

#include <memory>
#include <string>

#include "engine/f_ran0.h"
#include "files/SystemFileReader.h"
#include "model/LatticeModel.h"
#include "model/Log.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

constexpr int kSweeps = 1000;
constexpr unsigned kSeed = 10;

std::string examplePath(const char* name) {
    return std::string(QUORLITH_EXAMPLES_DIR) + "/" + name + ".quorlith";
}

/// The embedded interpreter, started once, with the module of this build importable.
py::module_& quorlithModule() {
    static py::scoped_interpreter interpreter;
    static py::module_ module = [] {
        py::module_::import("sys").attr("path").attr("insert")(0, QUORLITH_PYTHON_DIR);
        return py::module_::import("quorlith");
    }();
    return module;
}

void countAttempts(benchmark::State& state, long long sites) {
    state.counters["ns_per_attempt"] = benchmark::Counter(
        static_cast<double>((sites + 1) * kSweeps) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

/// What quorlith-batch does between opening and writing: sweeps without the history.
void BM_BatchSweeps(benchmark::State& state, const char* example) {
    quorlith::setLogSink([](const std::string&) {});
    quorlith::fRan0Reseed(kSeed);
    const auto model = std::make_unique<quorlith::LatticeModel>();
    if (!quorlith::openSystemFile(examplePath(example), *model).opened) {
        state.SkipWithError("cannot open the example");
        return;
    }
    for (auto _ : state) {
        for (int k = 0; k < kSweeps; ++k) {
            model->sweepOnceWithoutHistory();
        }
    }
    countAttempts(state, static_cast<long long>(model->getIMax()) * model->getJMax());
}

/// sweep(1000) on a system opened as quorlith-batch opens it, without trails, as the call from
/// Python makes it (the GIL released and taken back around it).
void BM_PythonSweeps(benchmark::State& state, const char* example) {
    py::module_& quorlith = quorlithModule();
    py::object system =
        quorlith.attr("open")(examplePath(example), "seed"_a = kSeed, "trails"_a = false);
    py::object sweep = system.attr("sweep");
    for (auto _ : state) {
        sweep(kSweeps);
    }
    const auto shape = system.attr("shape").cast<std::pair<long long, long long>>();
    countAttempts(state, shape.first * shape.second);
}

#define QUORLITH_SWEEP_BENCHMARKS(name, example)                                     \
    BENCHMARK_CAPTURE(BM_BatchSweeps, name, example)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_PythonSweeps, name, example)->Unit(benchmark::kMillisecond)

QUORLITH_SWEEP_BENCHMARKS(ising, "ising-ferromagnet-near-critical");
QUORLITH_SWEEP_BENCHMARKS(lattice_gas, "lattice-gas-phase-separation");
QUORLITH_SWEEP_BENCHMARKS(forest_fire, "forest-fire");

/// s.lattice from Python: a view made afresh on each access, or (copy) numpy.array of it.
void BM_PythonLattice(benchmark::State& state, bool copy) {
    py::module_& quorlith = quorlithModule();
    py::dict scope;
    scope["system"] = quorlith.attr("open")(examplePath("ising-ferromagnet-near-critical"));
    scope["numpy"] = py::module_::import("numpy");
    const py::object read =
        py::eval(copy ? "lambda: numpy.array(system.lattice)" : "lambda: system.lattice", scope);
    for (auto _ : state) {
        benchmark::DoNotOptimize(read().ptr());
    }
}
BENCHMARK_CAPTURE(BM_PythonLattice, view, false);
BENCHMARK_CAPTURE(BM_PythonLattice, copy, true);

}  // namespace

BENCHMARK_MAIN();
