#pragma once
// The progress line of a batch run on a terminal: sweeps done, sweeps per second and time left,
// redrawn in place on standard error a few times a second.

#include <chrono>
#include <string>

namespace quorlith::batch {

/// "sweep 1200 of 5000, 830 sweeps/s, 4.6 s left"; rate and time left once a sweep took time.
std::string progressText(long long done, long long total, double elapsedSeconds);

/// Draws the progress line on a terminal's file descriptor, or does nothing at all.
class ProgressLine {
public:
    /// Draws on `fd` only when `enabled` and `fd` is a terminal. `sharesTerminalWith` is the
    /// descriptor of other output (the CSV) that may reach the same terminal, or -1.
    ProgressLine(long long totalSweeps, bool enabled, int fd, int sharesTerminalWith);
    /// Clears the line.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool active() const { return active_; }
    /// After each sweep: redraws the line when its last drawing is old enough. Costs one clock
    /// read when it draws nothing.
    void update(long long done);
    /// Before a line of other output: clears the progress line if that output shares its
    /// terminal, so that the two never mix; the next update draws it again.
    void makeRoomForOutput();
    /// Clears the line for good.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    /// Redraws at most this often: fast enough to watch, slow enough to cost nothing.
    static constexpr std::chrono::milliseconds kRedrawInterval{200};

    void write(const std::string& text) const;

    long long total_ = 0;
    bool active_ = false;
    bool shared_ = false;
    bool shown_ = false;
    int fd_ = -1;
    Clock::time_point start_;
    Clock::time_point nextDraw_;
};

}  // namespace quorlith::batch
