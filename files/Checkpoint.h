#pragma once
// A checkpoint of a run: the system file FILE, which opens as any other, and beside it FILE.state,
// a text file with what an exact continuation needs beyond the file: the sweeps done, the run's
// settings, the exact values of the reals the sweeps read (the file rounds them to 10 decimals)
// and the random source's whole state, tied to FILE by its SHA-256.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/f_ran0.h"

namespace quorlith {

class LatticeModel;

/// How the run was started, kept so that its continuation and its record can say so.
struct RunSettings {
    unsigned seed = Ran0::kSeed;
    std::vector<std::string> settings;  ///< NAME=VALUE texts, in the order given
    bool remake = false;                ///< the lattice was refilled at random before sweep 1
    long long every = 0;                ///< a CSV row every `every` sweeps; 0: none
};

/// FILE.state for the checkpoint FILE.
std::filesystem::path checkpointStatePath(const std::filesystem::path& checkpoint);

/// Writes the model's system to `checkpoint` and its state to checkpointStatePath(checkpoint),
/// each through a temporary file renamed over the target (links are not followed: `checkpoint`
/// names the file itself), the system first. Holds the model's lock while it copies; between
/// sweeps. Returns empty on success, else why not; a failure leaves both files as they were or
/// leaves a pair whose hashes disagree, which resuming refuses.
std::string writeCheckpoint(const std::filesystem::path& checkpoint, const LatticeModel& model,
                            long long sweepsDone, const RunSettings& settings);

/// A run continued from a checkpoint, or why not.
struct ResumedRun {
    std::string fault;  ///< empty when the model holds the checkpoint's state
    /// When the checkpoint's system file itself was refused, the reader's reason ("line K: ...",
    /// as ReadOutcome::reason), which `fault` gives after the file's path; else empty.
    std::string systemReason;
    long long sweepsDone = 0;
    RunSettings settings;
    std::string systemSha256;  ///< of the checkpoint's system file
};

/// Opens `checkpoint` into `model` as a system file, checks that its state file belongs to it
/// (the SHA-256 of the file's bytes), then gives the model the state's exact reals and random
/// source. A missing or malformed state, or one written for another system file, is refused
/// with the model left with the opened file at most. UI thread, holding no UiLock.
ResumedRun resumeCheckpoint(const std::filesystem::path& checkpoint, LatticeModel& model);

}  // namespace quorlith
