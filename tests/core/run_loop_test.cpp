// The run loop on its own thread: stopping, restarting, quitting, speed and fairness.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "model/Log.h"
#include "tests/core/model_probe.h"
#include "tests/support/heap_model.h"
#include "tests/support/sample_systems.h"
#include "tests/support/wait_until.h"

namespace quorlith::testing {
namespace {

using namespace std::chrono_literals;

// Speed 1 pauses for ten thousand million counted iterations: 4.6 s here, seconds on the fastest
// machine. A loop that cut such a pause short answers well within this; one that did not, never.
constexpr auto kShorterThanAPause = 1s;

/// A model whose redraw count starts at 0 once it is built, so that it counts sweeps.
class CountingModel : public ModelProbe {
public:
    int sweeps() const { return redraws() - built_; }
    void built() { built_ = redraws(); }

private:
    int built_ = 0;
};

std::unique_ptr<CountingModel> built(void (*build)(LatticeModel&, int), int side, int speed) {
    auto m = heapModel<CountingModel>(build, side);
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

TEST(RunLoopTest, StopEndsTheLoopAfterTheCurrentSweep) {
    auto m = runningIsing(INT_MAX);
    m->runLatticeModel();
    EXPECT_EQ(m->getState(), ModelStateRunning);
    ASSERT_TRUE(waitUntil([&] { return m->sweeps() > 5; }));
    m->stopLatticeModel();
    EXPECT_EQ(m->getState(), ModelStateReady);
    // Without quitting: Stop alone must end the loop.
    ASSERT_TRUE(waitUntil([&] { return m->activeRunLoops() == 0; })) << "the loop went on";
    const int after = m->sweeps();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(m->sweeps(), after) << "no sweep after the loop ended";
    EXPECT_EQ(m->getState(), ModelStateReady);
    EXPECT_EQ(m->peakConcurrentRunLoops(), 1);
    EXPECT_EQ(m->getSweepCount(), after);  // one redraw request per sweep
}

/// How many raw values the random source has given since `start` was copied from it: the
/// position in start's sequence of the values that `now` gives next. -1 if not within `most`.
long drawsBetween(Ran0 start, Ran0 now, long most) {
    constexpr int kProbe = 16;
    std::vector<uint32_t> ahead(kProbe);
    for (uint32_t& value : ahead) {
        value = now.nextRaw();
    }
    std::vector<uint32_t> sequence;
    for (long k = 0; k < most + kProbe; ++k) {
        sequence.push_back(start.nextRaw());
    }
    const auto found = std::search(sequence.begin(), sequence.end(), ahead.begin(), ahead.end());
    return found == sequence.end() ? -1 : found - sequence.begin();
}

TEST(RunLoopTest, StopDuringASweepEndsItEarly) {
    // Without rules every update attempt draws exactly two values, its site's indices, so the
    // draws tell how many attempts the loop made: a whole number of sweeps unless one ended
    // early. Stop lands in a sweep in most rounds, since the loop spends most of its time there.
    auto m = heapModel<CountingModel>();
    m->initializeLatticeModel(1, 254, 254);
    m->setSimulationSpeed(INT_MAX);
    const long attemptsPerSweep = 254 * 254 + 1;
    bool endedEarly = false;
    for (int round = 0; round < 20 && !endedEarly; ++round) {
        m->built();
        const Ran0 start = fRan0Source();
        m->runLatticeModel();
        ASSERT_TRUE(waitUntil([&] { return m->sweeps() >= 2; }));
        m->stopLatticeModel();
        ASSERT_TRUE(waitUntil([&] { return m->activeRunLoops() == 0; }));
        const long sweeps = m->sweeps();
        const long draws = drawsBetween(start, fRan0Source(), 2 * sweeps * attemptsPerSweep);
        ASSERT_GE(draws, 2 * (sweeps - 1) * attemptsPerSweep) << "round " << round;
        ASSERT_EQ(draws % 2, 0);
        endedEarly = draws < 2 * sweeps * attemptsPerSweep;
    }
    EXPECT_TRUE(endedEarly) << "in 20 rounds no sweep was cut short by Stop";
}

TEST(RunLoopTest, StopThenRunAtOnceKeepsOneLoopRunning) {
    auto m = runningIsing(INT_MAX);
    m->runLatticeModel();
    ASSERT_TRUE(waitUntil([&] { return m->sweeps() > 0; }));
    m->stopLatticeModel();
    m->runLatticeModel();
    const int before = m->sweeps();
    ASSERT_TRUE(waitUntil([&] { return m->sweeps() > before + 5; })) << "the loop went on";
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
    ASSERT_TRUE(waitUntil([&] { return m->sweeps() > before + 2; }));
    EXPECT_EQ(m->peakConcurrentRunLoops(), 1);
}

TEST(RunLoopTest, NewLatticeEndsTheLoop) {
    auto m = runningIsing(INT_MAX);
    m->runLatticeModel();
    ASSERT_TRUE(waitUntil([&] { return m->sweeps() > 0; }));
    m->initializeLatticeModel(-1, 32, 32);
    EXPECT_EQ(m->getState(), ModelStateReady);
    m->shutdownRunLoop();
    EXPECT_EQ(m->getIMax(), 32);
}

TEST(RunLoopTest, QuittingDoesNotWaitForAPause) {
    auto m = runningIsing(1);
    m->runLatticeModel();
    ASSERT_TRUE(waitUntil([&] { return m->sweeps() > 0; }));  // the pause has begun
    auto destroyed =
        std::async(std::launch::async, [model = std::move(m)]() mutable { model.reset(); });
    EXPECT_EQ(destroyed.wait_for(kShorterThanAPause), std::future_status::ready);
}

TEST(RunLoopTest, RaisingTheSpeedShortensThePauseUnderWay) {
    auto m = runningIsing(1);
    m->runLatticeModel();
    ASSERT_TRUE(waitUntil([&] { return m->sweeps() > 0; }));
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(m->sweeps(), 1) << "still pausing";
    m->setSimulationSpeed(INT_MAX);
    EXPECT_TRUE(waitUntil([&] { return m->sweeps() > 3; }, kShorterThanAPause));
}

/// The processors this process may use, and the first of them alone.
struct Processors {
    cpu_set_t allowed;
    cpu_set_t first;
    Processors() {
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof allowed, &allowed);
        int k = 0;
        while (!CPU_ISSET(k, &allowed)) {
            ++k;
        }
        CPU_ZERO(&first);
        CPU_SET(k, &first);
    }
};

TEST(RunLoopTest, AUiCallerWaitingAtTheEndOfASweepGetsInBeforeTheNext) {
    // One type that keeps every site, persistence 1: a site's history is 1 plus the sweeps done,
    // and it is updated under the lock. At the end of some sweeps the loop itself, from its
    // redraw request, holds the lock until a UI caller waits for it, then lets go and carries
    // on at full speed. The caller must get in before the loop's next sweep. It is woken on the
    // loop's processor at the lowest priority, so that it gets in only if the loop lets it: a
    // woken caller on another core, or one that preempts the loop, often wins by itself.
    auto m = heapModel<CountingModel>();
    m->initializeLatticeModel(1, 128, 128);
    m->setPixelPersistence(0, 1.0);
    m->reinitHistory(0);
    m->setSimulationSpeed(INT_MAX);
    const Processors processors;
    constexpr int kRounds = 6;
    std::atomic<int> round{0};
    std::atomic<int> sweepsSeen[kRounds + 1];
    for (auto& seen : sweepsSeen) {
        seen.store(-1);
    }
    std::thread caller([&] {
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
        for (int r = 1; r <= kRounds; ++r) {
            while (round.load() < r) {
                std::this_thread::yield();
            }
            {
                const LatticeModel::UiLock hold(*m);
                sweepsSeen[r].store(static_cast<int>(m->getMobileHistory(0, 0, 0)) - 1);
            }
            pthread_setaffinity_np(pthread_self(), sizeof processors.allowed, &processors.allowed);
        }
    });
    std::atomic<int> redraws{0};
    m->setRedrawHook([&] {
        const int done = redraws.fetch_add(1) + 1;
        if (done == 1) {
            pthread_setaffinity_np(pthread_self(), sizeof processors.first, &processors.first);
        }
        if (done % 3 != 0 || done / 3 > kRounds) {
            return;
        }
        const LatticeModel::UiLock hold(*m);
        round.store(done / 3);
        // Sleeping, not yielding, leaves the loop's place in the scheduler as it was.
        while (m->waitingUiCallers() == 0) {
            std::this_thread::sleep_for(50us);
        }
        pthread_setaffinity_np(caller.native_handle(), sizeof processors.first, &processors.first);
    });
    m->runLatticeModel();
    EXPECT_TRUE(waitUntil([&] { return sweepsSeen[kRounds].load() >= 0; }));
    m->shutdownRunLoop();
    round.store(kRounds);  // releases a caller still waiting for its round
    caller.join();
    m->setRedrawHook({});
    for (int r = 1; r <= kRounds; ++r) {
        EXPECT_EQ(sweepsSeen[r].load(), 3 * r) << "round " << r << ": the loop swept first";
    }
}

/// A model whose first thread starts fail as when the system has no thread to give.
class FailingStartModel : public CountingModel {
public:
    ~FailingStartModel() override { shutdownRunLoop(); }
    int failuresLeft = 1;

protected:
    std::thread startLoopThread(std::function<void()> body) override {
        if (failuresLeft > 0) {
            --failuresLeft;
            throw std::system_error(EAGAIN, std::generic_category(), "thread");
        }
        return LatticeModel::startLoopThread(std::move(body));
    }
};

TEST(RunLoopTest, AThreadThatCannotStartLeavesTheModelReadyToRunAgain) {
    auto m = heapModel<FailingStartModel>();
    samples::buildIsing(*m, 16);
    m->built();
    m->setSimulationSpeed(INT_MAX);
    std::vector<std::string> logged;
    const LogSink previous = setLogSink([&](const std::string& line) { logged.push_back(line); });
    m->runLatticeModel();
    setLogSink(previous);
    EXPECT_EQ(m->getState(), ModelStateReady) << "no loop runs, so none may be claimed";
    EXPECT_EQ(m->activeRunLoops(), 0);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("run loop not started: thread: ", 0), 0u) << logged[0];

