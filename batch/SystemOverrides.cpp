/*
 * Reads the override and seed settings from text and puts the overrides into an opened model.
 * Parsing needs no model, so malformed text is refused without touching one; names are looked up
 * later, among the rules and pixel types the model holds. applyOverrides() resolves the whole list
 * before it writes, so a fault in a late override leaves the earlier ones unapplied too.
 */
#include "batch/SystemOverrides.h"

#include <charconv>

#include "engine/f_ran0.h"
#include "files/LineReaders.h"
#include "model/LatticeModel.h"

namespace quorlith::batch {
namespace {

/// What an override names: rule r's parameter or pixel type t's field.
struct Target {
    bool rule = false;
    int index = -1;

    // Compares kind and index together: rule 2 and pixel type 2 are different targets.
    bool operator==(const Target&) const = default;
};

std::string quotedList(const std::vector<std::string>& names) {
    if (names.empty()) {
        return "none";
    }
    std::string list;
    for (const std::string& name : names) {
        list += list.empty() ? "'" : ", '";
        list += name;
        list += '\'';
    }
    return list;
}

// Takes no lock itself; applyOverrides() calls it while holding the model's.
std::string namesOfSystem(const LatticeModel& model) {
    std::vector<std::string> rules;
    for (int r = 0; r < model.getNumRules(); ++r) {
        rules.push_back(model.getRuleName(r));
    }
    std::vector<std::string> types;
    for (int t = 0; t < model.getNumPixelTypes(); ++t) {
        types.push_back(model.getPixelName(t));
    }
    return "rules (parameter): " + quotedList(rules) +
           "; pixel types (field): " + quotedList(types);
}

}  // namespace

ParsedOverride parseOverride(std::string_view text) {
    ParsedOverride parsed;
    // "a=b=3" gives the name "a=b" and the number "3"; "=3" has no name and is refused.
    const size_t equals = text.rfind('=');
    if (equals == std::string_view::npos || equals == 0) {
        parsed.fault = "--set needs NAME=VALUE, not '" + std::string(text) + "'";
        return parsed;
    }
    const std::string_view number = text.substr(equals + 1);
    // The system file's own reading of a real, so that a value reads here as it would in a file;
    // text after the number, which a file may carry, is refused on the command line.
    bool textAfter = false;
    const std::optional<double> value = fileReadDBLFromLine(number, textAfter);
    if (!value || textAfter) {
        parsed.fault = "--set " + std::string(text.substr(0, equals)) +
                       " needs a finite number, not '" + std::string(number) + "'";
        return parsed;
    }
    parsed.value.name = std::string(text.substr(0, equals));
    parsed.value.value = *value;
    return parsed;
}

std::optional<unsigned> parseSeed(std::string_view text) {
    unsigned long long seed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
    // An end short of the text refuses "12x", and ec reports a number too large to hold. The range
    // is tested at full width, before the cast, so that a huge number cannot wrap round into a
    // valid seed.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        seed < Ran0::kMinSeed || seed > Ran0::kMaxSeed) {
        return std::nullopt;
    }
    return static_cast<unsigned>(seed);
}

std::string applyOverrides(LatticeModel& model, const std::vector<Override>& overrides) {
    const LatticeModel::UiLock hold(model);
    // Filled in step with the overrides, so that targets[k] belongs to overrides[k] when the
    // second loop pairs them.
    std::vector<Target> targets;
    for (const Override& o : overrides) {
        std::vector<Target> found;
        for (int r = 0; r < model.getNumRules(); ++r) {
            if (model.getRuleName(r) == o.name) {
                found.push_back({true, r});
            }
        }
        for (int t = 0; t < model.getNumPixelTypes(); ++t) {
            if (model.getPixelName(t) == o.name) {
                found.push_back({false, t});
            }
        }
        if (found.empty()) {
            return "--set: the system has no rule or pixel type named '" + o.name + "'; it has " +
                   namesOfSystem(model);
        }
        // A rule and a pixel type sharing one name also count as two, since both loops above add
        // to the same list.
        if (found.size() > 1) {
            return "--set: " + std::to_string(found.size()) + " rules or pixel types are named '" +
                   o.name + "'; rename them in the file to tell them apart; the system has " +
                   namesOfSystem(model);
        }
        for (const Target& earlier : targets) {
            if (earlier == found.front()) {
                return "--set names '" + o.name + "' twice";
            }
        }
        targets.push_back(found.front());
    }
    // Reached only once every name has resolved to its own target; no step from here on returns a
    // fault, so the list is not left half applied.
    for (size_t k = 0; k < overrides.size(); ++k) {
        const Target& target = targets[k];
        const double value = overrides[k].value;
        if (!target.rule) {
            model.setPixelField(target.index, value);
            continue;
        }
        model.setRuleParam(target.index, value);
        if (model.getRuleType(target.index) == RuleInteraction) {
            model.setInteractionParams(target.index, value);
        }
    }
    return {};
}

}  // namespace quorlith::batch
