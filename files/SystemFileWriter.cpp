/*
 * Turns the model's current system into the text of a system file, one value a line, and saves
 * that text to disk. A LineWriter appends the lines in fixed order and remembers the first value
 * the format cannot hold, so the writing runs to its end and the fault is looked at once,
 * afterwards. A text with a fault is emptied and never reaches the target file.
 */
#include "files/SystemFileWriter.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/StdCompat.h"
#include "files/AtomicFileWrite.h"
#include "files/SystemFileReader.h"
#include "model/LatticeModel.h"
#include "model/Log.h"

namespace quorlith {
namespace {

// Appends the lines of one system. std::to_chars gives printf's "%d" and "%.10f" digits (the
// nearest 10-decimal value, "-0.0000000000" kept) without consulting the locale.
class LineWriter {
public:
    explicit LineWriter(std::string& text) : text_(text) {}

    bool failed() const { return !fault_.empty(); }
    std::string takeFault() { return std::move(fault_); }

    void integer(int value) {
        char buffer[16];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        text_.append(buffer, end);
        text_ += '\n';
    }

    // A refused value appends no line, which shifts the rest; that is harmless only because a text
    // with a fault is discarded whole. The description is a callable, so its string is built only
    // on failure.
    template <class Describe>
    void real(double value, Describe describe) {
        if (!std::isfinite(value)) {
            fail(describe() + " is not a finite number");
            return;
        }
        // 309 digits before the point at most, the point, 10 decimals and a sign.
        char buffer[330];
        // The longest result is 1 + 309 + 1 + 10 = 321 characters, so the buffer suffices and the
        // error code is not looked at.
        const auto end =
            stdcompat::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 10)
                .ptr;
        text_.append(buffer, end);
        text_ += '\n';
    }

    // A line feed would split the name in two and push every later value off its line, and the
    // reader refuses bytes above 127. An empty name still takes its own line.
    template <class Describe>
    void name(std::string_view value, Describe describe) {
        for (const char c : value) {
            if (c == '\n') {
                fail(describe() + " holds a line feed");
                return;
            }
            if (static_cast<unsigned char>(c) > 127) {
                fail(describe() + " holds a byte above 127");
                return;
            }
        }
        text_.append(value);
        text_ += '\n';
    }

private:
    void fail(std::string fault) {
        // Later faults are dropped, so the one reported is the first in file order.
        if (fault_.empty()) {
            fault_ = std::move(fault);
        }
    }

    std::string& text_;
    std::string fault_;
};

// Works in two steps: of("red") for pixel type 2 gives a callable that yields "pixel type 2 red"
// when a fault needs it.
auto describer(const char* owner, int index) {
    return [owner, index](const char* what) {
        return [owner, index, what] {
            return std::string(owner) + " " + std::to_string(index) + " " + what;
        };
    };
}

void writePixelType(LineWriter& out, const LatticeModel& model, int p) {
    const auto of = describer("pixel type", p);
    out.name(model.getPixelName(p), of("name"));
    out.integer(model.getPixelImmobile(p));
    out.integer(model.getPixelMasqueradeAs(p));
    out.real(model.getPixelColorR(p), of("red"));
    out.real(model.getPixelColorG(p), of("green"));
    out.real(model.getPixelColorB(p), of("blue"));
    out.real(model.getPixelPersistence(p), of("history persistence"));
    out.real(model.getPixelAlpha(p), of("alpha"));
    out.real(model.getPixelField(p), of("field"));
}

void writeRule(LineWriter& out, const LatticeModel& model, int r) {
    const auto of = describer("rule", r);
    out.name(model.getRuleName(r), of("name"));
    out.integer(model.getRuleDisabled(r));
    out.integer(model.getRuleIgnoreEnergy(r));
    out.integer(model.getRuleType(r));
    out.integer(model.getRulePixelA(r));
    out.integer(model.getRulePixelB(r));
    out.real(model.getRuleParam(r), of("parameter"));
    out.integer(model.getRuleFacNum(r));
    out.integer(model.getRuleFacPixel(r));
}

}  // namespace

SystemText writeSystemText(const LatticeModel& model) {
    // Held until the return, so sizes, sites and rules come from one state of the model;
    // saveSystemFile writes to disk after it is released.
    const LatticeModel::UiLock hold(model);
    SystemText result;
    const int iMax = model.getIMax();
    const int jMax = model.getJMax();
    if (iMax < 1 || jMax < 1) {
        result.fault = "the model has no lattice";
        return result;
    }
    const int numTypes = model.getNumPixelTypes();
    const int numRules = model.getNumRules();
    // A site line is two bytes; a block line at most about twenty for ordinary values.
    result.text.reserve(2 * static_cast<std::size_t>(iMax) * jMax + 200 * (numTypes + numRules) +
                        16);

    LineWriter out(result.text);
    out.integer(iMax);
    out.integer(jMax);
    out.integer(numTypes);
    for (int i = 0; i < iMax; ++i) {
        for (int j = 0; j < jMax; ++j) {
            out.integer(model.getSiteValue(i, j));
        }
    }
    for (int p = 0; p < numTypes; ++p) {
        writePixelType(out, model, p);
    }
    out.integer(numRules);
    for (int r = 0; r < numRules; ++r) {
        writeRule(out, model, r);
    }
    if (out.failed()) {
        result.fault = out.takeFault();
        result.text.clear();
    } else if (result.text.size() > kMaxSystemFileBytes) {
        // The reader would refuse the file: its names are that long.
        result.fault = "the system's text takes " + std::to_string(result.text.size()) +
                       " bytes, more than the " + std::to_string(kMaxSystemFileBytes) +
                       " a system file may hold";
        result.text.clear();
    }
    return result;
}

SaveOutcome saveSystemFile(const LatticeModel& model, const std::filesystem::path& target) {
    SystemText assembled = writeSystemText(model);
    // The disk is touched only when the text has no fault; otherwise the text's own fault becomes
    // the reason.
    std::string fault = assembled.fault.empty() ? writeFileAtomically(target, assembled.text)
                                                : std::move(assembled.fault);
    if (!fault.empty()) {
        logLine("writeUsingSavePanel failed");
        return SaveOutcome{false, std::move(fault)};
    }
    return SaveOutcome{true, {}};
}

}  // namespace quorlith