    m->runLatticeModel();
    EXPECT_EQ(m->getState(), ModelStateRunning);
    EXPECT_TRUE(waitUntil([&] { return m->sweeps() > 2; })) << "the next Run starts a loop";
}

TEST(RunLoopTest, OperationsBesideTheRunningLoop) {
    // Every kind of UI-thread operation while the loop sweeps at full speed; ThreadSanitizer
    // checks that each access is ordered, and the system stays whole and within its limits.
    auto m = built(samples::buildLatticeGas, 48, INT_MAX);
    m->runLatticeModel();
    ASSERT_TRUE(waitUntil([&] { return m->sweeps() > 1; }));
    const std::filesystem::path saved =
        std::filesystem::temp_directory_path() /
        ("quorlith-beside-loop-" + std::to_string(::getpid()) + ".quorlith");
    for (int k = 0; k < 40; ++k) {
        const int n = m->getNumPixelTypes();
        const int t = k % n;
        m->setPixelField(t, 0.1 * k);
        m->setPixelColor(t, 0.5, 0.25, 0.125);
        m->setPixelAlpha(t, 0.5);
        m->setPixelPersistence(t, 0.9);
        m->setPixelImmobile(t, k % 2);
        m->setPixelMasqueradeAs(t, k % 3 == 0 ? -1 : (t + 1) % n);
        m->setPixelName(t, "type " + std::to_string(k));
        m->setSiteValue(k % 48, (3 * k) % 48, t);
        m->setPaintbrushColor(t);
        m->paintSite((5 * k) % 48, k % 48);
        m->setDrawGeometry(480, 480);
        m->beginPaintStroke(10.0 * k, 7.0 * k);
        m->continuePaintStroke(10.0 * k + 30, 7.0 * k + 30);
        m->endPaintStroke();
        m->makeNewRule("flip " + std::to_string(k), RuleReversibleFlip, t, -1);
        const int r = m->getNumRules() - 1;
        m->setRuleParam(r, 0.05);
        m->setRuleFacNum(r, k % 9);
        m->setRuleFacPixel(r, k % 2 == 0 ? -1 : t);
        m->setRuleIgnoreEnergy(r, k % 2);
        m->makeNewRule("bond " + std::to_string(k), RuleInteraction, t, -1);
        m->setInteractionParams(m->getNumRules() - 1, -0.5);
        m->setInteractionRuleDisabled(m->getNumRules() - 1, k % 2);
        if (m->getNumRules() > 8) {
            m->delRule(k % m->getNumRules());
            m->delRule(0);
        }
        if (k % 8 == 0) {
            m->addPixelType();
        }
        m->setSimulationSpeed(k % 5 == 0 ? 1000000 : INT_MAX);
        ASSERT_TRUE(saveSystemFile(*m, saved).saved);
    }
    const int sweepsDuring = m->sweeps();
    m->stopLatticeModel();
    m->shutdownRunLoop();
    EXPECT_GT(sweepsDuring, 2) << "the loop went on beside the operations";
    EXPECT_EQ(m->peakConcurrentRunLoops(), 1);
    // The last save is a whole system that opens again as it was written.
    std::ifstream file(saved, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::filesystem::remove(saved);
    auto reopened = heapModel();
    ASSERT_TRUE(readSystemText(text, *reopened).opened);
    EXPECT_EQ(writeSystemText(*reopened).text, text);
}

TEST(RunLoopTest, ANoRuleSystemRunsWithoutChanging) {
    auto m = heapModel<CountingModel>();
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
    ASSERT_TRUE(waitUntil([&] { return m->sweeps() == 1; }));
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
