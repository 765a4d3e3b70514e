#include "BatchOptions.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace quorlith::batch {
namespace {

bool readCount(std::string_view text, long long minimum, long long& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= minimum;
}

}  // namespace

std::string batchUsage() {
    return "usage: quorlith-batch IN.quorlith --sweeps N --out OUT.quorlith [--every K]\n"
           "Opens the system file IN, runs N sweeps at full speed and writes the resulting\n"
           "system to OUT. The same input always gives the same output.\n"
           "  --sweeps N   number of sweeps, 0 or more\n"
           "  --out PATH   system file to write, checked before the first sweep; an existing\n"
           "               file is replaced in one step (through a symbolic link, the file it\n"
           "               names); a device or FIFO such as /dev/null is written to directly\n"
           "  --every K    after every K-th sweep print one CSV line to standard output: the\n"
           "               sweep number and the fraction of sites of each pixel type, after a\n"
           "               header line of pixel-type names\n"
           "  --help       print this text\n";
}

ParsedArguments parseBatchArguments(int argc, const char* const argv[]) {
    ParsedArguments parsed;
    BatchOptions& o = parsed.options;
    const auto fail = [&parsed](std::string fault) {
        parsed.fault = std::move(fault);
        return parsed;
    };
    bool seenSweeps = false, seenOut = false, seenEvery = false;
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return parsed;
        }
        bool* const seen = arg == "--sweeps"  ? &seenSweeps
                           : arg == "--out"   ? &seenOut
                           : arg == "--every" ? &seenEvery
                                              : nullptr;
        if (seen != nullptr && k + 1 >= argc) {
            return fail(std::string(arg) + " needs a value");
        }
        if (seen != nullptr && std::exchange(*seen, true)) {
            return fail(std::string(arg) + " given more than once");
        }
        if (arg == "--sweeps") {
            if (!readCount(argv[++k], 0, o.sweeps)) {
                return fail("--sweeps needs a whole number 0 or more, not '" +
                            std::string(argv[k]) + "'");
            }
        } else if (arg == "--every") {
            if (!readCount(argv[++k], 1, o.every)) {
                return fail("--every needs a whole number 1 or more, not '" + std::string(argv[k]) +
                            "'");
            }
        } else if (arg == "--out") {
            o.output = argv[++k];
        } else if (arg.size() > 1 && arg.front() == '-') {
            return fail("unknown option '" + std::string(arg) + "'");
        } else if (!o.input.empty()) {
            return fail("more than one input file: '" + o.input.string() + "' and '" +
                        std::string(arg) + "'");
        } else {
            o.input = arg;
        }
    }
    if (o.input.empty()) {
        return fail("no input file");
    }
    if (o.sweeps < 0) {
        return fail("--sweeps N is missing");
    }
    if (o.output.empty()) {
        return fail("--out PATH is missing");
    }
    return parsed;
}

}  // namespace quorlith::batch
