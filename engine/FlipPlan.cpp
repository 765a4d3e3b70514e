#include "engine/FlipPlan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/StdCompat.h"
#include "engine/UpdateAttempt.h"

namespace quorlith {

using detail::DirectWeights;
using detail::facilitationCount;
using detail::facilitationWeight;
using detail::flipTargetUnlessRandom;
using detail::flipWeight;

FlipPlan::FlipPlan() {
    std::memset(&inputs_, 0, sizeof inputs_);
    inputs_.numTypes = -1;  // matches no model: the first prepare builds the plan
}

void FlipPlan::capture(Inputs& in, const ModelArrays& m, int iMax, int jMax) const {
    std::memset(&in, 0, sizeof in);
    in.numTypes = m.numTypes;
    in.noSelfNeighbours = iMax >= 2 && jMax >= 2 ? 1 : 0;
    std::memcpy(in.ruleType, m.ruleType, sizeof in.ruleType);
    std::memcpy(in.ruleDisabled, m.ruleDisabled, sizeof in.ruleDisabled);
    std::memcpy(in.ruleIgnoreEnergy, m.ruleIgnoreEnergy, sizeof in.ruleIgnoreEnergy);
    std::memcpy(in.ruleEndPoints, m.ruleEndPoints, sizeof in.ruleEndPoints);
    std::memcpy(in.ruleFacNumAndType, m.ruleFacNumAndType, sizeof in.ruleFacNumAndType);
    std::memcpy(in.accessibleRules, m.accessibleRules, sizeof in.accessibleRules);
    std::memcpy(in.accessibleRulesCount, m.accessibleRulesCount, sizeof in.accessibleRulesCount);
    std::memcpy(in.siteMasqueradeAs, m.siteMasqueradeAs, sizeof in.siteMasqueradeAs);
    std::memcpy(in.ruleParameter, m.ruleParameter, sizeof in.ruleParameter);
    std::memcpy(in.siteField, m.siteField, sizeof in.siteField);
    std::memcpy(in.interactionConstants, m.interactionConstants, sizeof in.interactionConstants);
}

void FlipPlan::prepare(const ModelArrays& m, int iMax, int jMax) {
    Inputs now;
    capture(now, m, iMax, jMax);
    // Bit patterns, not values: -0.0 and 0.0 may give different sums, and NaN never equals.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (std::memcmp(&now, &inputs_, sizeof now) == 0) {
        return;
    }
    std::memcpy(&inputs_, &now, sizeof now);
    rebuild();
    findCountKeys(m);
}

void FlipPlan::findCountKeys(const ModelArrays& m) {
    countKeysOnly_ = false;
    if (inputs_.noSelfNeighbours == 0 || inputs_.numTypes != 2) {
        return;
    }
    countKeysOnly_ = true;
    int tables = 0;
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < inputs_.accessibleRulesCount[t] && k < MaxAccessibleRules; ++k) {
            const int r = inputs_.accessibleRules[t][k];
            Step& step = step_[t][r];
            // The key is the neighbours' types as the bits of a number, neighbour 1 lowest, where
            // the two types fall into classes 0 and 1; then one entry per number of type-1
            // neighbours must hold for all of that number's arrangements.
            const bool bitKey = step.threshold != nullptr && step.keyShare[0][0] == 0 &&
                                step.keyShare[0][1] == 1 && step.keyShare[7][1] == 1 << 7;
            if (bitKey && step.countThreshold == nullptr && tables < kMaxDirectFlips) {
                uint32_t* byCount = countThresholds_[tables++];
                bool byCountOnly = true;
                for (int key = 0; key < 256; ++key) {
                    int v[8];
                    for (int n = 0; n < 8; ++n) {
                        v[n] = (key >> n) & 1;
                    }
                    const uint32_t threshold = step.threshold[key] == kUnknown
                                                   ? fill(m, t, r, v, key)
                                                   : step.threshold[key];
                    const int count = std::popcount(static_cast<unsigned>(key));
                    if (key == (1 << count) - 1) {
                        byCount[count] = threshold;  // the first key with this count
                    } else {
                        byCountOnly = byCountOnly && byCount[count] == threshold;
                    }
                }
                if (byCountOnly) {
                    step.countThreshold = byCount;
                }
            }
            countKeysOnly_ = countKeysOnly_ && step.countThreshold != nullptr;
            listEntries_[t][k].step.countThreshold = step.countThreshold;
        }
    }
}

