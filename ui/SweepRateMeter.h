#pragma once
// Sweeps per second from samples of the model's sweep counter, over the last few seconds, so that
// slow runs (a sweep a second) read steadily and fast ones follow a change of speed quickly.

#include <cstdint>
#include <deque>
#include <optional>

namespace quorlith {

class SweepRateMeter {
public:
    /// Rates are taken over at most `windowSeconds` (positive) of the latest samples.
    explicit SweepRateMeter(double windowSeconds = 2.0) : window_(windowSeconds) {}

    /// Adds the sweep count seen at `seconds` (non-decreasing times). Returns the rate over the
    /// samples in the window, or nothing until two samples at different times exist.
    std::optional<double> addSample(double seconds, int64_t sweepCount);
    /// Forgets every sample (the run stopped).
    void clear() { samples_.clear(); }

private:
    struct Sample {
        double seconds;
        int64_t count;
    };
    double window_;
    std::deque<Sample> samples_;
};

}  // namespace quorlith
