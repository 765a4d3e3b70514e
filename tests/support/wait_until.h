#pragma once
// Waiting in tests for something that another thread, or the event loop, makes true. No Qt: the
// Qt tests pass a step that processes events (tests/support/qt_waits.h).

#include <chrono>
#include <functional>
#include <thread>

namespace quorlith::testing {

/// A generous limit for waiting on an event: it bounds a hang, it measures no speed.
constexpr std::chrono::milliseconds kPatience{20000};

/// What a wait does between two checks of its condition.
using WaitStep = std::function<void()>;

/// The step of a wait on another thread: sleep a millisecond.
inline void sleepAMillisecond() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

/// Checks `condition`, doing `step` between two checks, until it holds (true) or `limit` has
/// passed (false).
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = kPatience,
                      const WaitStep& step = sleepAMillisecond) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        step();
    }
    return true;
}

}  // namespace quorlith::testing
