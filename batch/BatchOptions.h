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
    std::filesystem::path input;
    std::filesystem::path output;
    long long sweeps = -1;            ///< sweeps to run; -1 until given
    long long every = 0;              ///< print a CSV line after every `every`-th sweep; 0: no CSV
    std::optional<unsigned> seed;     ///< the random source's seed; none: the window's
    std::vector<Override> overrides;  ///< --set, in the order given
    bool quiet = false;               ///< no progress line even on a terminal
    std::filesystem::path png;        ///< the final lattice's picture; empty: none
    std::filesystem::path frames;     ///< folder of numbered frames; empty: none
    long long frameEvery = 1;         ///< a frame after every `frameEvery`-th sweep
    int scale = 1;                    ///< picture pixels per site
};

/// The options of argv[1..argc-1], or in `fault` the one reason they are not usable.
struct ParsedArguments {
    BatchOptions options;
    std::string fault;  ///< empty when the options are complete and valid
};

/// Accepts IN, --sweeps N, --out PATH, --every K, --seed S, --set NAME=VALUE (repeatable),
/// --quiet, --png FILE, --frames DIR, --frame-every K, --scale K and --help in any order, each
/// but --set at most once.
ParsedArguments parseBatchArguments(int argc, const char* const argv[]);

/// The text that --help prints.
std::string batchUsage();

}  // namespace quorlith::batch
