// LatticeModel's rule table: making and deleting rules, the accessible-rule list of each pixel
// type, the live and backup interaction matrices, and the rule fields' get/set operations.
// (The rest of the model is in LatticeModel.cpp.)

#include "model/LatticeModel.h"

#include <string>
#include <utility>

namespace quorlith {

// An end of -1 stands for every pixel type in use. With 3 types, ends -1 and 2 give (2, 0), (2, 1)
// and (2, 2); two ends of -1 give all 9 ordered pairs, so (0, 1) and (1, 0) both come up. One
// order is enough in the other cases because the callers write through setSymmetricEntry. r is not
// checked here.
template <class F>
void LatticeModel::forEachCoveredPair(int r, F f) const {
    const int A = varRuleEndPoints[r][0];
    const int B = varRuleEndPoints[r][1];
    const int n = varNumSiteTypes;
    if (A == -1 && B == -1) {
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) {
                f(a, b);
            }
        }
    } else if (A == -1 || B == -1) {
        const int fixed = A == -1 ? B : A;
        for (int other = 0; other < n; ++other) {
            f(fixed, other);
        }
    } else {
        f(A, B);
    }
}

// A list that already holds MaxAccessibleRules entries stays as it is, so a rule can be missing
// from it; removal copes with that, as it does nothing when the rule is not found.
void LatticeModel::appendToLists(int r, int end) {
    const auto append = [this, r](int t) {
        int& count = varAccessibleRulesForSiteIDCount[t];
        if (count < MaxAccessibleRules) {
            varAccessibleRulesForSiteID[t][count++] = r;
        }
    };
    if (end == -1) {
        for (int t = 0; t < varNumSiteTypes; ++t) {
            append(t);
        }
    } else {
        append(end);
    }
}

void LatticeModel::removeFromLists(int r, int end) {
    if (end == -1) {
        for (int t = 0; t < varNumSiteTypes; ++t) {
            delRuleFromSiteList(r, t);
        }
    } else {
        delRuleFromSiteList(r, end);
    }
}

// The new rule's ID is its slot, the old varNumRules. An interaction rule enters no site list, and
// its pairs keep their present constants until setInteractionParams is called.
void LatticeModel::makeNewRule(const std::string& name, int type, int A, int B) {
    const UiLock hold(*this);
    if (!precondition(varNumRules < MaxRules, "fewer than 50 rules") ||
        !precondition(type >= RuleIrreversibleFlip && type <= RuleInteraction, "rule type 0..3") ||
        !precondition(isTypeOrNone(A) && isTypeOrNone(B), "ends -1 or pixel types in use")) {
        return;
    }
    const int r = varNumRules;
    varNumRules += 1;
    varRuleName[r] = name;
    varRuleType[r] = type;
    varRuleEndPoints[r][0] = A;
    varRuleEndPoints[r][1] = B;
    varRuleParameter[r] = 0.0;
    varRuleFacNumAndType[r][0] = 0;
    varRuleFacNumAndType[r][1] = 0;
    // delRule leaves both flags of the slot it frees untouched, so a reused slot depends on these
    // two stores.
    varRuleDisabled[r] = 0;
    varRuleIgnoreEnergy[r] = 0;
    if (type == RuleIrreversibleFlip || type == RuleSwap) {
        appendToLists(r, A);
    } else if (type == RuleReversibleFlip) {
        // The two appends are independent, so a type covered by both ends lists the rule twice:
        // with ends -1 and 1, type 1 gets two entries and the other types one. delRule makes the
        // matching two removals.
        appendToLists(r, A);
        appendToLists(r, B);
    }
}

// Removes only the first entry equal to r and closes the gap, keeping the order: removing 7 from
// 4, 7, 9 leaves 4, 9, -1 with a count of 2. delRule already holds a UiLock when it gets here, so
// the lock has to nest on one thread.
void LatticeModel::delRuleFromSiteList(int r, int t) {
    const UiLock hold(*this);
    if (!typeSlotOk(t, Where::current())) {
        return;
    }
    int& count = varAccessibleRulesForSiteIDCount[t];
    int* list = varAccessibleRulesForSiteID[t];
    for (int p = 0; p < count; ++p) {
        if (list[p] == r) {
            for (int k = p; k + 1 < count; ++k) {
                list[k] = list[k + 1];
            }
            list[count - 1] = -1;
            count -= 1;
            return;
        }
    }
}

