/*
 * Saves a run as a system file plus a text state beside it, and continues a run from the two.
 * Saving takes the system text, the exact reals and the random source's state under one hold of
 * the model's lock, then writes both files before either replaces its target. The state carries
 * the SHA-256 of the system text, which ties the pair together. Resuming opens the system file
 * into the model, then lays the state's exact values over it. The state is read strictly in the
 * order written, so stateText and resumeCheckpoint must change together.
 */
#include "files/Checkpoint.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>

#include "engine/StdCompat.h"
#include "files/AtomicFileWrite.h"
#include "files/Sha256.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "files/WholeFileRead.h"
#include "model/LatticeModel.h"

namespace quorlith {
namespace {

// Read back as a key, so it must match whole: "quorlith-checkpoint 10" is refused because the
// character after the 1 is not a space.
constexpr std::string_view kFormatLine = "quorlith-checkpoint 1";
constexpr uintmax_t kMostStateBytes = 1 << 20;

/// The reals that the sweeps read, exactly as the model holds them.
struct ExactReals {
    std::vector<double> ruleParameters;
    std::vector<double> fields;  ///< of the types in use
    double live[MaxPixelTypes][MaxPixelTypes] = {};
    double backup[MaxPixelTypes][MaxPixelTypes] = {};
};

// Goes through the model's getters one by one; writeCheckpoint calls it with the lock held, so
// that all values belong to one moment.
ExactReals exactReals(const LatticeModel& model) {
    ExactReals reals;
    for (int r = 0; r < model.getNumRules(); ++r) {
        reals.ruleParameters.push_back(model.getRuleParam(r));
    }
    for (int t = 0; t < model.getNumPixelTypes(); ++t) {
        reals.fields.push_back(model.getPixelField(t));
    }
    for (int a = 0; a < MaxPixelTypes; ++a) {
        for (int b = 0; b < MaxPixelTypes; ++b) {
            reals.live[a][b] = model.getPixelIntConstant(a, b);
            reals.backup[a][b] = model.getPixelIntConstantBCK(a, b);
        }
    }
    return reals;
}

// Reals in hexadecimal, which round-trip every bit; whole numbers in decimal.
void appendReal(std::string& line, double value) {
    // Ample for the longest finite double in hexadecimal: sign, "1.", 13 digits and an exponent
    // such as "p-1022" make 22 characters. So the conversion's error code is not looked at.
    char buffer[40];
    const auto end =
        stdcompat::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::hex).ptr;
    line += ' ';
    line.append(buffer, end);
}

template <class Number>
void appendNumber(std::string& line, Number value) {
    line += ' ';
    line += std::to_string(value);
}

// Each item starts with its own line feed, and one more ends the text. A fresh random source is
// written in full too, so the layout does not depend on random.setUp.
std::string stateText(const std::string& systemSha256, long long sweepsDone,
                      const RunSettings& settings, const ExactReals& reals,
                      const Ran0::State& random) {
    std::string text(kFormatLine);
    text += "\nsystem-sha256 " + systemSha256;
    text += "\nsweeps " + std::to_string(sweepsDone);
    text += "\nseed " + std::to_string(settings.seed);
    text += "\nremake " + std::to_string(settings.remake ? 1 : 0);
    text += "\nevery " + std::to_string(settings.every);
    // One line for each setting, possibly none; the reader finds where they end by looking ahead
    // for "set ".
    for (const std::string& setting : settings.settings) {
        text += "\nset " + setting;
    }
    text += "\nrule-parameters";
    for (const double p : reals.ruleParameters) {
        appendReal(text, p);
    }
    text += "\nfields";
    for (const double f : reals.fields) {
        appendReal(text, f);
    }
    // Row by row, so that entry (a, b) is number a * MaxPixelTypes + b on its line, the index that
    // resumeCheckpoint uses.
    for (const auto& [key, matrix] : {std::pair{"\ninteraction", &reals.live},
                                      std::pair{"\ninteraction-backup", &reals.backup}}) {
        text += key;
        for (const auto& row : *matrix) {
            for (const double v : row) {
                appendReal(text, v);
            }
        }
    }
    text += "\nrandom-seed " + std::to_string(random.seed);
    text += "\nrandom-set-up " + std::to_string(random.setUp ? 1 : 0);
    text += "\nrandom-selected " + std::to_string(random.selected);
    text += "\nrandom-table";
    for (const uint32_t v : random.table) {
        appendNumber(text, v);
    }
    text += "\nrandom-recent";
    for (const uint32_t v : random.recent) {
        appendNumber(text, v);
    }
    text += '\n';
    return text;
}

/// The state file read back: each line a key and its words, in the order written.
class StateReader {
public:
    explicit StateReader(const std::string& text) : in_(text) {}

    const std::string& fault() const { return fault_; }

