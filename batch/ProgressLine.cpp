/*
 * Formats a run's progress and keeps it as a single line redrawn in place on a terminal. update()
 * limits how often it draws and notes in shown_ that text is on screen; makeRoomForOutput() and
 * finish() erase only when it is. After finish(), update() draws nothing more.
 */
#include "batch/ProgressLine.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "files/AtomicFileWrite.h"

namespace quorlith::batch {
namespace {

// Carriage return, then erase to the end of the line (ECMA-48 EL).
constexpr const char* kClearLine = "\r\x1b[K";

// Rounds to whole seconds before splitting, so that a carry reaches the larger unit: 119.6 gives
// 120 and reads "2 min 00 s", not "1 min 60 s".
std::string durationText(double seconds) {
    char buffer[48];
    const auto whole = static_cast<long long>(std::llround(seconds));
    if (seconds < 59.95) {
        std::snprintf(buffer, sizeof buffer, "%.1f s", seconds);
    } else if (whole < 3600) {
        std::snprintf(buffer, sizeof buffer, "%lld min %02lld s", whole / 60, whole % 60);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld h %02lld min", whole / 3600, whole / 60 % 60);
    }
    return buffer;
}

}  // namespace

std::string progressText(long long done, long long total, double elapsedSeconds) {
    std::string text = "sweep " + std::to_string(done) + " of " + std::to_string(total);
    // Both divisions below need this: with 1200 of 5000 done at 830 sweeps/s, 3800 / 830 gives
    // "4.6 s".
    if (done > 0 && elapsedSeconds > 0.0) {
        const double rate = static_cast<double>(done) / elapsedSeconds;
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, ", %.0f sweeps/s", rate);
        text += buffer;
        text += ", " + durationText(static_cast<double>(total - done) / rate) + " left";
    }
    return text;
}

// Members initialise in declaration order, so active_ must stay declared before shared_, and
// start_ before nextDraw_.
ProgressLine::ProgressLine(long long totalSweeps, bool enabled, int fd, int sharesTerminalWith)
    : total_(totalSweeps),
      active_(enabled && isatty(fd) == 1),
      shared_(active_ && sharesTerminalWith >= 0 && isatty(sharesTerminalWith) == 1),
      fd_(fd),
      start_(Clock::now()),
      nextDraw_(start_ + kRedrawInterval) {}

ProgressLine::~ProgressLine() {
    finish();
}

void ProgressLine::update(long long done) {
    if (!active_) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now < nextDraw_) {
        return;
    }
    // Counted from this draw, not from the missed deadline, so a slow sweep brings no burst of
    // catch-up draws.
    nextDraw_ = now + kRedrawInterval;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    write(kClearLine + progressText(done, total_, elapsed));
    shown_ = true;
}

void ProgressLine::makeRoomForOutput() {
    if (shared_ && shown_) {
        write(kClearLine);
        shown_ = false;
    }
}

void ProgressLine::finish() {
    if (active_ && shown_) {
        write(kClearLine);
    }
    shown_ = false;
    active_ = false;
}

void ProgressLine::write(const std::string& text) const {
    // Unbuffered: the line must not wait in a buffer, and a failure costs only the line.
    writeAll(fd_, text);
}

}  // namespace quorlith::batch
