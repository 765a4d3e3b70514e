/*
 * Turns the words of a command line into one set of run options, or into one sentence saying why
 * they cannot be used. parseBatchArguments scans the words with getopt_long, stores the values as
 * they come and stops at the first fault. Rules that concern several options together are tested
 * after the scan, when the order of the words no longer matters; among them is outputClash, which
 * compares files by identity rather than by path text. A request for help or the version ends the
 * scan early, with an empty fault and options that may be incomplete. The scan uses getopt's
 * global variables, so two threads must not parse at once.
 */
#include "batch/BatchOptions.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/PathIdentity.h"
#include "files/Checkpoint.h"
#include "picture/LatticeImage.h"

namespace quorlith::batch {
namespace {

// from_chars stops at the first character that is not part of the number, so the end is compared
// as well: "12x" reads 12 but is refused. Empty text, a leading space or '+' and a number too
// large for long long are refused too. `value` may already hold the number when false is returned,
// as with "-5" and minimum 0, so a caller must not go on with it.
bool readCount(std::string_view text, long long minimum, long long& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= minimum;
}

/// The state file of the checkpoint that `checkpoint` names: beside the file itself, links
/// followed, where it is written and read.
std::filesystem::path statePathOf(const std::filesystem::path& checkpoint) {
    std::string fault;  // a link that cannot be followed is refused when the run starts
    // On failure the path as given stands in for the resolved one, so that the comparison still
    // has a path to work with.
    const std::filesystem::path named = followLinks(checkpoint, fault);
    return checkpointStatePath(named.empty() ? checkpoint : named);
}

/// Why the files of a run would overwrite one another or the input, or empty: compared by what
/// the paths name, not by how they are spelled. A checkpoint is two files, each compared.
std::string outputClash(const BatchOptions& o) {
    struct Named {
        const char* flag;
        FileIdentity file;
        FileIdentity folder;
    };
    // --out comes first without a test for empty, because the caller has already refused a missing
    // output. The other paths are optional and join the list when they are set.
    std::vector<Named> outputs{{"--out", identify(o.output), identifyFolder(o.output)}};
    for (const auto& [flag, path] : {std::pair{"--png", &o.png}, std::pair{"--record", &o.record},
                                     std::pair{"--checkpoint", &o.checkpoint}}) {
        if (!path->empty()) {
            outputs.push_back({flag, identify(*path), identifyFolder(*path)});
        }
    }
    if (!o.checkpoint.empty()) {
        const std::filesystem::path state = statePathOf(o.checkpoint);
        outputs.push_back({"--checkpoint's state", identify(state), identifyFolder(state)});
    }
    // A continued run may write its checkpoint over the one it continues, each file over its own.
    struct Input {
        const char* what;
        FileIdentity file;
        std::string_view mayReplace;  ///< the output that may name it
    };
    const bool resuming = !o.resume.empty();
    // For a new run mayReplace is empty, which equals no flag, so no output may name the input.
    // For a continued run it names the one output allowed to: with --resume a --checkpoint a the
    // pair is accepted, while --resume a --out a is refused.
    std::vector<Input> inputs{{"the input file", identify(resuming ? o.resume : o.input),
                               resuming ? "--checkpoint" : ""}};
    if (resuming) {
        inputs.push_back(
            {"the input's state file", identify(statePathOf(o.resume)), "--checkpoint's state"});
    }
    for (size_t k = 0; k < outputs.size(); ++k) {
        for (const Input& input : inputs) {
            // mayReplace is a string_view, so the flags are compared as text and not as pointers.
            // The exception is tied to one output: --checkpoint may replace the resumed system
            // file, but not its state file.
            if (outputs[k].file == input.file && outputs[k].flag != input.mayReplace) {
                return std::string(outputs[k].flag) + " names " + input.what;
            }
        }
        // Starting at k + 1 compares each pair of outputs once and keeps an output from being
        // compared with itself.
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
    for (const Named& output : outputs) {
        if (output.file == frames) {
            return std::string("--frames and ") + output.flag + " name the same file";
        }
        // This refuses, for example, --png shots/last.png together with --frames shots, even
        // though last.png is not a frame's name.
        if (output.folder == frames) {
            return std::string(output.flag) + " is in the --frames folder, which holds frames only";
        }
    }
    return {};
}

}  // namespace

// Ranges and defaults are plain text here. A change to MinImageScale, MaxImageScale, the seed's
// range or a default in BatchOptions has to be repeated by hand in this text, and the ranges also
// in the fault messages of parseBatchArguments.
std::string batchUsage() {
    return "Usage: quorlith-batch IN.quorlith --sweeps N --out OUT.quorlith [OPTION]...\n"
           "  or:  quorlith-batch --resume FILE --sweeps N --out OUT.quorlith [OPTION]...\n"
           "Opens the system file IN, runs N sweeps at full speed and writes the resulting\n"
           "system to OUT. The same input and settings always give the same output.\n"
           "Every option's value may follow it as the next word or after '='.\n"
           "  --sweeps N   number of sweeps, 0 or more (with --resume: in total)\n"
           "  --out PATH   system file to write, checked before the first sweep and written\n"
           "               at the end; an existing file is replaced in one step (through a\n"
           "               symbolic link, the file it names); a device or FIFO such as\n"
           "               /dev/null is written to directly\n"
           "  --every K    print CSV to standard output: a header line\n"
           "               sweep,<pixel-type names>,energy,unlike, then a row at sweep 0, after\n"
           "               every K-th sweep and after the last: the sweep, the fraction of sites\n"
           "               of each type, the mean energy per site and the fraction of unlike\n"
           "               neighbour pairs\n"
           "  --seed S     seed of the random source, 1 to 2147483646 (default 10, the\n"
           "               window's): independent replicas need different seeds\n"
           "  --set NAME=VALUE\n"
           "               before the first sweep, set the parameter of the rule named NAME\n"
           "               (of an interaction rule also its pair constants) or the field of\n"
           "               the pixel type named NAME, as the window's sliders do; repeatable\n"
           "  --remake     refill the lattice at random (as the window's Remake) after the\n"
           "               seed and settings, before the first sweep\n"
           "  --record FILE.json\n"
           "               write a record of the run (version, input and its SHA-256, seed,\n"
           "               settings, times, host, command line, exit status) at its end, also\n"
           "               when it fails or is interrupted\n"
           "  --checkpoint FILE\n"
           "               write a system file FILE and FILE.state, all that an exact\n"
           "               continuation needs, at the end and when SIGTERM, SIGINT or SIGHUP\n"
           "               arrives (after the current sweep; then exit 128 + the signal)\n"
           "  --checkpoint-every K\n"
           "               also write the checkpoint after every K-th sweep\n"
           "  --resume FILE\n"
           "               continue the run of checkpoint FILE to N sweeps in total; OUT and\n"
           "               the CSV rows after the checkpoint's sweep are those of a run made\n"
           "               without a break (--every defaults to the checkpoint's)\n"
           "  --quiet      no progress line (it is shown only when standard error is a\n"
           "               terminal)\n"
           "  --png FILE   write the final lattice as the window draws it, as a PNG picture\n"
           "  --frames DIR write numbered PNG frames DIR/frame-000000.png, ... for a movie:\n"
           "               frame 0 before the first sweep, then one after every K-th sweep;\n"
           "               the folder is this run's alone until it ends\n"
           "  --frame-every K\n"
           "               sweeps between two frames (default 1)\n"
           "  --scale K    picture pixels per site, 1 to 8 (default 1)\n"
           "  -h, --help   print this text\n"
           "  --version    print the program's version\n"
           "OUT, the PNG, the record, the checkpoint's two files and the frames must be\n"
           "files apart from each other, from IN and from the two files of the checkpoint\n"
           "resumed (a checkpoint may replace the one it resumes).\n"
           "Exit status: 0 done, 1 a file (or the CSV) cannot be read or written, or a\n"
           "checkpoint's state does not belong to its system file, 2 bad arguments or\n"
           "settings, or a frames folder taken by another run (nothing is written then),\n"
           "128 + the signal's number when a run with --checkpoint or --record is stopped\n"
           "by SIGTERM, SIGINT or SIGHUP.\n";
}

ParsedArguments parseBatchArguments(int argc, const char* const argv[]) {
    ParsedArguments parsed;
    BatchOptions& o = parsed.options;
    // Returns a copy of `parsed`, so what was read before the fault is handed back with it; a
    // caller has to look at `fault` before using the options.
    const auto fail = [&parsed](std::string fault) {
        parsed.fault = std::move(fault);
        return parsed;
    };
    // The values start above the range of a character, so that no long option can be mistaken for
    // 'h', ':', '?' or the 1 that marks a plain word. The test optopt >= kSweeps below relies on
    // this too, so kSweeps must stay the lowest.
    enum Flag : int {
        kSweeps = 256,
        kOut,
        kEvery,
        kSeed,
        kSet,
        kQuiet,
        kPng,
        kFrames,
        kFrameEvery,
        kScale,
        kRecord,
        kCheckpoint,
        kCheckpointEvery,
        kResume,
        kRemake,
        kVersion,
        kHelp,
    };
    // The null third member makes getopt_long return the fourth, the Flag, instead of storing it
    // somewhere. The entry of nulls ends the table and must stay last.
    static const option kOptions[] = {
        {"sweeps", required_argument, nullptr, kSweeps},
        {"out", required_argument, nullptr, kOut},
        {"every", required_argument, nullptr, kEvery},
        {"seed", required_argument, nullptr, kSeed},
        {"set", required_argument, nullptr, kSet},
        {"quiet", no_argument, nullptr, kQuiet},
        {"png", required_argument, nullptr, kPng},
        {"frames", required_argument, nullptr, kFrames},
        {"frame-every", required_argument, nullptr, kFrameEvery},
        {"scale", required_argument, nullptr, kScale},
        {"record", required_argument, nullptr, kRecord},
        {"checkpoint", required_argument, nullptr, kCheckpoint},
        {"checkpoint-every", required_argument, nullptr, kCheckpointEvery},
        {"resume", required_argument, nullptr, kResume},
        {"remake", no_argument, nullptr, kRemake},
        {"version", no_argument, nullptr, kVersion},
        {"help", no_argument, nullptr, kHelp},
        {nullptr, 0, nullptr, 0},
    };
    // Faults name an option through this table rather than by the word typed: getopt_long also
    // accepts unambiguous abbreviations, so --sw 5 is reported as --sweeps.
    const auto flagName = [](int flag) {
        for (const option& o : kOptions) {
            if (o.val == flag) {
                return "--" + std::string(o.name);
            }
        }
        return std::string("?");
    };
    // Shared by the scan and by the words after "--", so that a second input is refused wherever
    // it stands. An empty word leaves o.input empty and so counts as no input.
    const auto addInput = [&o](std::string_view arg) -> std::string {
        if (!o.input.empty()) {
            return "more than one input file: '" + o.input.string() + "' and '" + std::string(arg) +
                   "'";
        }
        o.input = arg;
        return {};
    };
    // The flags given: every one but --set at most once.
    std::set<int> seen;
    // "-" first: words that are not options come back in order (as 1), so argv is never
    // permuted; ":" next: a missing value is reported, not printed.
    opterr = 0;
    optind = 0;  // a fresh scan, also for a second call in one process
    // getopt_long asks for pointers to non-const characters. The cast goes with the leading "-" of
    // the option string, which keeps the words in their places.
    auto* const words = const_cast<char* const*>(argv);
    for (;;) {
        const int flag = getopt_long(argc, words, "-:h", kOptions, nullptr);
        if (flag == -1) {
            break;
        }
        // Returns before the rules below are tested, so --help works without --sweeps or --out. A
        // fault in an earlier word is still reported first.
        if (flag == 'h' || flag == kHelp) {
            o.help = true;
            return parsed;
        }
        // This happens when the option is the last word. Otherwise the next word is taken as the
        // value whatever it looks like: in --out --quiet the output path is "--quiet".
        if (flag == ':') {
            return fail((optopt == 'h' ? "-h" : flagName(optopt)) + " needs a value");
        }
        // optopt tells three cases apart: a Flag for a long option given a value it does not take
        // (--quiet=1), a character for an unknown short option (-x), and 0 for a long name that is
        // unknown or an ambiguous abbreviation (--s). In the last case getopt has already stepped
        // past the word, so it is found at optind - 1.
        if (flag == '?') {
            if (optopt >= kSweeps) {
                return fail(flagName(optopt) + " takes no value");
            }
            if (optopt != 0) {
                return fail("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
            }
            return fail("unknown option '" + std::string(argv[optind - 1]) + "'");
        }
        if (flag == 1) {
            if (std::string fault = addInput(optarg); !fault.empty()) {
                return fail(std::move(fault));
            }
            continue;
        }
        const std::string name = flagName(flag);
        // The insertion stands on the left of && so that --set is recorded as well, although it
        // may be repeated: the test for --resume below looks it up in `seen`.
        if (!seen.insert(flag).second && flag != kSet) {
            return fail(name + " given more than once");
        }
        const std::string value = optarg ? optarg : "";
        const auto count = [&](long long minimum, long long& target) {
            return readCount(value, minimum, target);
        };
        switch (flag) {
            case kSweeps:
                if (!count(0, o.sweeps)) {
                    return fail("--sweeps needs a whole number 0 or more, not '" + value + "'");
                }
                break;
            case kEvery:
            case kFrameEvery:
            case kCheckpointEvery:
                // Zero is refused because in BatchOptions 0 means that `every` or
                // `checkpointEvery` was not asked for.
                if (!count(1, flag == kEvery        ? o.every
                              : flag == kFrameEvery ? o.frameEvery
                                                    : o.checkpointEvery)) {
                    return fail(name + " needs a whole number 1 or more, not '" + value + "'");
                }
                break;
            case kScale: {
                // Read as long long and compared before it is narrowed: 4294967297 would otherwise
                // become 1 as an int and pass.
                long long scale = 0;
                if (!count(MinImageScale, scale) || scale > MaxImageScale) {
                    return fail("--scale needs a whole number 1 to 8, not '" + value + "'");
                }
                o.scale = static_cast<int>(scale);
                break;
            }
            case kSeed:
                o.seed = parseSeed(value);
                if (!o.seed) {
                    return fail("--seed needs a whole number 1 to 2147483646, not '" + value + "'");
                }
                break;
            case kSet: {
                const ParsedOverride setting = parseOverride(value);
                if (!setting.fault.empty()) {
                    return fail(setting.fault);
                }
                // Both lists grow together and only for a valid setting, so entry k of
                // settingTexts is the text of entry k of overrides.
                o.overrides.push_back(setting.value);
                o.settingTexts.push_back(value);
                break;
            }
            case kQuiet:
                o.quiet = true;
                break;
            case kRemake:
                o.remake = true;
                break;
            // Like --help this ends the scan, so of --version and --help the one that comes first
            // decides.
            case kVersion:
                o.version = true;
                return parsed;
            // What is left are the options that take a path. An empty one is refused because an
            // empty path means "not given" throughout BatchOptions. A new Flag needs a case of its
            // own above, or a branch in the choice below; without either its value would land in
            // o.resume.
            default: {
                if (value.empty()) {
                    return fail(name + " needs a path, not ''");
                }
                std::filesystem::path& path = flag == kOut          ? o.output
                                              : flag == kPng        ? o.png
                                              : flag == kFrames     ? o.frames
                                              : flag == kRecord     ? o.record
                                              : flag == kCheckpoint ? o.checkpoint
                                                                    : o.resume;
                path = value;
            }
        }
    }
    // After "--", every word is an input.
    for (int k = optind; k < argc; ++k) {
        if (std::string fault = addInput(argv[k]); !fault.empty()) {
            return fail(std::move(fault));
        }
    }
    if (!o.resume.empty() && !o.input.empty()) {
        return fail("--resume FILE takes the place of the input file '" + o.input.string() + "'");
    }
    if (o.resume.empty() && o.input.empty()) {
        return fail("no input file");
    }
    if (!o.resume.empty()) {
        // `seen` is asked rather than the options, so that the rule covers the flag itself,
        // whatever value came with it. The first of the three that was given is the one reported.
        for (const auto& [flag, what] : {std::pair{kSeed, "seed"}, std::pair{kSet, "settings"},
                                         std::pair{kRemake, "lattice"}}) {
            if (seen.contains(flag)) {
                return fail(flagName(flag) + " cannot be given with --resume: a continued run " +
                            "keeps its checkpoint's " + what);
            }
        }
    }
    if (o.sweeps < 0) {
        return fail("--sweeps N is missing");
    }
    if (o.output.empty()) {
        return fail("--out PATH is missing");
    }
    // Stands after the tests for a missing input and output, since outputClash identifies both
    // without asking whether they are set.
    if (std::string clash = outputClash(o); !clash.empty()) {
        return fail(std::move(clash));
    }
    // Asks whether the flag was given, not whether the value differs from the default: --scale 1
    // without a picture is refused just like --scale 4. The same holds for --frame-every 1 below.
    if (seen.contains(kScale) && o.frames.empty() && o.png.empty()) {
        return fail("--scale needs --png FILE or --frames DIR");
    }
    if (seen.contains(kFrameEvery) && o.frames.empty()) {
        return fail("--frame-every needs --frames DIR");
    }
    if (seen.contains(kCheckpointEvery) && o.checkpoint.empty()) {
        return fail("--checkpoint-every needs --checkpoint FILE");
    }
    if (!o.resume.empty() && !o.frames.empty()) {
        return fail("--frames cannot be given with --resume: the frames start at sweep 0");
    }
    return parsed;
}

}  // namespace quorlith::batch