    /// The rest of the next line after "key ", or nothing (and a fault) when the next line is
    /// not that key.
    std::optional<std::string> line(std::string_view key) {
        std::string text;
        // After a first fault nothing more is read, so callers can ask for line after line and
        // test fault() once at the end.
        if (!fault_.empty() || !std::getline(in_, text)) {
            fail("line " + std::to_string(lineNumber_ + 1) + ": '" + std::string(key) +
                 "' is missing");
            return std::nullopt;
        }
        ++lineNumber_;
        // A key alone is a valid line with no words, such as "fields" for an empty list; the empty
        // string tells it from a missing line.
        if (text == key) {
            return std::string();
        }
        // The space test keeps a key from matching a longer one: "interaction" does not accept a
        // line "interaction-backup ...". The size test comes first, so that the index is in range.
        if (text.size() <= key.size() || text.compare(0, key.size(), key) != 0 ||
            text[key.size()] != ' ') {
            fail("line " + std::to_string(lineNumber_) + ": expected '" + std::string(key) + "'");
            return std::nullopt;
        }
        return text.substr(key.size() + 1);
    }

    /// Whether the next line starts with `key` followed by a space, without reading it.
    bool nextIs(std::string_view key) {
        const std::streampos at = in_.tellg();
        std::string text;
        const bool is = static_cast<bool>(std::getline(in_, text)) && text.size() > key.size() &&
                        text.compare(0, key.size(), key) == 0 && text[key.size()] == ' ';
        // Reading up to the end of the text sets the stream's end or failure flags, which would
        // make later reads fail; they are cleared before going back.
        in_.clear();
        in_.seekg(at);
        return is;
    }

    /// Exactly `count` numbers on the line of `key` (any count when `count` is negative).
    template <class Number>
    std::vector<Number> numbers(std::string_view key, long count) {
        // Empty after a fault, but also for a line with no numbers when `count` allows that; only
        // fault() tells the two apart.
        std::vector<Number> values;
        const std::optional<std::string> words = line(key);
        if (!words) {
            return values;
        }
        const char* at = words->data();
        const char* const end = at + words->size();
        while (at < end) {
            while (at < end && *at == ' ') {
                ++at;
            }
            if (at == end) {
                break;
            }
            Number value{};
            std::from_chars_result read;
            // The base must be the one appendReal writes: "10" read as hexadecimal is 16.
            if constexpr (std::is_floating_point_v<Number>) {
                read = stdcompat::from_chars(at, end, value, std::chars_format::hex);
            } else {
                read = std::from_chars(at, end, value);
            }
            // A number must end at a space or the line's end, so "12x" is refused, as is a value
            // too large for Number or a minus sign before an unsigned one.
            if (read.ec != std::errc() || (read.ptr != end && *read.ptr != ' ')) {
                fail("line " + std::to_string(lineNumber_) + ": '" + std::string(key) +
                     "' holds something that is not a number");
                return {};
            }
            values.push_back(value);
            at = read.ptr;
        }
        if (count >= 0 && static_cast<long>(values.size()) != count) {
            fail("line " + std::to_string(lineNumber_) + ": '" + std::string(key) + "' needs " +
                 std::to_string(count) + " numbers, not " + std::to_string(values.size()));
            return {};
        }
        return values;
    }

    // The single number on the line of `key`. Zero stands in after a fault, so the result means
    // something only while fault() is empty.
    template <class Number>
    Number number(std::string_view key) {
        const std::vector<Number> one = numbers<Number>(key, 1);
        return one.empty() ? Number{} : one.front();
    }

    // Keeps the first fault only, since later ones merely follow from it.
    void fail(std::string fault) {
        if (fault_.empty()) {
            fault_ = std::move(fault);
        }
    }

private:
    std::istringstream in_;
    int lineNumber_ = 0;
    std::string fault_;
};

}  // namespace

// Appends to the whole name instead of replacing the extension: "a.sys" gives "a.sys.state".
std::filesystem::path checkpointStatePath(const std::filesystem::path& checkpoint) {
    std::filesystem::path state = checkpoint;
    state += ".state";
    return state;
}

// Returns empty on success, else the reason. The lock is held only while the texts are made, not
// during the slow writes and flushes; the digest is of the very bytes written.
std::string writeCheckpoint(const std::filesystem::path& checkpoint, const LatticeModel& model,
                            long long sweepsDone, const RunSettings& settings) {
    std::string systemText;
    std::string state;
    {
        const LatticeModel::UiLock hold(model);
        SystemText system = writeSystemText(model);
        if (!system.fault.empty()) {
            return system.fault;
        }
        systemText = std::move(system.text);
        state = stateText(sha256Hex(systemText), sweepsDone, settings, exactReals(model),
                          model.randomSourceState());
    }
    // A line feed would split the setting, and its second half would be read as a line with an
    // unknown key.
    for (const std::string& setting : settings.settings) {
        if (setting.find('\n') != std::string::npos) {
            return "a setting holds a line feed";
        }
    }
    const std::filesystem::path statePath = checkpointStatePath(checkpoint);
    // Both temporary files are created before anything is written, so a folder that cannot take
    // them is found first. On an early return their destructors remove what is left.
    AtomicFileReplacement systemFile(checkpoint);
    AtomicFileReplacement stateFile(statePath);
    for (const AtomicFileReplacement* file : {&systemFile, &stateFile}) {
        if (!file->fault().empty()) {
            return file->fault();
        }
    }
    if (std::string fault = systemFile.writeTemporary(systemText); !fault.empty()) {
        return fault;
    }
    if (std::string fault = stateFile.writeTemporary(state); !fault.empty()) {
        return fault;
    }
    // The two renames are separate steps. If the run stops between them, the new system lies
    // beside the old state, whose digest does not match it, and resumeCheckpoint refuses the pair.
    if (std::string fault = systemFile.replaceTarget(); !fault.empty()) {
        return fault;
    }
    return stateFile.replaceTarget();
}

