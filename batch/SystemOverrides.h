#pragma once
// The --set NAME=VALUE and --seed S settings of a batch run: parsed on their own, applied to an
// opened system before its first sweep.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlith {
class LatticeModel;
}

namespace quorlith::batch {

/// One NAME=VALUE: a rule's parameter or a pixel type's field, named as the window names them.
struct Override {
    std::string name;
    double value = 0.0;
};

/// An override, or in `fault` why the text is not one.
struct ParsedOverride {
    Override value;
    std::string fault;  ///< empty when `value` holds the override
};

/// Splits "NAME=VALUE" at its last '=' (names may hold '='); VALUE is a real as a system file
/// spells one (fileReadDBLFromLine: a full stop whatever the locale, finite), with nothing but
/// white space after it. Any thread.
ParsedOverride parseOverride(std::string_view text);

/// The seed of "S": a whole number in Ran0::kMinSeed..Ran0::kMaxSeed, else empty.
std::optional<unsigned> parseSeed(std::string_view text);

/// Finds what every override names and, only when each names exactly one thing and no thing is
/// named twice, applies them in order as the window's controls do: a rule's parameter with
/// setRuleParam and, for an interaction rule, setInteractionParams; a pixel type's field with
/// setPixelField. Returns empty on success; otherwise the fault, listing the names the system
/// has, and the model is unchanged. Holds the model's lock throughout.
std::string applyOverrides(LatticeModel& model, const std::vector<Override>& overrides);

}  // namespace quorlith::batch
