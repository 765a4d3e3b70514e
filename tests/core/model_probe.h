/*
 * The base class's members are given public access here by using-declarations, so a test reads and
 * writes the same arrays that a sweep works on, with no copy in between.
 */
#pragma once
// A model whose fields the tests may read directly, and which counts its redraw requests.

#include <atomic>

#include "model/LatticeModel.h"

namespace quorlith::testing {

class ModelProbe : public LatticeModel {
public:
    // Installed before a test builds its system, so requests made during the build are counted
    // too; tests therefore compare against a count taken beforehand.
    ModelProbe() {
        setRedrawHook([this] { redraws_.fetch_add(1); });
    }
    // The loop thread must end here: its hook increments redraws_, which is destroyed before the
    // base class's destructor runs.
    ~ModelProbe() override { shutdownRunLoop(); }

    using LatticeModel::engineArrays;
    using LatticeModel::pauseBound;
    using LatticeModel::varAccessibleRulesForSiteID;
    using LatticeModel::varAccessibleRulesForSiteIDCount;
    using LatticeModel::varHistoryPersistenceConst;
    using LatticeModel::varImax;
    using LatticeModel::varInteractionConstants;
    using LatticeModel::varJmax;
    using LatticeModel::varMobileHistory;
    using LatticeModel::varMobileHistoryMax;
    using LatticeModel::varNumRules;
    using LatticeModel::varNumSiteTypes;
    using LatticeModel::varPixelImmobile;
    using LatticeModel::varRuleDisabled;
    using LatticeModel::varRuleEndPoints;
    using LatticeModel::varRuleFacNumAndType;
    using LatticeModel::varRuleIgnoreEnergy;
    using LatticeModel::varRuleParameter;
    using LatticeModel::varRuleType;
    using LatticeModel::varSiteField;
    using LatticeModel::varSiteMasqueradeAs;
    using LatticeModel::varSiteValues;
    using LatticeModel::waitingUiCallers;

    int redraws() const { return redraws_.load(); }

private:
    // Atomic because the run loop's thread increments it while the test's thread reads it.
    std::atomic<int> redraws_{0};
};

}  // namespace quorlith::testing
