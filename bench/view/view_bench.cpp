// The lattice view under a display (Xvfb with Mesa's software renderer here).
//
// BM_Frame: one frame of a 254 x 254 lattice, from the model's arrays to glFinish, for 1, 2 and
// 10 pixel types, in a view of 508 x 508 points (2 points a cell) and one of 1920 x 1080 (the
// full screen of the test display: cells of 7.6 points, the lattice repeated upward).
// BM_Compose: the copy under the lock and the cell colours alone; BM_Render: the cells into the
// view's pixels alone (both on the CPU).
// BM_RunWithView: the simulation at full speed with the view shown in a window and redrawn after
// every sweep, for a few seconds: its sweep rate against the rate of sweepOnce in a loop on the
// same system, and the frames drawn per second.
//
// Without a display it prints why and exits 0, so that builds without one still pass.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <GL/gl.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "sample_systems.h"
#include "view/GraphicalLatticeModelGL.h"

namespace {

using quorlith::GraphicalLatticeModelGL;
using quorlith::LatticeModel;

constexpr int kSide = 254;

class FrameProbe : public GraphicalLatticeModelGL {
public:
    /// One whole frame into the view's framebuffer, waited for.
    void drawFrame() {
        makeCurrent();
        paintGL();
        glFinish();
        doneCurrent();
    }
    /// Every type's history random (a fifth of it 0), with maxima above 1: trails everywhere.
    void fillHistory(int types) {
        initializeLatticeModel(types, kSide, kSide);
        std::mt19937 random(3);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const UiLock hold(*this);
        for (int t = 0; t < types; ++t) {
            varMobileHistoryMax[t] = 1.5;
            varSiteAlpha[t] = 0.9;
            for (int i = 0; i < kSide; ++i) {
                for (int j = 0; j < kSide; ++j) {
                    const double u = unit(random);
                    varMobileHistory[t][i][j] = u < 0.2 ? 0.0 : 1.5 * u;
                }
            }
        }
    }
    void captureAndCompose(quorlith::LatticeSnapshot& snapshot, quorlith::CellColors& cells) {
        {
            const UiLock hold(*this);
            snapshot.capture(varMyState.load(), varImax, varJmax, varNumSiteTypes, varSiteColor,
                             varSiteAlpha, varMobileHistory, varMobileHistoryMax);
        }
        quorlith::composeCells(snapshot, cells);
    }
    void renderPicture(const quorlith::CellColors& cells, std::vector<uint8_t>& picture) {
        quorlith::renderView(cells, width(), height(), width(), height(), picture);
    }
};

std::unique_ptr<FrameProbe> shownProbe(int width, int height) {
    auto view = std::make_unique<FrameProbe>();
    view->setFixedSize(width, height);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get())) {
        return nullptr;
    }
    return view;
}

void BM_Frame(benchmark::State& state) {
    const int types = static_cast<int>(state.range(0));
    auto view = shownProbe(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    if (!view) {
        state.SkipWithError("the view was not shown");
        return;
    }
    view->fillHistory(types);
    view->drawFrame();  // makes the texture at its size
    for (auto _ : state) {
        view->drawFrame();
    }
}
BENCHMARK(BM_Frame)
    ->ArgNames({"types", "w", "h"})
    ->Args({1, 508, 508})
    ->Args({2, 508, 508})
    ->Args({10, 508, 508})
    ->Args({1, 1920, 1080})
    ->Args({2, 1920, 1080})
    ->Args({10, 1920, 1080})
    ->Unit(benchmark::kMillisecond);

void BM_Compose(benchmark::State& state) {
    auto view = std::make_unique<FrameProbe>();
    view->fillHistory(static_cast<int>(state.range(0)));
    quorlith::LatticeSnapshot snapshot;
    quorlith::CellColors cells;
    for (auto _ : state) {
        view->captureAndCompose(snapshot, cells);
        benchmark::DoNotOptimize(cells.rgba.data());
    }
}
BENCHMARK(BM_Compose)->ArgName("types")->Arg(1)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_Render(benchmark::State& state) {
    auto view = std::make_unique<FrameProbe>();
    view->resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    view->fillHistory(10);
    quorlith::LatticeSnapshot snapshot;
    quorlith::CellColors cells;
    view->captureAndCompose(snapshot, cells);
    std::vector<uint8_t> picture;
    for (auto _ : state) {
        view->renderPicture(cells, picture);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_Render)
    ->ArgNames({"w", "h"})
    ->Args({508, 508})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

constexpr std::chrono::seconds kRunTime{4};

/// Sweeps per second of sweepOnce in a loop on a fresh copy of the system.
double headlessRate(void (*build)(LatticeModel&, int)) {
    auto model = std::make_unique<LatticeModel>();
    build(*model, kSide);
    QElapsedTimer clock;
    clock.start();
    int64_t sweeps = 0;
    while (clock.elapsed() < std::chrono::milliseconds(kRunTime).count()) {
        model->sweepOnce();
        ++sweeps;
    }
    return sweeps * 1000.0 / static_cast<double>(clock.elapsed());
}

void BM_RunWithView(benchmark::State& state, void (*build)(LatticeModel&, int)) {
    for (auto _ : state) {
        const double headless = headlessRate(build);

        // The view in its place in a window of the application's size, as a user sees it.
        QWidget window;
        auto* view = new FrameProbe;
        view->setParent(&window);
        window.resize(1100, 800);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            state.SkipWithError("the window was not shown");
            return;
        }
        build(*view, kSide);
        view->setSimulationSpeed(INT_MAX);
        QTest::qWait(200);
        const int64_t sweeps0 = view->getSweepCount();
        const int64_t frames0 = view->framesDrawn();
        QElapsedTimer clock;
        clock.start();
        view->runLatticeModel();
        while (clock.elapsed() < std::chrono::milliseconds(kRunTime).count()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
        const double withView = static_cast<double>(view->getSweepCount() - sweeps0) / seconds;
        const double frames = static_cast<double>(view->framesDrawn() - frames0) / seconds;
        view->stopLatticeModel();
        view->shutdownRunLoop();

        state.counters["headless_sweeps_per_s"] = headless;
        state.counters["sweeps_per_s"] = withView;
        state.counters["rate_vs_headless"] = withView / headless;
        state.counters["frames_per_s"] = frames;
    }
}

const bool kRegistered = [] {
    for (const auto& system : quorlith::samples::allSystems()) {
        benchmark::RegisterBenchmark(("BM_RunWithView/" + system.name).c_str(), BM_RunWithView,
                                     system.build)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::printf("quorlith_view_bench: no display (DISPLAY is unset); nothing measured\n");
        return 0;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
