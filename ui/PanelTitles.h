#pragma once
// The titles the panel gives pixel types, rules and rule types.

#include <QString>
#include <string>

namespace quorlith {

/// "Any pixel type": the end point of a rule that stands for every type (-1).
QString anyPixelTypeTitle();
/// "%i - %@": an index from 0 and a name, as every list of pixel types or rules titles its items.
QString indexedTitle(int index, const std::string& name);
/// The label of a rule type code (0..3), empty for any other value.
QString ruleTypeLabel(int type);
/// Number of rule types; codes run from 0.
constexpr int NumRuleTypes = 4;

}  // namespace quorlith
