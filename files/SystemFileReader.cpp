#include "files/SystemFileReader.h"

#include "engine/f_LMlattice.h"
#include "files/AtomicFileWrite.h"
#include "files/Sha256.h"
#include "files/SystemFileParser.h"
#include "files/WholeFileRead.h"
#include "model/LatticeModel.h"
#include "model/Log.h"

namespace quorlith {
namespace {

constexpr std::string_view kNoLines = "zAryOfLines count = 0";

ReadOutcome refuse(std::string logged, std::string reason) {
    logLine(logged);
    return ReadOutcome{false, std::move(logged), std::move(reason), {}, {}};
}

ReadOutcome refuseUnreadable(std::string reason) {
    return refuse(std::string(kNoLines), std::move(reason));
}

/// Offset of the first byte above 127, or npos.
std::size_t firstNonAscii(std::string_view text) {
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (static_cast<unsigned char>(text[k]) > 127) {
            return k;
        }
    }
    return std::string_view::npos;
}

std::string tooLarge(std::uintmax_t bytes) {
    return "the file is larger than " + std::to_string(kMaxSystemFileBytes) +
           " bytes, more than any system needs (" + std::to_string(bytes) + " bytes or more)";
}

std::string plural(long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

/// The warning about what the reader ignored, empty when it ignored nothing.
std::string ignoredTextWarning(const ParseOutcome& parsed) {
    std::string parts;
    if (parsed.linesAfterLastRule > 0) {
        parts = plural(parsed.linesAfterLastRule, "line", "lines") + " after the last rule";
    }
    if (parsed.linesWithTextAfterNumber > 0) {
        parts += parts.empty() ? "" : " and ";
        parts += "the text after the number on " +
                 plural(parsed.linesWithTextAfterNumber, "line", "lines");
    }
    return parts.empty() ? parts : "system file opened, ignoring " + parts;
}

// Builds the record's system through the model's own operations, in file order: a new model of
// the file's sizes, every site, the history from those sites, each pixel type's properties, then
// each rule with its flags, parameter and facilitation and, for an interaction rule, its
// constants. The record is within every limit, so no operation is refused and rule r lands at
// index r.
void applyToModel(const SystemRecord& s, LatticeModel& model) {
    model.initializeLatticeModel(s.numTypes, s.iMax, s.jMax);
    for (int i = 0; i < s.iMax; ++i) {
        for (int j = 0; j < s.jMax; ++j) {
            model.setSiteValue(i, j, s.sites[static_cast<std::size_t>(i) * s.jMax + j]);
        }
    }
    for (int t = 0; t < s.numTypes; ++t) {
        model.reinitHistory(t);
    }
    for (int p = 0; p < s.numTypes; ++p) {
        const PixelTypeRecord& type = s.pixelTypes[p];
        model.setPixelName(p, type.name);
        model.setPixelImmobile(p, type.immobile);
        model.setPixelMasqueradeAs(p, type.masqueradeAs);
        model.setPixelColor(p, type.red, type.green, type.blue);
        model.setPixelPersistence(p, type.persistence);
        model.setPixelAlpha(p, type.alpha);
        model.setPixelField(p, type.field);
    }
    for (int r = 0; r < static_cast<int>(s.rules.size()); ++r) {
        const RuleRecord& rule = s.rules[r];
        model.makeNewRule(rule.name, rule.type, rule.endA, rule.endB);
        // The plain setter, before the constants: a disabled interaction rule then writes its
        // parameter into the backup matrix.
        model.setRuleDisabled(r, rule.disabled);
        model.setRuleIgnoreEnergy(r, rule.ignoreEnergy);
        model.setRuleParam(r, rule.parameter);
        model.setRuleFacNum(r, rule.facNum);
        model.setRuleFacPixel(r, rule.facPixel);
        if (rule.type == RuleInteraction) {
            model.setInteractionParams(r, rule.parameter);
        }
    }
}

}  // namespace

ReadOutcome readSystemText(std::string_view text, LatticeModel& model) {
    if (const std::size_t offset = firstNonAscii(text); offset != std::string_view::npos) {
        return refuseUnreadable("not 7-bit ASCII: a byte above 127 at offset " +
                                std::to_string(offset));
    }
    ParseOutcome parsed = parseSystemText(text);
    if (!parsed.fault.empty()) {
        return refuse("system file refused: " + parsed.fault, parsed.fault);
    }
    if (!model.rebuildWithoutRunLoop([&parsed, &model] { applyToModel(parsed.system, model); })) {
        return refuse("system file not opened: the calling thread holds the model's lock",
                      "the model is busy");
    }
    ReadOutcome opened{true, {}, {}, ignoredTextWarning(parsed), {}};
    if (!opened.warning.empty()) {
        logLine(opened.warning);
    }
    return opened;
}

ReadOutcome openSystemFile(const std::filesystem::path& path, LatticeModel& model,
                           FileDigest digest) {
    removeStaleTemporaries(path);
    const WholeFile file = readWholeFile(path, kMaxSystemFileBytes);
    if (file.tooLarge) {
        const std::string reason = tooLarge(*file.tooLarge);
        return refuse("system file refused: " + reason, reason);
    }
    if (!file.text) {
        return refuseUnreadable("missing, unreadable or not a regular file");
    }
    ReadOutcome outcome = readSystemText(*file.text, model);
    if (outcome.opened && digest == FileDigest::Sha256) {
        outcome.sha256 = sha256Hex(*file.text);
    }
    return outcome;
}

}  // namespace quorlith