int FlipPlan::classify(int t, int target, int r, int classOf[MaxPixelTypes]) const {
    const Inputs& in = inputs_;
    const bool energies = in.ruleIgnoreEnergy[r] != 1;
    const int facNum = in.ruleFacNumAndType[r][0];
    const int facPixel = in.ruleFacNumAndType[r][1];
    struct Signature {
        uint64_t withSite, withTarget;
        int facilitation;
        bool operator==(const Signature&) const = default;
    };
    Signature seen[MaxPixelTypes];
    int classes = 0;
    for (int u = 0; u < in.numTypes; ++u) {
        const Signature mine{
            energies ? stdcompat::bit_cast<uint64_t>(in.interactionConstants[t][u]) : 0,
            energies ? stdcompat::bit_cast<uint64_t>(in.interactionConstants[target][u]) : 0,
            facNum > 0 ? (u == facPixel) + (in.siteMasqueradeAs[u] == facPixel) : 0};
        int c = 0;
        while (c < classes && !(seen[c] == mine)) {
            ++c;
        }
        if (c == classes) {
            seen[classes++] = mine;
        }
        classOf[u] = c;
    }
    return classes;
}

void FlipPlan::rebuild() {
    const Inputs& in = inputs_;
    directFlipsOnly_ = in.noSelfNeighbours == 1;
    oneRuleEach_ = true;
    stepKindBitsUsed_ = false;
    for (int t = 0; t < MaxPixelTypes; ++t) {
        const int count = in.accessibleRulesCount[t];
        bool enabled = count > 0;
        for (int k = 0; k < count && k < MaxAccessibleRules; ++k) {
            enabled = enabled && in.ruleDisabled[in.accessibleRules[t][k]] == 0;
        }
        allEnabled_[t] = enabled;
        directFlipsOnly_ = directFlipsOnly_ && (t >= in.numTypes || count <= 0 || enabled);
        oneRuleEach_ = oneRuleEach_ && (t >= in.numTypes || count == 1);
        for (int r = 0; r < MaxRules; ++r) {
            const int type = in.ruleType[r];
            Step& step = step_[t][r];
            step = Step{};
            step.swap = type != RuleIrreversibleFlip && type != RuleReversibleFlip;
            step.target = step.swap ? -1
                                    : flipTargetUnlessRandom(type, t, in.ruleEndPoints[r][0],
                                                             in.ruleEndPoints[r][1]);
        }
    }
    if (in.noSelfNeighbours == 0) {
        return;
    }
    int used = 0;
    int directFlips = 0;
    for (int t = 0; t < in.numTypes; ++t) {
        for (int k = 0; k < in.accessibleRulesCount[t] && k < MaxAccessibleRules; ++k) {
            const int r = in.accessibleRules[t][k];
            Step& step = step_[t][r];
            const int target = step.target;
            if (step.threshold != nullptr || step.swap || target < 0 || target >= MaxPixelTypes ||
                directFlips == kMaxDirectFlips) {
                continue;
            }
            int classOf[MaxPixelTypes] = {};
            const int classes = classify(t, target, r, classOf);
            int entries = 1;
            for (int n = 0; n < 8 && entries <= kTableBudget; ++n) {
                entries *= classes;
            }
            if (entries > kTableBudget - used) {
                continue;
            }
            int(*share)[MaxPixelTypes] = keyShares_[directFlips++];
            int place = 1;
            for (int n = 0; n < 8; ++n) {
                for (int u = 0; u < MaxPixelTypes; ++u) {
                    share[n][u] = u < in.numTypes ? classOf[u] * place : 0;
                }
                place *= classes;
            }
            uint32_t* threshold = thresholds_ + used;
            std::fill(threshold, threshold + entries, kUnknown);
            used += entries;
            step.threshold = threshold;
            step.keyShare = share;
        }
    }
    // The weights of each FacPixel value that a listed rule counts, found by value.
    int counted[MaxRules];
    int countedValues = 0;
    const auto weightsOf = [&](int facPixel) {
        int c = 0;
        while (c < countedValues && counted[c] != facPixel) {
            ++c;
        }
        if (c == countedValues) {
            counted[countedValues++] = facPixel;
            for (int u = 0; u < MaxPixelTypes; ++u) {
                facilitationWeights_[c][u] =
                    facilitationWeight(u, facPixel, in.numTypes, in.siteMasqueradeAs);
            }
        }
        return facilitationWeights_[c];
    };
    // The kind bits pay only where the kinds of step are mixed, so that a branch on the kind can
    // mispredict; with one kind (the lattice gas, all swaps) they only cost.
    bool fitWords = true;
    bool kindSeen[3] = {};  // a swap, a flip with a direct table, another flip
    for (int t = 0; t < in.numTypes; ++t) {
        constexpr int kWordBits = 64;
        fitWords = fitWords && in.accessibleRulesCount[t] <= kWordBits;
        swapPositions_[t] = 0;
        directPositions_[t] = 0;
        for (int k = 0; k < in.accessibleRulesCount[t] && k < MaxAccessibleRules; ++k) {
            const int r = in.accessibleRules[t][k];
            const Step& step = step_[t][r];
            directFlipsOnly_ = directFlipsOnly_ && step.threshold != nullptr;
            const bool direct = step.threshold != nullptr;
            kindSeen[step.swap ? 0 : direct ? 1 : 2] = true;
            if (k < kWordBits) {
                swapPositions_[t] |= static_cast<uint64_t>(step.swap) << k;
                directPositions_[t] |= static_cast<uint64_t>(direct) << k;
            }
            const int facNum = in.ruleFacNumAndType[r][0];
            listEntries_[t][k] = ListEntry{
                step,
                r,
                in.ruleParameter[r],
                acceptanceThreshold(in.ruleParameter[r]),
                facNum,
                facNum > 0 ? weightsOf(in.ruleFacNumAndType[r][1]) : noFacilitationWeights_,
                in.ruleEndPoints[r][1],
                in.ruleIgnoreEnergy[r] == 1};
        }
    }
    stepKindBitsUsed_ = fitWords && kindSeen[0] + kindSeen[1] + kindSeen[2] > 1;
}

