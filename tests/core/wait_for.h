#pragma once
// Waiting in tests for something another thread makes true.

#include <chrono>
#include <functional>
#include <thread>

namespace quorlith::testing {

/// A generous limit for waiting on an event: it bounds a hang, it measures no speed.
constexpr std::chrono::milliseconds kPatience{20000};

/// Polls `condition` every millisecond until it holds (true) or `limit` has passed (false).
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace quorlith::testing