ResumedRun resumeCheckpoint(const std::filesystem::path& checkpoint, LatticeModel& model) {
    ResumedRun resumed;
    const std::filesystem::path statePath = checkpointStatePath(checkpoint);
    // Read before the system file is opened, so that a missing state leaves the model alone.
    const std::optional<std::string> stateText = readWholeFile(statePath, kMostStateBytes).text;
    if (!stateText) {
        resumed.fault = statePath.string() + ": missing, unreadable or larger than any state";
        return resumed;
    }
    const ReadOutcome opened = openSystemFile(checkpoint, model, FileDigest::Sha256);
    if (!opened.opened) {
        resumed.systemReason = opened.reason;
        resumed.fault = checkpoint.string() + ": " + opened.reason;
        return resumed;
    }
    // Returns a copy of `resumed` with what has been filled in so far; a caller must look at
    // `fault` first.
    const auto refuse = [&resumed, &statePath](const std::string& fault) {
        resumed.fault = statePath.string() + ": " + fault;
        return resumed;
    };
    StateReader in(*stateText);
    if (!in.line(kFormatLine)) {
        return refuse("not a checkpoint's state (its first line is not '" +
                      std::string(kFormatLine) + "')");
    }
    const std::optional<std::string> sha = in.line("system-sha256");
    // A missing digest line passes here, but its fault stays in the reader and is reported once
    // all lines have been asked for.
    if (sha && *sha != opened.sha256) {
        return refuse("it belongs to another system file than " + checkpoint.string() +
                      " (the SHA-256 differs)");
    }
    resumed.systemSha256 = opened.sha256;
    resumed.sweepsDone = in.number<long long>("sweeps");
    resumed.settings.seed = in.number<unsigned>("seed");
    resumed.settings.remake = in.number<int>("remake") != 0;
    resumed.settings.every = in.number<long long>("every");
    // The fault test is needed because nextIs looks at the text even after a fault, when line()
    // gives nothing to dereference.
    while (in.fault().empty() && in.nextIs("set")) {
        resumed.settings.settings.push_back(*in.line("set"));
    }
    // Held to the end, so that the counts the lines are checked against still hold when the values
    // are set.
    const LatticeModel::UiLock hold(model);
    const auto params = in.numbers<double>("rule-parameters", model.getNumRules());
    const auto fields = in.numbers<double>("fields", model.getNumPixelTypes());
    const auto live = in.numbers<double>("interaction", MaxPixelTypes * MaxPixelTypes);
    const auto backup = in.numbers<double>("interaction-backup", MaxPixelTypes * MaxPixelTypes);
    Ran0::State random;
    random.seed = in.number<unsigned>("random-seed");
    random.setUp = in.number<int>("random-set-up") != 0;
    random.selected = in.number<int>("random-selected");
    const auto table = in.numbers<uint32_t>("random-table", Ran0::kTableSize);
    const auto recent = in.numbers<uint32_t>("random-recent", GlibcRand::kHistory);
    // Past this point each list has exactly the length asked for, which the copies and indexing
    // below rely on.
    if (!in.fault().empty()) {
        return refuse(in.fault());
    }
    if (resumed.sweepsDone < 0 || resumed.settings.every < 0) {
        return refuse("a negative count of sweeps");
    }
    // The parser accepts "inf" and "nan" as numbers, so they are turned away here.
    for (const std::vector<double>* reals : {&params, &fields, &live, &backup}) {
        if (!std::all_of(reals->begin(), reals->end(), [](double v) { return std::isfinite(v); })) {
            return refuse("a real that is not a finite number");
        }
    }
    std::copy(table.begin(), table.end(), random.table);
    std::copy(recent.begin(), recent.end(), random.recent);
    // The last step that can refuse comes before the setters, so a refused state changes none of
    // the model's reals.
    if (!model.restoreRandomSource(random)) {
        return refuse("the random source's state is not one it can be in");
    }
    for (int r = 0; r < model.getNumRules(); ++r) {
        model.setRuleParam(r, params[r]);
    }
    for (int t = 0; t < model.getNumPixelTypes(); ++t) {
        model.setPixelField(t, fields[t]);
    }
    for (int a = 0; a < MaxPixelTypes; ++a) {
        for (int b = 0; b < MaxPixelTypes; ++b) {
            model.setPixelIntConstant(a, b, live[a * MaxPixelTypes + b]);
            model.setPixelIntConstantBCK(a, b, backup[a * MaxPixelTypes + b]);
        }
    }
    return resumed;
}

}  // namespace quorlith
