/*
 * Turns the text of a system file, which holds one value per line in a fixed order, into a
 * SystemRecord, or into a fault that names the first bad line. A cursor hands out the lines and
 * checks each number's range. The order of the read calls is the file's layout: lattice sides,
 * number of types, sites row by row, pixel type blocks, number of rules, rule blocks. The first
 * fault sticks and turns later reads into no-ops, so the block readers ignore the results of their
 * reads and the loops test for failure once per element.
 */
#include "files/SystemFileParser.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/f_LMlattice.h"
#include "files/LineReaders.h"

namespace quorlith {
namespace {

// Walks the lines one by one and stops at the first fault. The description of a field is built
// only when it is at fault, so a 65,536-site lattice costs no string work.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {
        // A final line feed ends the last line; the empty rest after it is no line of its own.
        if (!text_.empty() && text_.back() == '\n') {
            // Just one line feed goes: "5\n\n" still holds a second, empty line. Empty text counts
            // as one empty line, so it fails as "not an integer" rather than as missing.
            text_.remove_suffix(1);
        }
    }

    bool failed() const { return !fault_.empty(); }
    // Leaves the cursor's fault moved from, so failed() can't be relied on afterwards; call it
    // last.
    std::string takeFault() { return std::move(fault_); }
    /// Number lines read so far with text after their number.
    long linesWithTextAfterNumber() const { return textAfterNumber_; }
    /// Lines not read yet: after the last rule block, the lines a reader ignores.
    long linesLeft() const {
        if (ended_) {
            return 0;
        }
        const std::string_view rest = text_.substr(pos_);
        // Line feeds separate lines here, hence the one added: with "6\n7" left, one feed means
        // two lines.
        return static_cast<long>(std::count(rest.begin(), rest.end(), '\n')) + 1;
    }

    template <class Describe>
    bool readName(std::string& name, Describe describe) {
        std::string_view line;
        if (!nextLine(line, describe)) {
            return false;
        }
        // The whole line is the name, including blanks and a carriage return before the line feed;
        // an empty line gives an empty name.
        name.assign(line);
        return true;
    }

    /// An int within lo..hi. An integer too long for an int is out of range like any other.
    template <class Describe>
    bool readInt(int& value, int lo, int hi, Describe describe) {
        std::string_view line;
        if (!nextLine(line, describe)) {
            return false;
        }
        bool textAfter = false;
        const std::optional<int> number = fileReadINTFromLine(line, textAfter);
        const auto outside = [lo, hi](std::string_view written) {
            return std::string(written) + " is outside " + std::to_string(lo) + ".." +
                   std::to_string(hi);
        };
        if (!number) {
            const std::string_view digits = leadingIntegerText(line);
            if (digits.empty()) {
                return fail(describe(), "not an integer");
            }
            // An integer too long for an int is quoted as written up to 40 characters; one of 50
            // digits reads "an integer of 50 characters is outside 0..1".
            return fail(describe(), digits.size() <= kLongestIntegerShown
                                        ? outside(digits)
                                        : outside("an integer of " + std::to_string(digits.size()) +
                                                  " characters"));
        }
        countTextAfter(textAfter);
        if (*number < lo || *number > hi) {
            return fail(describe(), outside(std::to_string(*number)));
        }
        value = *number;
        return true;
    }

    /// A finite real.
    template <class Describe>
    bool readReal(double& value, Describe describe) {
        std::string_view line;
        if (!nextLine(line, describe)) {
            return false;
        }
        bool textAfter = false;
        const std::optional<double> number = fileReadDBLFromLine(line, textAfter);
        if (!number) {
            return fail(describe(), "not a finite number");
        }
        countTextAfter(textAfter);
        value = *number;
        return true;
    }

private:
    /// An integer longer than this (sign included) is named by its length: the line may be
    /// megabytes long.
    static constexpr std::size_t kLongestIntegerShown = 40;

    void countTextAfter(bool textAfter) {
        if (textAfter) {
            ++textAfterNumber_;
        }
    }

    // Hands out the next line without its line feed. The test for an earlier fault comes before
    // the count, so the first fault and its line number stay as they were.
    template <class Describe>
    bool nextLine(std::string_view& line, Describe describe) {
        if (failed()) {
            return false;
        }
        ++lineNumber_;
        if (ended_) {
            return fail(describe(), "missing, the file ends before it");
        }
        const std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) {
            line = text_.substr(pos_);
            // pos_ stays at the start of this last line, so from here on ended_ alone tells that
            // nothing is left.
            ended_ = true;
        } else {
            line = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
        }
        return true;
    }

    bool fail(const std::string& what, const std::string& fault) {
        fault_ = "line " + std::to_string(lineNumber_) + ": " + what + ": " + fault;
        return false;
    }

    // A view, not a copy: the text must outlive the cursor.
    std::string_view text_;
    std::size_t pos_ = 0;
    bool ended_ = false;
    long lineNumber_ = 0;
    long textAfterNumber_ = 0;
    std::string fault_;
};

