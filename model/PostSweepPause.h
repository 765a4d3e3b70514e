#pragma once
// The run loop's pause after each sweep, the one throttle of the simulation: its length at a
// given speed, and the wait that stands for it (method notes in PostSweepPause.cpp).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quorlith {

class PostSweepPause {
public:
    /// Reads the model's speed setting and quit flag, which must outlive the pause. Any change to
    /// them that must end or shorten a pause goes through changeAndWake.
    PostSweepPause(const std::atomic<int>& speed, const std::atomic<bool>& quit);

    /// The last turn of the counted spin after a sweep at speed s: (1e10 / s) xor 10, in 64-bit
    /// arithmetic, the spin making bound(s) + 1 turns; s <= 0 counts as 1.
    static int64_t bound(int s);

    /// Pauses for as long as the counted spin for the current speed takes, following speed
    /// changes; returns at once on quit or while cut short. Run loop thread.
    void afterSweep();

    /// Makes `change` (a store to the speed or the quit flag) under the pause's mutex, then wakes
    /// a pause in progress so that it reads the change: no change can fall between a pause's
    /// check and its wait. Any thread.
    template <class Change>
    void changeAndWake(Change change) {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            change();
        }
        wake_.notify_all();
    }

    /// While on, every pause (the one in progress included) ends at once: the model turns it on
    /// while it ends the run loop and off once the loop's thread has returned. UI thread.
    void setCutShort(bool cut);

private:
    /// The spin the pause stands for: up to `turns` turns, each reading the quit flag and the
    /// speed, a change of speed taking the new bound. Returns the turns made.
    int64_t countedSpin(int64_t turns) const;
    /// Spins the start of the process's first long pause to time a turn; returns the turns spun,
    /// or -1 when the pause ended meanwhile.
    int64_t spinToCalibrate();

    const std::atomic<int>& speed_;
    const std::atomic<bool>& quit_;
    std::mutex mutex_;              // taken to change what ends a pause, then wake_ is notified
    std::condition_variable wake_;  // wakes the pause: quit, speed change, cut short
    std::atomic<bool> cutShort_{false};  // changed under mutex_
};

}  // namespace quorlith
