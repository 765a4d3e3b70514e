/*
 * Turns the facts gathered about one run into a JSON text, returned as a string for the caller to
 * store. The record is only read; the version and host name are added here. Small helpers supply
 * the values that need working out, and whatever is unknown becomes null.
 */
#include "batch/RunRecord.h"

#include <unistd.h>

#include <climits>
#include <ctime>
#include <nlohmann/json.hpp>

#include "model/Version.h"

namespace quorlith::batch {
namespace {

/// "2027-01-04T21:30:05.123Z".
std::string utcText(RunRecord::Clock::time_point when) {
    // One count of milliseconds feeds both parts, so they cannot disagree: 5123 gives second 5 and
    // ".123Z".
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[40];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(millis % 1000));
    return std::string(text, length) + fraction;
}

/// How a run ended, by its exit status: 0 done, above 128 ended by a signal, else failed.
const char* statusName(int exitStatus) {
    // 130 (128 plus SIGINT's 2) is "interrupted"; 128 itself still counts as "failed".
    return exitStatus == 0 ? "done" : exitStatus > 128 ? "interrupted" : "failed";
}

/// The host's name, or "unknown".
std::string hostName() {
    // The zeroed last byte is never offered to gethostname, so a name cut short still ends.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "unknown";
    }
    return name;
}

}  // namespace

std::string recordJson(const RunRecord& record) {
    using nlohmann::json;
    const auto pathOrNull = [](const std::string& path) {
        return path.empty() ? json() : json(path);
    };
    // This type keeps its keys sorted, so the order of the assignments does not show in the
    // output.
    json j;
    j["program"] = "quorlith-batch";
    j["version"] = std::string(kVersion);
    j["host"] = hostName();
    j["command_line"] = record.commandLine;
    j["input"] = {{"path", record.input},
                  {"sha256", record.inputSha256.empty() ? json() : json(record.inputSha256)}};
    // Tests presence, not value: a resume at sweep 0 is written as 0, not null.
    j["resumed_at_sweep"] = record.resumedAtSweep ? json(*record.resumedAtSweep) : json();
    j["seed"] = record.settings.seed;
    j["set"] = record.settings.settings;
    j["remake"] = record.settings.remake;
    j["sweeps"] = record.sweeps;
    j["every"] = record.settings.every;
    j["sweeps_done"] = record.sweepsDone;
    j["out"] = pathOrNull(record.output);
    j["checkpoint"] = pathOrNull(record.checkpoint);
    j["checkpoint_every"] = record.checkpointEvery;
    j["start"] = utcText(record.start);
    j["end"] = utcText(record.end);
    j["wall_seconds"] = record.wallSeconds;
    // Counts this process's sweeps only: resumed at 1000 and ended at 5000 after 8 s, the rate is
    // 4000 / 8 = 500.
    j["sweeps_per_second"] = record.wallSeconds > 0.0
                                 ? json(static_cast<double>(record.sweepsRun) / record.wallSeconds)
                                 : json();
    j["status"] = statusName(record.exitStatus);
    j["exit_status"] = record.exitStatus;
    j["message"] = record.message;
    // Names and paths are bytes, not always UTF-8: replace what is not, never throw.
    return j.dump(2, ' ', false, json::error_handler_t::replace) + '\n';
}

}  // namespace quorlith::batch
