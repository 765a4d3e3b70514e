#include "ui/SweepRateMeter.h"

#include <ranges>

namespace quorlith {

std::optional<double> SweepRateMeter::addSample(double seconds, int64_t sweepCount) {
    samples_.push_back({seconds, sweepCount});
    // Keep one sample at or beyond the long window's start, so a rate can always span it.
    while (samples_.size() > 2 && seconds - samples_[1].seconds >= longWindow_) {
        samples_.pop_front();
    }
    // The latest sample at least the short window back, or the oldest when there is none or
    // when too few sweeps lie after it.
    const Sample* base = &samples_.front();
    for (const Sample& sample : std::views::reverse(samples_)) {
        if (seconds - sample.seconds >= shortWindow_) {
            base = &sample;
            break;
        }
    }
    if (sweepCount - base->count < FewSweeps) {
        base = &samples_.front();
    }
    const double span = seconds - base->seconds;
    if (span <= 0.0) {
        return std::nullopt;
    }
    return static_cast<double>(sweepCount - base->count) / span;
}

}  // namespace quorlith
