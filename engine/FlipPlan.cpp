#include "engine/FlipPlan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/AcceptanceCache.h"
#include "engine/StdCompat.h"
#include "engine/UpdateAttempt.h"

namespace quorlith {

using detail::bondEnergy;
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
    std::memcpy(in.pixelImmobile, m.pixelImmobile, sizeof in.pixelImmobile);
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
    findSwapKeys();
}

namespace {

/// The distinct energies, before and after the exchange, that one of a swap's two sites can have
/// with the same key, by key: a site of type x, whose neighbour at the other site's position
/// holds y before and x after, while the site itself takes type y.
class SiteEnergiesByKey {
public:
    /// Enumerates every arrangement of the seven other neighbours over the types below numTypes
    /// (at most 3), at each of the eight positions of the other site, summing in neighbour order
    /// as bondEnergy does, each prefix once. False where a key has more distinct energy pairs
    /// than kMostPairs.
    bool collect(const double (*J)[MaxPixelTypes], int numTypes, int x, int y) {
        // Each term as bondEnergy makes it.
        for (int u = 0; u < numTypes; ++u) {
            xTerm_[u] = J[x][u] / 2.0;
            yTerm_[u] = J[y][u] / 2.0;
        }
        numTypes_ = numTypes;
        otherBefore_ = J[x][y] / 2.0;
        otherAfter_ = J[y][x] / 2.0;
        full_ = false;
        walk(0, 0.0, 0.0, 0, false);
        return !full_;
    }
    struct Pair {
        double before, after;
    };
    int count(int key) const { return count_[key]; }
    const Pair& pair(int key, int k) const { return pairs_[key][k]; }

private:
    static constexpr int kMostPairs = 32;
    /// Neighbours n..7 of the arrangements whose neighbours 0..n-1 gave the sums so far.
    void walk(int n, double before, double after, int key, bool otherPlaced) {
        if (n == 8) {
            full_ = full_ || (otherPlaced && !add(key, before, after));
            return;
        }
        if (!otherPlaced) {
            walk(n + 1, before + otherBefore_, after + otherAfter_, key, true);
        }
        for (int u = 0; u < numTypes_; ++u) {
            walk(n + 1, before + xTerm_[u], after + yTerm_[u], key + FlipPlan::swapShare(u),
                 otherPlaced);
        }
    }
    bool add(int key, double before, double after) {
        // Bit patterns, not values: -0.0 and 0.0 may give different differences.
        const auto same = [](double p, double q) {
            return stdcompat::bit_cast<uint64_t>(p) == stdcompat::bit_cast<uint64_t>(q);
        };
        for (int k = 0; k < count_[key]; ++k) {
            if (same(pairs_[key][k].before, before) && same(pairs_[key][k].after, after)) {
                return true;
            }
        }
        if (count_[key] == kMostPairs) {
            return false;
        }
        pairs_[key][count_[key]++] = Pair{before, after};
        return true;
    }
    double xTerm_[3] = {}, yTerm_[3] = {};
    int numTypes_ = 0;
    double otherBefore_ = 0.0, otherAfter_ = 0.0;
    bool full_ = false;
    int count_[FlipPlan::kSwapKeys] = {};
    Pair pairs_[FlipPlan::kSwapKeys][kMostPairs];
};

/// Whether every pair of arrangements with keys ks and kp gives the same threshold, which it then
/// writes to `entry` (0 where no arrangement has the keys). Each distinct energy change is
/// weighed once.
bool sameThresholdForKeys(const SiteEnergiesByKey& self, int ks, const SiteEnergiesByKey& partner,
                          int kp, uint32_t& entry) {
    constexpr int kRemembered = 8;
    uint64_t weighed[kRemembered];
    int remembered = 0;
    entry = 0;
    for (int s = 0; s < self.count(ks); ++s) {
        for (int p = 0; p < partner.count(kp); ++p) {
            const double before = self.pair(ks, s).before + partner.pair(kp, p).before;
            const double after = self.pair(ks, s).after + partner.pair(kp, p).after;
            const double dE = after - before;
            const auto bits = stdcompat::bit_cast<uint64_t>(dE);
            if (std::find(weighed, weighed + remembered, bits) != weighed + remembered) {
                continue;
            }
            const uint32_t threshold =
                FlipPlan::acceptanceThreshold(AcceptanceCache::computeWeight(dE));
            if (remembered > 0 && threshold != entry) {
                return false;
            }
            entry = threshold;
            weighed[remembered] = bits;
            remembered = std::min(remembered + 1, kRemembered - 1);
        }
    }
    return true;
}

}  // namespace