std::string field(const char* owner, int index, const char* what) {
    return std::string(owner) + " " + std::to_string(index) + " " + what;
}

void readPixelType(LineCursor& in, int p, int numTypes, PixelTypeRecord& type) {
    // Captures just the index and a pointer to a literal; the string is built when a fault calls
    // for it.
    const auto of = [p](const char* what) {
        return [p, what] { return field("pixel type", p, what); };
    };
    in.readName(type.name, of("name"));
    in.readInt(type.immobile, 0, 1, of("immobile flag"));
    // With 3 types this takes -1..2. The bound is the declared number, so a type may name one
    // whose block comes later.
    in.readInt(type.masqueradeAs, -1, numTypes - 1, of("masquerade-as type"));
    in.readReal(type.red, of("red"));
    in.readReal(type.green, of("green"));
    in.readReal(type.blue, of("blue"));
    in.readReal(type.persistence, of("history persistence"));
    in.readReal(type.alpha, of("alpha"));
    in.readReal(type.field, of("field"));
}

void readRule(LineCursor& in, int r, int numTypes, RuleRecord& rule) {
    const auto of = [r](const char* what) { return [r, what] { return field("rule", r, what); }; };
    in.readName(rule.name, of("name"));
    in.readInt(rule.disabled, 0, 1, of("disabled flag"));
    in.readInt(rule.ignoreEnergy, 0, 1, of("ignore-energy flag"));
    // Takes every integer between these two enumerators, so they must remain the lowest and
    // highest rule types.
    in.readInt(rule.type, RuleIrreversibleFlip, RuleInteraction, of("type"));
    in.readInt(rule.endA, -1, numTypes - 1, of("end point A"));
    in.readInt(rule.endB, -1, numTypes - 1, of("end point B"));
    in.readReal(rule.parameter, of("parameter"));
    in.readInt(rule.facNum, 0, 8, of("facilitation count"));
    // -1 counts the neighbours of every type that masquerades as none (see fModelCycle).
    in.readInt(rule.facPixel, -1, numTypes - 1, of("facilitation pixel type"));
}

}  // namespace

ParseOutcome parseSystemText(std::string_view text) {
    ParseOutcome out;
    SystemRecord& s = out.system;
    LineCursor in(text);
    const auto named = [](const char* what) { return [what] { return std::string(what); }; };

    // The && chain matters: sizes are range-checked before they set an allocation or serve as a
    // bound.
    if (in.readInt(s.iMax, 1, MaxLatticeSide, named("Imax")) &&
        in.readInt(s.jMax, 1, MaxLatticeSide, named("Jmax")) &&
        in.readInt(s.numTypes, 1, MaxPixelTypes, named("number of pixel types"))) {
        // The cast makes the product a std::size_t instead of an int.
        s.sites.resize(static_cast<std::size_t>(s.iMax) * s.jMax);
        for (std::size_t k = 0; k < s.sites.size() && !in.failed(); ++k) {
            // Sites are stored row by row: with jMax 4, k = 6 is site (1, 2).
            const int i = static_cast<int>(k) / s.jMax;
            const int j = static_cast<int>(k) % s.jMax;
            in.readInt(s.sites[k], 0, s.numTypes - 1, [i, j] {
                return "site (" + std::to_string(i) + ", " + std::to_string(j) + ")";
            });
        }
        s.pixelTypes.resize(s.numTypes);
        for (int p = 0; p < s.numTypes && !in.failed(); ++p) {
            readPixelType(in, p, s.numTypes, s.pixelTypes[p]);
        }
        int numRules = 0;
        if (in.readInt(numRules, 0, MaxRules, named("number of rules"))) {
            s.rules.resize(numRules);
            for (int r = 0; r < numRules && !in.failed(); ++r) {
                readRule(in, r, s.numTypes, s.rules[r]);
            }
        }
    }
    if (in.failed()) {
        out.fault = in.takeFault();
        // Drops the partly filled record, so a failed parse returns a default one beside its
        // fault.
        out.system = SystemRecord{};
    } else {
        out.linesAfterLastRule = in.linesLeft();
        out.linesWithTextAfterNumber = in.linesWithTextAfterNumber();
    }
    return out;
}

}  // namespace quorlith
