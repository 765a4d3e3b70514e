#pragma once
// Internal to the sweep: the parts of an attempt that read the rule plan, and the loop that makes
// attempts in batches whose draws are reserved together. Assumes a plan prepared for this sweep's
// rules and shape, a scratch whose cache and facilitation table match the arrays, and draws from
// a Ran0::Stream that nothing else draws past; each part draws exactly what the plain attempt
// draws, in its order.

#include <algorithm>
#include <atomic>

#include "engine/FlipPlan.h"
#include "engine/SweepScratch.h"
#include "engine/UpdateAttempt.h"
#include "engine/f_ran0.h"

namespace quorlith::detail {

/// The most draws that one attempt makes, apart from further list positions drawn after a
/// disabled rule: the site's two indices, a list position, then a swap's three.
constexpr int kMostDrawsOfAnAttempt = 6;

/// The sweep's weights: the exponential cached per energy change, the count from a table; the
/// scratch was prepared for this lattice and these constants.
struct CachedWeights {
    SweepScratch& s;
    double acceptance(double dE) const { return s.cache.weight(dE); }
    int facilitation(const ModelArrays& m, const int v[8], int facPixel) const {
        if (facPixel < -1 || facPixel >= MaxPixelTypes) [[unlikely]] {
            return facilitationCount(m, v, facPixel);
        }
        const int* weight = s.facilitationWeight[facPixel + 1];
        int cnt = 0;
        for (int n = 0; n < 8; ++n) {
            cnt += weight[v[n]];
        }
        return cnt;
    }
};

/// The list position of an attempt at a site of type t with count > 0 list positions, by the
/// plan: one draw where every listed rule is enabled; -1 where none is.
inline int plannedPosition(const ModelArrays& m, const FlipPlan& plan, int t, int count,
                           Ran0::Stream& ran) {
    return plan.allEnabled(t)
               ? ran.nextSmallInt(count) - 1
               : chooseEnabledPosition(m.accessibleRules[t], count, m.ruleDisabled, ran);
}

/// A flip's target by the plan: drawn where it is random, the step's own otherwise.
inline int plannedTarget(const FlipPlan::Step& flip, int numTypes, Ran0::Stream& ran) {
    // Whether the target is drawn is a coin toss on a system with random targets.
    const bool drawn = flip.target < 0;
    const uint32_t raw = ran.nextRawIf(drawn);
    const int mask = -static_cast<int>(drawn);
    return ((Ran0::smallIntFromRaw(raw, numTypes) - 1) & mask) | (flip.target & ~mask);
}

/// Makes `attempts` calls of attempt(), each making at most kDraws draws beyond further list
/// positions drawn after a disabled rule (chooseAfterDisabled reserves for those), in batches
/// whose draws are reserved together; looks at the state between batches and stops once it no
/// longer holds runningState. Returns the number of attempts made.
template <int kDraws, class Attempt>
inline long attemptInReservedBatches(long attempts, Ran0::Stream& ran,
                                     const std::atomic<int>* state, int runningState,
                                     Attempt attempt) {
    constexpr long kBatchAttempts = Ran0::Stream::kMostReserved / kDraws;
    for (long c = 0; c < attempts;) {
        if (state != nullptr && state->load(std::memory_order_relaxed) != runningState) {
            return c;
        }
        const long batch = std::min(attempts - c, kBatchAttempts);
        ran.reserve(kDraws * kBatchAttempts);
        // Counted down: one count for the loop, which the compiler holds in memory, instead of
        // a position and an end, which cost instructions in every attempt.
        for (long left = batch; left > 0; --left) {
            attempt();
        }
        c += batch;
    }
    return attempts;
}

}  // namespace quorlith::detail