void FlipPlan::findSwapKeys() {
    const Inputs& in = inputs_;
    const auto clear = [this] {
        std::fill(&swapThresholds_[0][0], &swapThresholds_[0][0] + MaxPixelTypes * MaxPixelTypes,
                  nullptr);
        swapTablesUsed_ = false;
    };
    if (in.noSelfNeighbours == 0 || in.numTypes > 3) {
        clear();
        swapInputsKnown_ = false;
        return;
    }
    // A pair of types needs a table where a listed swap of the site's type counts its energies
    // and can take a partner of the other type, both mobile.
    SwapInputs now;
    std::memset(&now, 0, sizeof now);
    now.numTypes = in.numTypes;
    for (int a = 0; a < in.numTypes; ++a) {
        for (int k = 0; k < in.accessibleRulesCount[a] && k < MaxAccessibleRules; ++k) {
            const int r = in.accessibleRules[a][k];
            if (!step_[a][r].swap || in.ruleIgnoreEnergy[r] == 1) {
                continue;
            }
            for (int b = 0; b < in.numTypes; ++b) {
                const int partner = in.ruleEndPoints[r][1];
                now.wanted[a][b] =
                    now.wanted[a][b] || (b != a && (partner == -1 || partner == b) &&
                                         in.pixelImmobile[a] == 0 && in.pixelImmobile[b] == 0);
            }
        }
        std::memcpy(now.constants[a], in.interactionConstants[a], sizeof now.constants[a]);
    }
    // A change to the parameters, fields or other rules leaves the tables as they are.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (swapInputsKnown_ && std::memcmp(&now, &swapInputs_, sizeof now) == 0) {
        return;
    }
    std::memcpy(&swapInputs_, &now, sizeof now);
    swapInputsKnown_ = true;
    clear();
    int tables = 0;
    for (int a = 0; a < in.numTypes; ++a) {
        for (int b = 0; b < in.numTypes; ++b) {
            if (!now.wanted[a][b]) {
                continue;
            }
            // As the swap sums them: before J[a] over the site's neighbours (b at the partner's
            // place) plus J[b] over the partner's; after J[b] and J[a], each other site's place
            // holding the type that was there.
            auto self = std::make_unique<SiteEnergiesByKey>();
            auto partner = std::make_unique<SiteEnergiesByKey>();
            if (!self->collect(in.interactionConstants, in.numTypes, a, b) ||
                !partner->collect(in.interactionConstants, in.numTypes, b, a)) {
                continue;
            }
            uint32_t* table = swapTables_[tables];
            bool byKeysOnly = true;
            for (int ks = 0; ks < kSwapKeys && byKeysOnly; ++ks) {
                for (int kp = 0; kp < kSwapKeys && byKeysOnly; ++kp) {
                    byKeysOnly =
                        sameThresholdForKeys(*self, ks, *partner, kp, table[ks * kSwapKeys + kp]);
                }
            }
            if (byKeysOnly) {
                swapThresholds_[a][b] = table;
                swapTablesUsed_ = true;
                ++tables;
            }
        }
    }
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

// Runs in three passes: the steps of all types and rules, then the tables for listed flips, then
// the list entries. The first must reset every step, because a null threshold is how the later
// passes recognise a step without a table.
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
        // Unused types and types without rules don't count against this flag, whereas oneRuleEach_
        // demands exactly one rule of every type in use.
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
    // Tables need neighbours that are never the site itself, as fill assumes. Both
    // directFlipsOnly_ and stepKindBitsUsed_ are already false here.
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
            // A threshold already set means the type lists this rule twice, and both places share
            // one table. A negative target means there is no single target to tabulate.
            if (step.threshold != nullptr || step.swap || target < 0 || target >= MaxPixelTypes ||
                directFlips == kMaxDirectFlips) {
                continue;
            }
            int classOf[MaxPixelTypes] = {};
            const int classes = classify(t, target, r, classOf);
            int entries = 1;
            // Stops multiplying once the budget is passed, since the exact size no longer matters
            // then.
            for (int n = 0; n < 8 && entries <= kTableBudget; ++n) {
                entries *= classes;
            }
            // Goes on instead of stopping, as a later flip with fewer classes may still fit in
            // what is left.
            if (entries > kTableBudget - used) {
                continue;
            }
            // Each neighbour position is one digit of the key, in base classes. With 3 classes the
            // places are 1, 3, 9 and so on: class 2 at position 0 and class 1 at position 1, the
            // rest class 0, add up to key 2 + 3 = 5. The sum of eight shares always stays below
            // entries.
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
    // Rules with the same FacPixel share one row of weights. Each rule has one FacPixel, so there
    // are at most MaxRules distinct values and counted can't overflow.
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
            // The list entry copies this step, so the tables must have been assigned before this
            // pass.
            const Step& step = step_[t][r];
            directFlipsOnly_ = directFlipsOnly_ && step.threshold != nullptr;
            const bool direct = step.threshold != nullptr;
            kindSeen[step.swap ? 0 : direct ? 1 : 2] = true;
            // Bit k stands for place k in the type's list: swap, tabulated flip, swap gives 5 in
            // swapPositions_ and 2 in directPositions_. A list longer than 64 doesn't fit, and
            // fitWords then keeps the bits from being used.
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
        // Rounding up keeps tiny probabilities possible: q = 1e-10 scales to about 0.21 and gives
        // 1, so a raw value of 0 still accepts.
        return static_cast<uint32_t>(std::ceil(q * 2147483648.0));
    }
    return 0;
}

// Computes and stores the entry for one key. The step must have a table, m must be the model last
// prepared, and key must come from v through the step's shares. Whichever neighbours with that key
// come first, the result holds for the others, because classify merged only types that act alike.
uint32_t FlipPlan::fill(const ModelArrays& m, int t, int r, const int v[8], int key) noexcept {
    const Step& flip = step_[t][r];
    const int facNum = m.ruleFacNumAndType[r][0];
    uint32_t threshold = 0;
    // With too few facilitating neighbours the threshold stays 0, which never accepts.
    if (facNum <= 0 || facilitationCount(m, v, m.ruleFacNumAndType[r][1]) >= facNum) {
        // No neighbour position is the site itself: the trial type stands nowhere.
        constexpr int kNoSite = -1;
        const int idx[8] = {};
        const double w = m.ruleIgnoreEnergy[r] == 1
                             ? 1.0
                             : flipWeight(DirectWeights{}, m, t, flip.target, v, idx, kNoSite);
        // Rule parameter and energy weight go into one threshold, so a single comparison decides
        // both: 0.5 and 0.5 give 0.25, stored as 536870912.
        threshold = acceptanceThreshold(m.ruleParameter[r] * w);
    }
    flip.threshold[key] = threshold;
    return threshold;
}

}  // namespace quorlith
