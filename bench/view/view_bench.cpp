// The lattice view under a display (Xvfb with Mesa's software renderer here).
//
// BM_Frame: one frame of a 254 x 254 lattice, from the model's arrays to glFinish, for 1, 2 and
// 10 pixel types, in a view of 544 x 566 points (its place in a window of 1100 x 800: cells of
// 2.1 points) and one of 1920 x 1080 (a full screen: cells of 7.6 points, the lattice repeated
// upward).
// BM_Compose: the copy under the lock and the cell colours alone; BM_Render: the cells into the
// view's pixels alone (both on the CPU), also in a view shrunk to cells of 0.8 points.
// BM_RunWithView: the simulation at full speed with the view shown in a window and redrawn after
// every sweep: its sweep rate against the rate of sweepOnce in a loop on the same system, in
// alternating phases of 2 s, and the frames drawn per second.
//
// Without a display it prints why and exits 0, so that builds without one still pass.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "tests/support/sample_systems.h"
#include "view/GraphicalLatticeModelGL.h"

namespace {

using quorlith::GraphicalLatticeModelGL;
using quorlith::LatticeModel;

constexpr int kSide = 254;

class FrameProbe : public GraphicalLatticeModelGL {
public:
    /// One whole frame into the view's framebuffer, waited for; the view's context is current.
    void drawFrame() {
        paintGL();
        glFinish();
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
    view->makeCurrent();
    view->drawFrame();  // makes the texture at its size
    for (auto _ : state) {
        view->drawFrame();
    }
    view->doneCurrent();
}
BENCHMARK(BM_Frame)
    ->ArgNames({"types", "w", "h"})
    ->Args({1, 544, 566})
    ->Args({2, 544, 566})
    ->Args({10, 544, 566})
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
    ->Args({544, 566})
    ->Args({1920, 1080})
    ->Args({200, 180})
    ->Unit(benchmark::kMillisecond);

// Phases of the run measurement: headless and with the view alternate, so that a change in what
// else the machine does falls on both alike; the figures are medians over the rounds.
constexpr int kRounds = 3;
constexpr qint64 kPhaseMs = 2000;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_RunWithView(benchmark::State& state, void (*build)(LatticeModel&, int)) {
    for (auto _ : state) {
        auto headless = std::make_unique<LatticeModel>();
        build(*headless, kSide);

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

        std::vector<double> headlessRates;
        std::vector<double> viewRates;
        std::vector<double> frameRates;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            int64_t sweeps = 0;
            while (clock.elapsed() < kPhaseMs) {
                headless->sweepOnce();
                ++sweeps;
            }
            headlessRates.push_back(static_cast<double>(sweeps) * 1000.0 /
                                    static_cast<double>(clock.elapsed()));

            const int64_t sweeps0 = view->getSweepCount();
            const int64_t frames0 = view->framesDrawn();
            clock.restart();
            view->runLatticeModel();
            while (clock.elapsed() < kPhaseMs) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
            viewRates.push_back(static_cast<double>(view->getSweepCount() - sweeps0) / seconds);
            frameRates.push_back(static_cast<double>(view->framesDrawn() - frames0) / seconds);
            view->stopLatticeModel();
            QTest::qWait(100);  // the loop ends after its sweep
        }
        view->shutdownRunLoop();

        std::vector<double> ratios;
        for (int round = 0; round < kRounds; ++round) {
            ratios.push_back(viewRates[round] / headlessRates[round]);
        }
        state.counters["headless_sweeps_per_s"] = median(headlessRates);
        state.counters["sweeps_per_s"] = median(viewRates);
        state.counters["rate_vs_headless"] = median(ratios);
        state.counters["frames_per_s"] = median(frameRates);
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
