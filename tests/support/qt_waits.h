#pragma once
// Waiting in the Qt tests: for a condition while the event loop runs (queued calls, timers and
// painting happen in it), and for a widget shown and drawn on the display.

#include <chrono>
#include <functional>

#include "tests/support/wait_until.h"

class QWidget;

namespace quorlith {
class LatticeModel;
}

namespace quorlith::testing {

/// Processes events for up to 10 ms, then sleeps a millisecond: the step of a wait on the UI
/// thread. Call it on the thread that owns the QApplication.
void processEventsAndSleep();

/// waitUntil with events processed between two checks; false after `limit`. UI thread only.
inline bool processEventsUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds limit = kPatience) {
    return waitUntil(condition, limit, processEventsAndSleep);
}

/// Shows `window` and waits until the display has exposed it and `view` (the lattice view in it,
/// or the window itself) has drawn a frame at a positive size; false after kPatience. UI thread
/// only.
bool showUntilDrawn(QWidget& window, const LatticeModel& view);

}  // namespace quorlith::testing
