// Post-sweep pause: method notes.
//
// What a speed means is defined by a count, not a clock: after each sweep at speed s the run loop
// makes bound(s) + 1 turns of a spin, each turn reading the quit flag and the speed. Spinning for
// real would keep a core busy for up to seconds per sweep, so the pause waits instead, for as long
// as the turns not yet made would take on this processor.
//
// - The time of one turn is measured once per process, on the first pause long enough to tell:
//   that pause spins for real, for at most CalibrationBudget, in timed runs of RunTurns turns.
//   The fastest whole run gives the rate, since a processor raises its clock only after some time
//   of work and preemption only ever slows a run down. The turns spun count towards the pause.
// - Without a whole run in the budget (only under heavy load) a turn counts as 1 ns.
// - The wait follows the speed as the spin did at every turn: on a change it moves its end to
//   where the spin with the new bound would have stopped, which may be at once.
// - A pause whose end has already passed returns without waiting, so that at full speed the loop
//   makes no system call between two sweeps.
// - Quit and cutting short end a pause at once. What ends a pause changes under mutex_ before
//   wake_ is notified (changeAndWake), so that a wake-up cannot fall between the check and the
//   wait.
//
// Measured durations of these steps are in docs/run-loop-performance.md.

#include "model/PostSweepPause.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace quorlith {

namespace {

/// Turns of one timed run of the calibration: short enough that preemption spares some runs,
/// long enough for the clock to time.
constexpr int64_t RunTurns = int64_t{1} << 16;
/// The most the first long pause spins for real to time a turn.
constexpr auto CalibrationBudget = std::chrono::milliseconds(300);

/// Nanoseconds one turn of the counted spin takes on this processor, once measured (0 before).
std::atomic<double> measuredNsPerTurn{0.0};

}  // namespace

PostSweepPause::PostSweepPause(const std::atomic<int>& speed, const std::atomic<bool>& quit)
    : speed_(speed), quit_(quit) {}

int64_t PostSweepPause::bound(int s) {
    const int64_t speed = s < 1 ? 1 : s;
    return (INT64_C(10000000000) / speed) ^ 10;
}

void PostSweepPause::setCutShort(bool cut) {
    changeAndWake([this, cut] { cutShort_.store(cut); });
}

int64_t PostSweepPause::countedSpin(int64_t turns) const {
    int speed = speed_.load(std::memory_order_relaxed);
    int64_t last = turns - 1;
    int64_t turnsMade = 0;
    for (; turnsMade <= last; ++turnsMade) {
        if (quit_.load(std::memory_order_relaxed)) {
            break;
        }
        // Unlikely: the turn time, which the calibration measures, is that of the path without
        // a speed change.
        const int now = speed_.load(std::memory_order_relaxed);
        if (now != speed) [[unlikely]] {
            speed = now;
            last = bound(speed);
        }
    }
    return turnsMade;
}

int64_t PostSweepPause::spinToCalibrate() {
    // Stops as the spin would: at the end of the pause (its bound read afresh), at quit, or when
    // the pause is cut short.
    const auto begin = std::chrono::steady_clock::now();
    double fastestNsPerTurn = std::numeric_limits<double>::infinity();
    int64_t turnsSpun = 0;
    while (std::chrono::steady_clock::now() - begin < CalibrationBudget) {
        const int64_t turnsLeft = bound(speed_.load()) + 1 - turnsSpun;
        if (quit_.load() || cutShort_.load() || turnsLeft <= 0) {
            return -1;
        }
        const int64_t turns = std::min(RunTurns, turnsLeft);
        const auto start = std::chrono::steady_clock::now();
        const int64_t turnsMade = countedSpin(turns);
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        turnsSpun += turnsMade;
        if (turnsMade == RunTurns) {
            fastestNsPerTurn =
                std::min(fastestNsPerTurn, took.count() / static_cast<double>(turnsMade));
        }
    }
    if (std::isfinite(fastestNsPerTurn)) {
        measuredNsPerTurn.store(fastestNsPerTurn);
    }
    return turnsSpun;
}

void PostSweepPause::afterSweep() {
    int64_t turnsSpun = 0;
    if (measuredNsPerTurn.load() <= 0.0) {
        turnsSpun = spinToCalibrate();
        if (turnsSpun < 0) {
            return;
        }
    }
    const double nsPerTurn = measuredNsPerTurn.load() > 0.0 ? measuredNsPerTurn.load() : 1.0;
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        const int speed = speed_.load();
        const int64_t turnsLeft = bound(speed) + 1 - turnsSpun;
        const auto end =
            start + std::chrono::nanoseconds(static_cast<int64_t>(
                        static_cast<double>(std::max<int64_t>(turnsLeft, 0)) * nsPerTurn));
        if (std::chrono::steady_clock::now() >= end) {
            return;
        }
        const bool woken = wake_.wait_until(
            hold, end, [&] { return quit_.load() || cutShort_.load() || speed_.load() != speed; });
        if (!woken || quit_.load() || cutShort_.load()) {
            return;
        }
    }
}

}  // namespace quorlith
