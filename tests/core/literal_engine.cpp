/*
 * A plain, step-by-step sweep over a separate copy of the model's state, to which the engine's
 * results can be compared. copyOf takes the snapshot under the model's lock; literalSweep then
 * makes iMax * jMax + 1 attempts through literalCycle and updates the histories from the lattice
 * they leave. Each attempt picks a rule and ends in a flip, an exchange or no change. Draws come
 * from fRandInt and fRandReal, not from the copied system, so the number and order of draws are
 * part of the behaviour: moving one shifts those that follow.
 */
#include "tests/core/literal_engine.h"

#include <cmath>

#include "tests/core/model_probe.h"

namespace quorlith::testing {

namespace {

int pbc(int x, int size) {
    int r = x % size;
    // The remainder has the sign of x, so it lies between -(size - 1) and size - 1, and one
    // addition is enough.
    if (r < 0) {
        r += size;
    }
    return r;
}

int neighbourI(int i, int n) {
    switch (n) {
        case 1:
        case 5:
        case 7:
            return i + 1;
        case 3:
        case 6:
        case 8:
            return i - 1;
        default:
            return i;
    }
}

int neighbourJ(int j, int n) {
    switch (n) {
        case 2:
        case 5:
        case 6:
            return j + 1;
        case 4:
        case 7:
        case 8:
            return j - 1;
        default:
            return j;
    }
}

// Counts by neighbour number, not by distinct site, so on a lattice one or two wide the same site
// can count more than once.
int countType(const LiteralSystem& s, int i, int j, int type) {
    int cnt = 0;
    for (int n = 1; n <= 8; n++) {
        int a = pbc(neighbourI(i, n), s.iMax);
        int b = pbc(neighbourJ(j, n), s.jMax);
        if (s.lattice[a][b] == type) {
            cnt++;
        }
    }
    return cnt;
}

// A trial other than -1 is written into the lattice for the length of the sum, because a site on a
// thin lattice can be its own neighbour and must see the trial there too. The old type is put back
// before returning.
double energy(LiteralSystem& s, int i, int j, int trial) {
    int saved = 0;
    if (trial != -1) {
        saved = s.lattice[i][j];
        s.lattice[i][j] = trial;
    }
    int site = s.lattice[i][j];
    double sum = 0.0;
    for (int n = 1; n <= 8; n++) {
        int a = pbc(neighbourI(i, n), s.iMax);
        int b = pbc(neighbourJ(j, n), s.jMax);
        // Half of each bond belongs to either site, so adding the energies of two neighbours
        // counts the bond between them in full. The terms are added in neighbour order because
        // rounding depends on it.
        sum = sum + s.J[site][s.lattice[a][b]] / 2.0;
    }
    if (trial != -1) {
        s.lattice[i][j] = saved;
    }
    return sum;
}

// Returns min(1, exp(-(eNew - eOld))): a rise of 1 gives about 0.37 and any fall gives 1. A NaN,
// as from infinity minus infinity, counts as 1.
double acceptance(double eNew, double eOld) {
    double e = std::exp(-(eNew - eOld));
    double w = e < 1.0 ? e : 1.0;
    if (std::isnan(e)) {
        w = 1.0;
    }
    return w;
}

void exchange(LiteralSystem& s, int i, int j, int B, int ignore) {
    // Both draws come before the first return, so an exchange uses two draws even when it is
    // refused.
    double u = fRandReal();
    int n = fRandInt(8);
    int a = pbc(neighbourI(i, n), s.iMax);
    int b = pbc(neighbourJ(j, n), s.jMax);
    if (s.immobile[s.lattice[i][j]] != 0 || s.immobile[s.lattice[a][b]] != 0) {
        return;
    }
    if (B != -1 && s.lattice[a][b] != B) {
        return;
    }
    double before = 0.0, after = 0.0;
    if (ignore != 1) {
        before = energy(s, i, j, -1) + energy(s, a, b, -1);
        // Swaps to measure the energy afterwards, then swaps back. The exchange that lasts is made
        // below, once it is accepted.
        std::swap(s.lattice[i][j], s.lattice[a][b]);
        after = energy(s, i, j, -1) + energy(s, a, b, -1);
        std::swap(s.lattice[i][j], s.lattice[a][b]);
    }
    if (acceptance(after, before) > u) {
        std::swap(s.lattice[i][j], s.lattice[a][b]);
    }
}

int randomType(const LiteralSystem& s) {
    return fRandInt(s.numTypes) - 1;
}

// Draws from the source only when the target is random. For A = 1 and B = 2, a site of type 1
// becomes 2 and a site of any other type becomes 1.
int finalType(const LiteralSystem& s, int t, int A, int B) {
    if (A == -1 && B == -1)
        return randomType(s);
    if (A != -1 && B == -1)
        return t == A ? randomType(s) : A;
    if (A == -1 && B != -1)
        return t == B ? randomType(s) : B;
    return t == A ? B : A;
}

}  // namespace

std::unique_ptr<LiteralSystem> copyOf(const ModelProbe& m) {
    auto s = std::make_unique<LiteralSystem>();
    // Held until the function returns, so the arrays are copied as one consistent state.
    const LatticeModel::UiLock hold(m);
    s->iMax = m.varImax;
    s->jMax = m.varJmax;
    s->numTypes = m.varNumSiteTypes;
    // Copies the full arrays and not just the block in use, so sites outside it can be compared as
    // well.
    for (int i = 0; i < MaxLatticeSide; i++) {
        for (int j = 0; j < MaxLatticeSide; j++) {
            s->lattice[i][j] = m.varSiteValues[i][j];
            for (int t = 0; t < MaxPixelTypes; t++) {
                s->history[t][i][j] = m.varMobileHistory[t][i][j];
            }
        }
    }
    for (int r = 0; r < MaxRules; r++) {
        s->ruleType[r] = m.varRuleType[r];
        s->ruleDisabled[r] = m.varRuleDisabled[r];
        s->ruleIgnoreEnergy[r] = m.varRuleIgnoreEnergy[r];
        s->ruleParameter[r] = m.varRuleParameter[r];
        for (int k = 0; k < 2; k++) {
            s->ruleEndPoints[r][k] = m.varRuleEndPoints[r][k];
            s->ruleFacNumAndType[r][k] = m.varRuleFacNumAndType[r][k];
        }
    }
    for (int t = 0; t < MaxPixelTypes; t++) {
        s->listCount[t] = m.varAccessibleRulesForSiteIDCount[t];
        for (int k = 0; k < MaxAccessibleRules; k++) {
            s->lists[t][k] = m.varAccessibleRulesForSiteID[t][k];
        }
        s->immobile[t] = m.varPixelImmobile[t];
        s->field[t] = m.varSiteField[t];
        s->masquerade[t] = m.varSiteMasqueradeAs[t];
        s->historyMax[t] = m.varMobileHistoryMax[t];
        s->persistence[t] = m.varHistoryPersistenceConst[t];
        for (int u = 0; u < MaxPixelTypes; u++) {
            s->J[t][u] = m.varInteractionConstants[t][u];
        }
    }
    return s;
}

void literalCycle(LiteralSystem& s, int i, int j) {
    int t = s.lattice[i][j];
    int c = s.listCount[t];
    // A type with no rules ends the attempt before any draw.
    if (c <= 0) {
        return;
    }
    bool marked[MaxAccessibleRules] = {};
    int numMarked = 0;
    int r;
    // Draws list positions until one holds an enabled rule, and gives up once each position has
    // been found disabled. Repeats cost a draw but are not counted again: with two disabled rules,
    // the positions 0, 0, 1 take three draws and then return.
    while (true) {
        int k = fRandInt(c) - 1;
        r = s.lists[t][k];
        if (s.ruleDisabled[r] == 0) {
            break;
        }
        if (!marked[k]) {
            marked[k] = true;
            numMarked++;
            if (numMarked == c) {
                return;
            }
        }
    }
    int A = s.ruleEndPoints[r][0];
    int B = s.ruleEndPoints[r][1];
    double p = s.ruleParameter[r];
    int type = s.ruleType[r];
    if (type == RuleIrreversibleFlip || type == RuleReversibleFlip) {
        int F = s.ruleFacNumAndType[r][0];
        int P = s.ruleFacNumAndType[r][1];
        int cnt = countType(s, i, j, P);
        // Types that masquerade as P count towards the neighbours the rule requires.
        for (int u = 0; u < s.numTypes; u++) {
            if (s.masquerade[u] == P) {
                cnt += countType(s, i, j, u);
            }
        }
        int T;
        if (type == RuleReversibleFlip) {
            T = finalType(s, t, A, B);
        } else {
            T = B == -1 ? randomType(s) : B;
        }
        // Drawn after any random target and before the neighbour count is tested, so a flip that
        // fails for want of neighbours still uses this draw.
        double x = fRandReal();
        double eOld = 0.0, eNew = 0.0;
        // When energies are ignored both stay 0, the acceptance is 1 and q is simply p.
        if (s.ruleIgnoreEnergy[r] != 1) {
            eOld = energy(s, i, j, -1) + s.field[t];
            eNew = energy(s, i, j, T) + s.field[T];
        }
        double q = p * acceptance(eNew, eOld);
        if (cnt >= F && q > x) {
            s.lattice[i][j] = T;
        }
    } else {
        // The rule's own probability is tested first. If it fails, the attempt ends after this one
        // draw and the two inside exchange are not made.
        double y = fRandReal();
        if (p > y) {
            exchange(s, i, j, B, s.ruleIgnoreEnergy[r]);
        }
    }
}

void literalSweep(LiteralSystem& s) {
    // The <= gives one attempt more than there are sites, and an attempt that returns early still
    // counts.
    for (long c = 0; c <= static_cast<long>(s.iMax) * s.jMax; c++) {
        // The first index is drawn before the second. They are separate statements because C++
        // leaves the order of evaluating function arguments open.
        int i = fRandInt(s.iMax) - 1;
        int j = fRandInt(s.jMax) - 1;
        literalCycle(s, i, j);
    }
    for (int t = 0; t < s.numTypes; t++) {
        double m = 0.0;
        for (int i = 0; i < s.iMax; i++) {
            for (int j = 0; j < s.jMax; j++) {
                double h = s.persistence[t] * s.history[t][i][j];
                // Compares with the lattice as it stands after all the attempts, so a type held
                // only in passing during the sweep adds nothing.
                if (s.lattice[i][j] == t) {
                    h = h + 1.0;
                }
                s.history[t][i][j] = h;
                if (h > m) {
                    m = h;
                }
            }
        }
        // The maximum never drops below 1, even for a type with no site and a faded trail.
        s.historyMax[t] = m < 1.0 ? 1.0 : m;
    }
}

}  // namespace quorlith::testing
