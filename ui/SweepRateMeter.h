#pragma once
// Sweeps per second from samples of the model's sweep counter. A fast run is measured over the
// last couple of seconds, so that the figure follows a change of speed quickly; a slow one (a
// sweep every few seconds) over up to ten seconds, so that it reads steadily instead of jumping
// between 0 and a sweep per window.

#include <cstdint>
#include <deque>
#include <optional>

namespace quorlith {

class SweepRateMeter {
public:
    /// Rates span at least `shortWindow` seconds when they can, and reach back up to
    /// `longWindow` (at least shortWindow) seconds while fewer than a few sweeps lie in the short
    /// one.
    explicit SweepRateMeter(double shortWindow = 2.0, double longWindow = 10.0)
        : shortWindow_(shortWindow), longWindow_(longWindow) {}

    /// Adds the sweep count seen at `seconds` (non-decreasing times). Returns the rate, or
    /// nothing until two samples at different times exist.
    std::optional<double> addSample(double seconds, int64_t sweepCount);
    /// Forgets every sample (the run stopped).
    void clear() { samples_.clear(); }

private:
    struct Sample {
        double seconds;
        int64_t count;
    };
    /// Fewer sweeps than this in the short window make the rate reach back further.
    static constexpr int64_t FewSweeps = 3;

    double shortWindow_;
    double longWindow_;
    std::deque<Sample> samples_;
};

}  // namespace quorlith