uint32_t FlipPlan::acceptanceThreshold(double q) {
    // Scaling by 2^31 is exact, and raw < q 2^31 holds for an integer raw exactly when
    // raw < ceil(q 2^31). NaN and q <= 0 never accept; q >= 1 accepts every raw value.
    if (q >= 1.0) {
        return UINT32_C(1) << 31;
    }
    if (q > 0.0) {
        return static_cast<uint32_t>(std::ceil(q * 2147483648.0));
    }
    return 0;
}

uint32_t FlipPlan::fill(const ModelArrays& m, int t, int r, const int v[8], int key) noexcept {
    const Step& flip = step_[t][r];
    const int facNum = m.ruleFacNumAndType[r][0];
    uint32_t threshold = 0;
    if (facNum <= 0 || facilitationCount(m, v, m.ruleFacNumAndType[r][1]) >= facNum) {
        // No neighbour position is the site itself: the trial type stands nowhere.
        constexpr int kNoSite = -1;
        const int idx[8] = {};
        const double w = m.ruleIgnoreEnergy[r] == 1
                             ? 1.0
                             : flipWeight(DirectWeights{}, m, t, flip.target, v, idx, kNoSite);
        threshold = acceptanceThreshold(m.ruleParameter[r] * w);
    }
    flip.threshold[key] = threshold;
    return threshold;
}

}  // namespace quorlith
