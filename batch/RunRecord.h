#pragma once
// The record of one batch run, written as JSON at its end (also when it fails or is
// interrupted): what was run, on what, with which settings, how long it took and how it ended.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "files/Checkpoint.h"

namespace quorlith::batch {

struct RunRecord {
    using Clock = std::chrono::system_clock;

    std::vector<std::string> commandLine;  ///< argv, the program first
    std::string input;                     ///< the system file opened (the checkpoint's on resume)
    std::string inputSha256;               ///< of the bytes opened; empty if none was opened
    std::optional<long long> resumedAtSweep;  ///< the checkpoint's sweeps, when resumed
    RunSettings settings;                     ///< seed, --set texts, remake and every
    long long sweeps = 0;                     ///< asked for, in total
    long long sweepsDone = 0;                 ///< reached, in total
    long long sweepsRun = 0;                  ///< made by this process
    std::string output, checkpoint;           ///< as given; empty: none
    long long checkpointEvery = 0;
    Clock::time_point start = Clock::now();
    Clock::time_point end = Clock::now();
    double wallSeconds = 0.0;
    int exitStatus = 0;
    std::string message;  ///< the failure's message, empty on success
};

/// The record as a JSON object with a line feed after it: "program", "version", "host",
/// "command_line", "input" {"path", "sha256"}, "resumed_at_sweep" (or null), "seed", "set",
/// "remake", "sweeps", "every", "sweeps_done", "out", "checkpoint", "checkpoint_every",
/// "start", "end" (UTC, ISO 8601), "wall_seconds", "sweeps_per_second", "status" ("done",
/// "failed" or "interrupted"), "exit_status" and "message".
std::string recordJson(const RunRecord& record);

}  // namespace quorlith::batch
