#pragma once
// The command line of quorlith-batch.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "batch/SystemOverrides.h"

namespace quorlith::batch {

/// What one batch run is asked to do.
struct BatchOptions {
    bool help = false;
    bool version = false;
    std::filesystem::path input;   ///< the system file; empty when resuming
    std::filesystem::path resume;  ///< the checkpoint to continue; empty: a new run
    std::filesystem::path output;
    long long sweeps = -1;  ///< sweeps to run; -1 until given
    long long every = 0;  ///< a CSV row every `every` sweeps; 0: none (on resume: the checkpoint's)
    std::optional<unsigned> seed;           ///< the random source's seed; none: the window's
    std::vector<Override> overrides;        ///< --set, in the order given
    std::vector<std::string> settingTexts;  ///< the same, as given on the command line
    bool remake = false;                    ///< refill the lattice at random before sweep 1
    std::filesystem::path record;           ///< the run's JSON record; empty: none
    std::filesystem::path checkpoint;       ///< where checkpoints go; empty: none
    long long checkpointEvery = 0;          ///< a checkpoint after every K-th sweep; 0: at the end
    bool quiet = false;                     ///< no progress line even on a terminal
    std::filesystem::path png;              ///< the final lattice's picture; empty: none
    std::filesystem::path frames;           ///< folder of numbered frames; empty: none
    long long frameEvery = 1;               ///< a frame after every `frameEvery`-th sweep
    int scale = 1;                          ///< picture pixels per site
};

/// The options of argv[1..argc-1], or in `fault` the one reason they are not usable.
struct ParsedArguments {
    BatchOptions options;
    std::string fault;  ///< empty when the options are complete and valid
};

/// Accepts IN (or --resume FILE), --sweeps N, --out PATH, --every K, --seed S, --set NAME=VALUE
/// (repeatable), --remake, --record FILE, --checkpoint FILE, --checkpoint-every K, --quiet,
/// --png FILE, --frames DIR, --frame-every K, --scale K, -h/--help and --version in any order,
/// each but --set at most once, values as the next word or after '=' (getopt_long).
ParsedArguments parseBatchArguments(int argc, const char* const argv[]);

/// The text that --help prints.
std::string batchUsage();

}  // namespace quorlith::batch
