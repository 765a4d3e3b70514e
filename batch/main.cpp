// quorlith-batch: opens a system file, applies the run's settings, checks that everything it
// will write can be written, runs sweeps at full speed on this thread, optionally prints the
// fraction of each pixel type as CSV (each line as soon as it is known) and writes frames, and
// writes the resulting system file and its picture.

#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "batch/BatchOptions.h"
#include "batch/CensusCsv.h"
#include "batch/LatticePictures.h"
#include "batch/OutputTarget.h"
#include "batch/ProgressLine.h"
#include "engine/f_ran0.h"
#include "files/AtomicFileWrite.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "model/LatticeModel.h"
#include "model/Log.h"

namespace {

constexpr int kBadArguments = 2;
constexpr int kFileFailed = 1;

int complain(const std::string& message, int status) {
    std::cerr << "quorlith-batch: " << message << '\n';
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace quorlith;
    const batch::ParsedArguments parsed = batch::parseBatchArguments(argc, argv);
    if (parsed.options.help) {
        std::cout << batch::batchUsage();
        return 0;
    }
    if (!parsed.fault.empty()) {
        return complain(parsed.fault + " (see --help)", kBadArguments);
    }
    const batch::BatchOptions& options = parsed.options;

    // The outcomes carry what the log would say; one message on standard error says it instead.
    setLogSink([](const std::string&) {});

    // Before the file is opened, so that nothing draws from the default stream first.
    if (options.seed) {
        fRan0Reseed(*options.seed);
    }
    // 5.6 MB of fixed arrays: too large for a thread's stack.
    const auto owned = std::make_unique<LatticeModel>();
    LatticeModel& model = *owned;
    const ReadOutcome read = openSystemFile(options.input, model);
    if (!read.opened) {
        return complain("cannot open " + options.input.string() + ": " + read.reason, kFileFailed);
    }
    if (!read.warning.empty()) {
        complain("warning: " + read.warning, 0);
    }
    const std::string overrideFault = batch::applyOverrides(model, options.overrides);
    if (!overrideFault.empty()) {
        return complain(overrideFault, kBadArguments);
    }

    // Every target is checked before the first sweep, but no file is made there: temporary
    // files are made only at the end, when the results are written, and removed on a fatal
    // signal; a return removes them through their owners.
    batch::installFatalSignalHandlers();
    const auto cannotWrite = [](const std::filesystem::path& path, const std::string& fault) {
        return complain("cannot write " + path.string() + ": " + fault, kFileFailed);
    };
    batch::OutputTarget output(options.output);
    if (!output.fault().empty()) {
        return cannotWrite(options.output, output.fault());
    }
    std::optional<batch::OutputTarget> picture;
    if (!options.png.empty()) {
        picture.emplace(options.png);
        if (!picture->fault().empty()) {
            return cannotWrite(options.png, picture->fault());
        }
    }
    batch::FrameSequence frames(options.frames, options.frameEvery, options.sweeps);
    const bool writesFrames = !options.frames.empty();
    if (writesFrames) {
        const batch::FrameSequence::Refusal refusal = frames.prepare();
        if (refusal.takenByAnotherRun) {
            return complain("cannot write " + options.frames.string() + ": " + refusal.fault,
                            kBadArguments);
        }
        if (!refusal.fault.empty()) {
            return cannotWrite(options.frames, refusal.fault);
        }
    }
    // Only pictures show the mobile history (their trails): the recorder keeps it beside the
    // sweeps, which skip its update in the model.
    std::optional<batch::TrailRecorder> trails;
    if (picture || writesFrames) {
        trails.emplace(model, writesFrames ? &frames : nullptr, options.scale);
    }
    if (writesFrames) {
        std::string fault = trails->startFrames();
        if (fault.empty()) {
            fault = trails->flush();  // the first frame proves that the folder takes them
        }
        if (!fault.empty()) {
            return cannotWrite(options.frames, fault);
        }
    }

    // The CSV goes straight to the descriptor, each line at once; a line that cannot be written
    // (a full disk, a reader gone) ends the run, and nothing else is written then.
    const auto csvLine = [](const std::string& line) {
        const std::string text = line + '\n';
        return writeAll(STDOUT_FILENO, text);
    };
    const auto cannotWriteCsv = [](int error) {
        return complain("cannot write standard output: " + std::generic_category().message(error),
                        kFileFailed);
    };
    batch::ProgressLine progress(options.sweeps, !options.quiet, STDERR_FILENO, STDOUT_FILENO);
    if (options.every > 0 && !csvLine(batch::censusHeader(model))) {
        return cannotWriteCsv(errno);
    }
    for (long long sweep = 1; sweep <= options.sweeps; ++sweep) {
        model.sweepOnceWithoutHistory();
        if (options.every > 0 && sweep % options.every == 0) {
            progress.makeRoomForOutput();
            if (!csvLine(batch::censusRow(sweep, model))) {
                const int error = errno;
                progress.finish();
                return cannotWriteCsv(error);
            }
        }
        if (trails) {
            const std::string fault = trails->afterSweep(model, sweep);
            if (!fault.empty()) {
                progress.finish();
                return cannotWrite(options.frames, fault);
            }
        }
        progress.update(sweep);
    }
    progress.finish();
    if (trails) {
        const std::string fault = trails->flush();
        if (!fault.empty()) {
            return cannotWrite(options.frames, fault);
        }
    }

    // A descriptor may report a failed write only when it is closed (NFS, some devices).
    if (options.every > 0 && ::close(STDOUT_FILENO) != 0) {
        return cannotWriteCsv(errno);
    }

    // Every output or none: all are staged in temporary files before any takes its target's
    // place.
    const SystemText result = writeSystemText(model);
    if (!result.fault.empty()) {
        return cannotWrite(options.output, result.fault);
    }
    PngBytes png;
    if (picture) {
        png = trails->png(false);
        if (!png.fault.empty()) {
            return cannotWrite(options.png, png.fault);
        }
    }
    std::vector<std::pair<batch::OutputTarget*, std::string_view>> writes{{&output, result.text}};
    if (picture) {
        writes.emplace_back(&*picture, std::string_view(png.bytes));
    }
    for (auto& [target, bytes] : writes) {
        if (const std::string fault = target->stage(bytes); !fault.empty()) {
            return cannotWrite(target->path(), fault);
        }
    }
    for (auto& [target, bytes] : writes) {
        if (const std::string fault = target->commit(); !fault.empty()) {
            return cannotWrite(target->path(), fault);
        }
    }
    return 0;
}
