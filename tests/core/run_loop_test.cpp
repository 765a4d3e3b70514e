// The run loop on its own thread: stopping, restarting, quitting, speed and fairness.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <future>
#include <memory>
#include <thread>

#include "model_probe.h"
#include "sample_systems.h"

namespace quorlith::testing {
namespace {

using namespace std::chrono_literals;

// Generous limits for waiting on events: they bound a hang, they measure no speed.
constexpr auto kPatience = 20s;
// Speed 1 pauses for ten thousand million counted iterations: 4.6 s here, seconds on the fastest
// machine. A loop that cut such a pause short answers well within this; one that did not, never.
constexpr auto kShorterThanAPause = 1s;

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

/// A model whose redraw count starts at 0 once it is built, so that it counts sweeps.
class CountingModel : public ModelProbe {
public:
    int sweeps() const { return redraws() - built_; }
    void built() { built_ = redraws(); }

private:
    int built_ = 0;
};

std::unique_ptr<CountingModel> built(void (*build)(LatticeModel&, int), int side, int speed) {
    auto m = std::make_unique<CountingModel>();
    build(*m, side);
    m->built();
    m->setSimulationSpeed(speed);
    return m;
}

std::unique_ptr<CountingModel> runningIsing(int speed) {
    return built(samples::buildIsing, 64, speed);
}

TEST(RunLoopTest, PauseBound) {
    EXPECT_EQ(ModelProbe::pauseBound(1), INT64_C(10000000000) ^ 10);
    EXPECT_EQ(ModelProbe::pauseBound(5), INT64_C(2000000000) ^ 10);
    EXPECT_EQ(ModelProbe::pauseBound(100), INT64_C(100000000) ^ 10);
    EXPECT_EQ(ModelProbe::pauseBound(0), ModelProbe::pauseBound(1));
    EXPECT_EQ(ModelProbe::pauseBound(-7), ModelProbe::pauseBound(1));
}

TEST(RunLoopTest, RunsSweepsAndStopsAfterTheCurrentOne) {
    auto m = runningIsing(INT_MAX);
    m->runLatticeModel();
    EXPECT_EQ(m->getState(), ModelStateRunning);
    ASSERT_TRUE(waitFor([&] { return m->sweeps() > 5; }));
    m->stopLatticeModel();
    EXPECT_EQ(m->getState(), ModelStateReady);
    m->shutdownRunLoop();
    const int after = m->sweeps();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(m->sweeps(), after);
    EXPECT_EQ(m->getState(), ModelStateReady);
    EXPECT_EQ(m->peakConcurrentRunLoops(), 1);
    EXPECT_EQ(m->getSweepCount(), after);  // one redraw request per sweep
}

TEST(RunLoopTest, StopDuringASweepEndsItEarly) {
    // A pause long enough that the loop would not come back by itself; stop lands mid-sweep.
    auto m = built(samples::buildManyRules, 254, INT_MAX);
    m->runLatticeModel();
    ASSERT_TRUE(waitFor([&] { return m->sweeps() >= 1; }));
    m->stopLatticeModel();
    const int atStop = m->sweeps();
    ASSERT_TRUE(waitFor([&] { return m->peakConcurrentRunLoops() == 1; }));
    m->shutdownRunLoop();
    EXPECT_LE(m->sweeps(), atStop + 1) << "at most the interrupted sweep's redraw follows";
}

TEST(RunLoopTest, StopThenRunAtOnceKeepsOneLoopRunning) {
    auto m = runningIsing(INT_MAX);
    m->runLatticeModel();
    ASSERT_TRUE(waitFor([&] { return m->sweeps() > 0; }));
    m->stopLatticeModel();
    m->runLatticeModel();
    const int before = m->sweeps();
    ASSERT_TRUE(waitFor([&] { return m->sweeps() > before + 5; })) << "the loop went on";
    EXPECT_EQ(m->getState(), ModelStateRunning);
    EXPECT_EQ(m->peakConcurrentRunLoops(), 1);
}

TEST(RunLoopTest, QuickTogglesNeverGiveTwoLoops) {
    auto m = runningIsing(INT_MAX);
    for (int k = 0; k < 2000; ++k) {
        m->runLatticeModel();
        if (k % 3 == 0) {
            std::this_thread::yield();
        }
        m->stopLatticeModel();
    }
    m->runLatticeModel();
    const int before = m->sweeps();
    ASSERT_TRUE(waitFor([&] { return m->sweeps() > before + 2; }));
    EXPECT_EQ(m->peakConcurrentRunLoops(), 1);
}

TEST(RunLoopTest, NewLatticeEndsTheLoop) {
    auto m = runningIsing(INT_MAX);
    m->runLatticeModel();
    ASSERT_TRUE(waitFor([&] { return m->sweeps() > 0; }));
    m->initializeLatticeModel(-1, 32, 32);
    EXPECT_EQ(m->getState(), ModelStateReady);
    m->shutdownRunLoop();
    EXPECT_EQ(m->getIMax(), 32);
}

TEST(RunLoopTest, QuittingDoesNotWaitForAPause) {
    auto m = runningIsing(1);
    m->runLatticeModel();
    ASSERT_TRUE(waitFor([&] { return m->sweeps() > 0; }));  // the pause has begun
    auto destroyed =
        std::async(std::launch::async, [model = std::move(m)]() mutable { model.reset(); });
    EXPECT_EQ(destroyed.wait_for(kShorterThanAPause), std::future_status::ready);
}

TEST(RunLoopTest, RaisingTheSpeedShortensThePauseUnderWay) {
    auto m = runningIsing(1);
    m->runLatticeModel();
    ASSERT_TRUE(waitFor([&] { return m->sweeps() > 0; }));
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(m->sweeps(), 1) << "still pausing";
    m->setSimulationSpeed(INT_MAX);
    EXPECT_TRUE(waitFor([&] { return m->sweeps() > 3; }, kShorterThanAPause));
}

TEST(RunLoopTest, UiCallsWaitForAtMostOneSweepAtFullSpeed) {
    auto m = built(samples::buildManyRules, 254, INT_MAX);
    m->runLatticeModel();
    ASSERT_TRUE(waitFor([&] { return m->sweeps() > 0; }));
    int worst = 0;
    for (int k = 0; k < 100; ++k) {
        const int before = m->sweeps();
        (void)m->getSiteValue(k % 254, 3);
        worst = std::max(worst, m->sweeps() - before);
    }
    // The sweep under way may finish, and its redraw may be counted after the call returns.
    EXPECT_LE(worst, 2);
}

TEST(RunLoopTest, ANoRuleSystemRunsWithoutChanging) {
    auto m = std::make_unique<CountingModel>();
    m->initializeLatticeModel(3, 16, 16);
    m->built();
    int before[16][16];
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            before[i][j] = m->getSiteValue(i, j);
        }
    }
    m->setSimulationSpeed(0);  // treated as 1: one long pause after the first sweep
    m->setPixelPersistence(1, 1.0);
    m->runLatticeModel();
    ASSERT_TRUE(waitFor([&] { return m->sweeps() == 1; }));
    m->stopLatticeModel();
    m->shutdownRunLoop();
    EXPECT_EQ(m->sweeps(), 1);
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            ASSERT_EQ(m->getSiteValue(i, j), before[i][j]);
            EXPECT_EQ(m->getMobileHistory(1, i, j), before[i][j] == 1 ? 2.0 : 0.0);
        }
    }
}

}  // namespace
}  // namespace quorlith::testing
