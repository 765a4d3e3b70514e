#include "ui/SweepRateMeter.h"

namespace quorlith {

std::optional<double> SweepRateMeter::addSample(double seconds, int64_t sweepCount) {
    samples_.push_back({seconds, sweepCount});
    // Keep one sample at or beyond the window's start, so the rate always spans the window.
    while (samples_.size() > 2 && seconds - samples_[1].seconds >= window_) {
        samples_.pop_front();
    }
    const Sample& first = samples_.front();
    const double span = seconds - first.seconds;
    if (span <= 0.0) {
        return std::nullopt;
    }
    return static_cast<double>(sweepCount - first.count) / span;
}

}  // namespace quorlith
