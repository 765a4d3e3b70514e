/*
 * Turns argv into BatchOptions in one pass from left to right, then checks what only the whole
 * command line can show: that the input, --sweeps and --out are there, that the paths do not
 * clash, and that picture settings have a picture to apply to. The first fault ends the work and
 * is returned as text, with the options read so far left in place, so a caller must look at
 * `fault` before using them. Numbers go through readCount and paths through outputClash, which
 * relies on the input and output being known to be set.
 */
#include "batch/BatchOptions.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/PathIdentity.h"
#include "picture/LatticeImage.h"

namespace quorlith::batch {
namespace {

// The whole text must be the number: "5x" stops at the x and fails, and so do "", " 5" and "+5",
// since from_chars skips no blanks and takes no plus sign. A number too large for long long fails
// too. One below `minimum` is still stored in `value`, so a caller must not use `value` after
// false.
bool readCount(std::string_view text, long long minimum, long long& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= minimum;
}

/// Why the files of a run would overwrite one another or the input, or empty: compared by what
/// the paths name, not by how they are spelled.
std::string outputClash(const BatchOptions& o) {
    struct Named {
        const char* flag;
        FileIdentity file;
        FileIdentity folder;
    };
    std::vector<Named> outputs{{"--out", identify(o.output), identifyFolder(o.output)}};
    if (!o.png.empty()) {
        outputs.push_back({"--png", identify(o.png), identifyFolder(o.png)});
    }
    const FileIdentity input = identify(o.input);
    // Each output is compared with the input and then only with the outputs after it, so a pair is
    // tested once. With --out first in the list, a clash of the two reads "--png and --out name
    // the same file".
    for (size_t k = 0; k < outputs.size(); ++k) {
        if (outputs[k].file == input) {
            return std::string(outputs[k].flag) + " names the input file";
        }
        for (size_t other = k + 1; other < outputs.size(); ++other) {
            if (outputs[k].file == outputs[other].file) {
                return std::string(outputs[other].flag) + " and " + outputs[k].flag +
                       " name the same file";
            }
        }
    }
    if (o.frames.empty()) {
        return {};
    }
    // The frames folder holds frames only, so that no frame can replace another output.
    const FileIdentity frames = identify(o.frames);
    // Both tests are needed: the first catches an output spelled as the frames folder itself, the
    // second an output placed in it, as with --out movie/end.quorlith --frames movie.
    for (const Named& output : outputs) {
        if (output.file == frames) {
            return std::string("--frames and ") + output.flag + " name the same file";
        }
        if (output.folder == frames) {
            return std::string(output.flag) + " is in the --frames folder, which holds frames only";
        }
    }
    return {};
}

}  // namespace

// The ranges here are plain text, while the parser tests --scale against MinImageScale and
// MaxImageScale. A change to those constants has to be carried into this text and into the fault
// message for --scale by hand.
std::string batchUsage() {
    return "usage: quorlith-batch IN.quorlith --sweeps N --out OUT.quorlith [--every K]\n"
           "                      [--seed S] [--set NAME=VALUE]... [--quiet]\n"
           "                      [--png FILE] [--frames DIR [--frame-every K]] [--scale K]\n"
           "Opens the system file IN, runs N sweeps at full speed and writes the resulting\n"
           "system to OUT. The same input and settings always give the same output.\n"
           "  --sweeps N   number of sweeps, 0 or more\n"
           "  --out PATH   system file to write, checked before the first sweep and written\n"
           "               at the end; an existing file is replaced in one step (through a\n"
           "               symbolic link, the file it names); a device or FIFO such as\n"
           "               /dev/null is written to directly\n"
           "  --every K    after every K-th sweep print one CSV line to standard output: the\n"
           "               sweep number and the fraction of sites of each pixel type, after a\n"
           "               header line of pixel-type names\n"
           "  --seed S     seed of the random source, 1 to 2147483646 (default 10, the\n"
           "               window's): independent replicas need different seeds\n"
           "  --set NAME=VALUE\n"
           "               before the first sweep, set the parameter of the rule named NAME\n"
           "               (of an interaction rule also its pair constants) or the field of\n"
           "               the pixel type named NAME, as the window's sliders do; repeatable\n"
           "  --quiet      no progress line (it is shown only when standard error is a\n"
           "               terminal)\n"
           "  --png FILE   write the final lattice as the window draws it, as a PNG picture\n"
           "  --frames DIR write numbered PNG frames DIR/frame-000000.png, ... for a movie:\n"
           "               frame 0 before the first sweep, then one after every K-th sweep;\n"
           "               the folder is this run's alone until it ends\n"
           "  --frame-every K\n"
           "               sweeps between two frames (default 1)\n"
           "  --scale K    picture pixels per site, 1 to 8 (default 1)\n"
           "  --help       print this text\n"
           "OUT, FILE and the frames must be files apart from each other and from IN.\n"
           "Exit status: 0 done, 1 a file (or the CSV) cannot be read or written, 2 bad\n"
           "arguments or settings, or a frames folder taken by another run (nothing is\n"
           "written then).\n";
}

ParsedArguments parseBatchArguments(int argc, const char* const argv[]) {
    ParsedArguments parsed;
    BatchOptions& o = parsed.options;
    const auto fail = [&parsed](std::string fault) {
        parsed.fault = std::move(fault);
        return parsed;
    };
    // Every flag but --set at most once; all but --quiet and --help take a value.
    constexpr std::string_view kValueFlags[] = {"--sweeps", "--out",         "--every",
                                                "--seed",   "--set",         "--png",
                                                "--frames", "--frame-every", "--scale"};
    // The views point into argv, so they stay valid for the whole call. The set is used again
    // after the loop, to tell a flag that was given from a default value.
    std::set<std::string_view> seen;
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        // Returns before the checks for required arguments, so --help works alone. A fault further
        // left is reported instead, and a --help that stands where a value is due is taken as that
        // value: "--out --help" names a file.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return parsed;
        }
        const bool takesValue =
            std::find(std::begin(kValueFlags), std::end(kValueFlags), arg) != std::end(kValueFlags);
        // Lets every branch below read argv[++k] without a bounds check of its own.
        if (takesValue && k + 1 >= argc) {
            return fail(std::string(arg) + " needs a value");
        }
        // The order of the tests matters: insert runs only for a known flag that may appear once,
        // so repeated --set, input paths and unknown options never enter `seen`.
        if ((takesValue || arg == "--quiet") && arg != "--set" && !seen.insert(arg).second) {
            return fail(std::string(arg) + " given more than once");
        }
        if (arg == "--sweeps") {
            // The ++k moves on to the value, so argv[k] in the message is the rejected text and
            // the loop goes on after it. The other value flags work the same way.
            if (!readCount(argv[++k], 0, o.sweeps)) {
                return fail("--sweeps needs a whole number 0 or more, not '" +
                            std::string(argv[k]) + "'");
            }
        } else if (arg == "--every") {
            if (!readCount(argv[++k], 1, o.every)) {
                return fail("--every needs a whole number 1 or more, not '" + std::string(argv[k]) +
                            "'");
            }
        } else if (arg == "--frame-every") {
            if (!readCount(argv[++k], 1, o.frameEvery)) {
                return fail("--frame-every needs a whole number 1 or more, not '" +
                            std::string(argv[k]) + "'");
            }
        } else if (arg == "--scale") {
            long long scale = 0;
            // The range is tested while the number is still a long long. Narrowed to int first,
            // 4294967297 would typically become 1 and pass.
            if (!readCount(argv[++k], MinImageScale, scale) || scale > MaxImageScale) {
                return fail("--scale needs a whole number 1 to 8, not '" + std::string(argv[k]) +
                            "'");
            }
            o.scale = static_cast<int>(scale);
        } else if (arg == "--seed") {
            o.seed = parseSeed(argv[++k]);
            if (!o.seed) {
                return fail("--seed needs a whole number 1 to 2147483646, not '" +
                            std::string(argv[k]) + "'");
            }
        } else if (arg == "--set") {
            const ParsedOverride setting = parseOverride(argv[++k]);
            if (!setting.fault.empty()) {
                return fail(setting.fault);
            }
            o.overrides.push_back(setting.value);
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--out" || arg == "--png" || arg == "--frames") {
            const std::string_view path = argv[++k];
            // An empty path in the options means that the output was not asked for, so --png ''
            // would otherwise be dropped without a word.
            if (path.empty()) {
                return fail(std::string(arg) + " needs a path, not ''");
            }
            (arg == "--out" ? o.output : arg == "--png" ? o.png : o.frames) = path;
        } else if (arg.size() > 1 && arg.front() == '-') {
            // A lone "-" is too short to count as an option and becomes the input path. A file
            // whose name starts with a dash has to be given as ./-name.
            return fail("unknown option '" + std::string(arg) + "'");
        } else if (!o.input.empty()) {
            return fail("more than one input file: '" + o.input.string() + "' and '" +
                        std::string(arg) + "'");
        } else {
            // An empty argument also lands here and leaves the input empty, so it ends as "no
            // input file" unless a path follows.
            o.input = arg;
        }
    }
    if (o.input.empty()) {
        return fail("no input file");
    }
    // Only the initial -1 can be negative here, since readCount refuses values below 0.
    if (o.sweeps < 0) {
        return fail("--sweeps N is missing");
    }
    if (o.output.empty()) {
        return fail("--out PATH is missing");
    }
    if (std::string clash = outputClash(o); !clash.empty()) {
        return fail(std::move(clash));
    }
    // Asks `seen` and not o.scale, because --scale 1 equals the default and would look as if it
    // had not been given.
    if (seen.contains("--scale") && o.frames.empty() && o.png.empty()) {
        return fail("--scale needs --png FILE or --frames DIR");
    }
    if (seen.contains("--frame-every") && o.frames.empty()) {
        return fail("--frame-every needs --frames DIR");
    }
    return parsed;
}

}  // namespace quorlith::batch