// Rule IDs are slot numbers, so once delRule has moved the later slots down by one, each listed ID
// above r must follow. Entries equal to r are not touched; they have to be gone before.
void LatticeModel::shiftRuleIDsInSiteLists(int r) {
    const UiLock hold(*this);
    for (int t = 0; t < varNumSiteTypes; ++t) {
        for (int k = 0; k < varAccessibleRulesForSiteIDCount[t]; ++k) {
            if (varAccessibleRulesForSiteID[t][k] > r) {
                varAccessibleRulesForSiteID[t][k] -= 1;
            }
        }
    }
}

void LatticeModel::delRule(int r) {
    const UiLock hold(*this);
    if (!ruleOk(r, Where::current())) {
        return;
    }
    const int n = varNumRules;
    // Copied now because the shift below overwrites slot r with the next rule, while the list
    // removal still needs the old type and ends.
    const int type = varRuleType[r];
    const int A = varRuleEndPoints[r][0];
    const int B = varRuleEndPoints[r][1];
    if (type == RuleInteraction) {
        // Zero the covered pairs while slot r still holds this rule's ends.
        forEachCoveredPair(r, [this](int a, int b) { setPixelIntConstant(a, b, 0.0); });
    }
    for (int k = r; k + 1 < n; ++k) {
        varRuleName[k] = std::move(varRuleName[k + 1]);
        varRuleType[k] = varRuleType[k + 1];
        varRuleEndPoints[k][0] = varRuleEndPoints[k + 1][0];
        varRuleEndPoints[k][1] = varRuleEndPoints[k + 1][1];
        varRuleParameter[k] = varRuleParameter[k + 1];
        varRuleFacNumAndType[k][0] = varRuleFacNumAndType[k + 1][0];
        varRuleFacNumAndType[k][1] = varRuleFacNumAndType[k + 1][1];
        varRuleDisabled[k] = varRuleDisabled[k + 1];
        varRuleIgnoreEnergy[k] = varRuleIgnoreEnergy[k + 1];
    }
    const int last = n - 1;
    // The slot's name was either moved from, which leaves its content unspecified, or, when r is
    // the last rule, never touched; clearing covers both.
    varRuleName[last].clear();
    varRuleType[last] = -1;
    varRuleEndPoints[last][0] = -1;
    varRuleEndPoints[last][1] = -1;
    varRuleParameter[last] = 0.0;
    varRuleFacNumAndType[last][0] = 0;
    varRuleFacNumAndType[last][1] = 0;
    varNumRules = last;
    // Removal must precede the renumbering. Deleting rule 2 turns a list 1, 2, 3 into 1, 3 and
    // then 1, 2; renumbering first would give 1, 2, 2, with the old rule and its successor no
    // longer distinguishable.
    if (type == RuleIrreversibleFlip || type == RuleSwap) {
        removeFromLists(r, A);
    } else if (type == RuleReversibleFlip) {
        removeFromLists(r, A);
        removeFromLists(r, B);
    }
    shiftRuleIDsInSiteLists(r);
}

void LatticeModel::setInteractionParams(int r, double p) {
    const UiLock hold(*this);
    if (!ruleOk(r, Where::current())) {
        return;
    }
    // A disabled rule's live entries stay zero; the new value waits in the backup matrix until
    // setInteractionRuleDisabled copies it back. varRuleParameter is not written here.
    Matrix& target = varRuleDisabled[r] != 0 ? varInteractionConstantsBCK : varInteractionConstants;
    forEachCoveredPair(r, [this, &target, p](int a, int b) { setSymmetricEntry(target, a, b, p); });
}

// Disabling parks the rule's constants in the backup matrix and zeroes the live ones; enabling
// copies them back. For example, a pair at 2.5 becomes live 0 and backup 2.5; setInteractionParams
// with 3.0 then changes the backup, and enabling makes 3.0 live. For other rule types the flag
// alone changes.
void LatticeModel::setInteractionRuleDisabled(int r, int value) {
    const UiLock hold(*this);
    if (!ruleOk(r, Where::current()) || !precondition(isFlag(value), "disabled flag 0 or 1")) {
        return;
    }
    varRuleDisabled[r] = value;
    if (varRuleType[r] != RuleInteraction) {
        return;
    }
    if (value != 0) {
        // Every copy before any zeroing: with wildcards the pairs overlap.
        forEachCoveredPair(r, [this](int a, int b) {
            setPixelIntConstantBCK(a, b, varInteractionConstants[a][b]);
        });
        // In a single pass with both ends -1, (0, 1) would be copied and zeroed in both orders,
        // and (1, 0) would then copy that zero over the backup.
        forEachCoveredPair(r, [this](int a, int b) { setPixelIntConstant(a, b, 0.0); });
    } else {
        forEachCoveredPair(r, [this](int a, int b) {
            setPixelIntConstant(a, b, varInteractionConstantsBCK[a][b]);
        });
    }
}

