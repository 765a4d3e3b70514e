#pragma once
// The command line of quorlith-batch.

#include <filesystem>
#include <string>

namespace quorlith::batch {

/// What one batch run is asked to do.
struct BatchOptions {
    bool help = false;
    std::filesystem::path input;
    std::filesystem::path output;
    long long sweeps = -1;  ///< sweeps to run; -1 until given
    long long every = 0;    ///< print a CSV line after every `every`-th sweep; 0: no CSV
};

/// The options of argv[1..argc-1], or in `fault` the one reason they are not usable.
struct ParsedArguments {
    BatchOptions options;
    std::string fault;  ///< empty when the options are complete and valid
};

/// Accepts IN, --sweeps N, --out PATH, --every K and --help in any order, each at most once.
ParsedArguments parseBatchArguments(int argc, const char* const argv[]);

/// The text that --help prints.
std::string batchUsage();

}  // namespace quorlith::batch