int LatticeModel::getNumRules() const {
    const UiLock hold(*this);
    return varNumRules;
}

std::string LatticeModel::getRuleName(int r) const {
    return ruleField(varRuleName, r);
}
void LatticeModel::setRuleName(int r, const std::string& name) {
    setRuleField(varRuleName, r, name);
}
int LatticeModel::getRuleType(int r) const {
    return ruleField(varRuleType, r);
}
int LatticeModel::getRulePixelA(int r) const {
    return ruleField(varRuleEndPoints, r, 0);
}
int LatticeModel::getRulePixelB(int r) const {
    return ruleField(varRuleEndPoints, r, 1);
}
double LatticeModel::getRuleParam(int r) const {
    return ruleField(varRuleParameter, r);
}
// Stores the field alone; the interaction matrices change through setInteractionParams.
void LatticeModel::setRuleParam(int r, double p) {
    setRuleField(varRuleParameter, r, p);
}
int LatticeModel::getRuleFacNum(int r) const {
    return ruleField(varRuleFacNumAndType, r, 0);
}
void LatticeModel::setRuleFacNum(int r, int v) {
    if (precondition(v >= 0 && v <= 8, "facilitation count 0..8")) {
        // Column 0 holds the count, column 1 the pixel type.
        setRuleField(varRuleFacNumAndType, r, v, 0);
    }
}
int LatticeModel::getRuleFacPixel(int r) const {
    return ruleField(varRuleFacNumAndType, r, 1);
}
void LatticeModel::setRuleFacPixel(int r, int v) {
    // The check depends on the pixel types in use, so one lock spans check and store; the check in
    // setRuleFacNum depends on v alone.
    const UiLock hold(*this);
    if (precondition(isTypeOrNone(v), "facilitation pixel type -1 or a pixel type in use")) {
        setRuleField(varRuleFacNumAndType, r, v, 1);
    }
}
int LatticeModel::getRuleDisabled(int r) const {
    return ruleField(varRuleDisabled, r);
}
// Moves no interaction constants, unlike setInteractionRuleDisabled.
void LatticeModel::setRuleDisabled(int r, int v) {
    if (precondition(isFlag(v), "disabled flag 0 or 1")) {
        setRuleField(varRuleDisabled, r, v);
    }
}
int LatticeModel::getRuleIgnoreEnergy(int r) const {
    return ruleField(varRuleIgnoreEnergy, r);
}
void LatticeModel::setRuleIgnoreEnergy(int r, int v) {
    if (precondition(isFlag(v), "ignore-energy flag 0 or 1")) {
        setRuleField(varRuleIgnoreEnergy, r, v);
    }
}

// A refused type index reads as 0.0, the same as a pair without interaction.
double LatticeModel::matrixEntry(const Matrix& matrix, int a, int b, const Where& where) const {
    const UiLock hold(*this);
    return typeSlotOk(a, where) && typeSlotOk(b, where) ? matrix[a][b] : 0.0;
}

// Writes both orders, which keeps the matrix symmetric; if either index is refused, neither entry
// changes.
void LatticeModel::setSymmetricEntry(Matrix& matrix, int a, int b, double v, const Where& where) {
    const UiLock hold(*this);
    if (typeSlotOk(a, where) && typeSlotOk(b, where)) {
        matrix[a][b] = v;
        matrix[b][a] = v;
    }
}

double LatticeModel::getPixelIntConstant(int a, int b) const {
    return matrixEntry(varInteractionConstants, a, b);
}
void LatticeModel::setPixelIntConstant(int a, int b, double v) {
    setSymmetricEntry(varInteractionConstants, a, b, v);
}
double LatticeModel::getPixelIntConstantBCK(int a, int b) const {
    return matrixEntry(varInteractionConstantsBCK, a, b);
}
void LatticeModel::setPixelIntConstantBCK(int a, int b, double v) {
    setSymmetricEntry(varInteractionConstantsBCK, a, b, v);
}

// Counts entries, not distinct rules: a reversible flip with both ends covering t can count twice.
int LatticeModel::getAccessibleRuleCount(int t) const {
    return typeField(varAccessibleRulesForSiteIDCount, t);
}

// t is checked first because the check of k indexes the counts with it. An empty list refuses
// every k, and a refused call returns -1, which is no rule ID.
int LatticeModel::getAccessibleRule(int t, int k) const {
    const UiLock hold(*this);
    if (!typeSlotOk(t, Where::current()) ||
        !precondition(k >= 0 && k < varAccessibleRulesForSiteIDCount[t], "an entry of the list")) {
        return -1;
    }
    return varAccessibleRulesForSiteID[t][k];
}

}  // namespace quorlith
