// quorlith-batch: opens a system file, applies the run's settings, checks that everything it
// will write can be written, runs sweeps at full speed on this thread, optionally prints the
// fraction of each pixel type as CSV (each line as soon as it is known) and writes frames, and
// writes the resulting system file and its picture.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "batch/BatchOptions.h"
#include "batch/CensusCsv.h"
#include "batch/LatticePictures.h"
#include "batch/OutputTarget.h"
#include "batch/ProgressLine.h"
#include "engine/f_ran0.h"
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

    // Every target is checked, and its temporary file made, before the first sweep. From then on
    // an interrupted run removes the temporary files it made; a return removes them through
    // their owners.
    batch::OutputTarget output(options.output);
    const auto cannotWrite = [](const std::filesystem::path& path, const std::string& fault) {
        return complain("cannot write " + path.string() + ": " + fault, kFileFailed);
    };
    if (!output.fault().empty()) {
        return cannotWrite(options.output, output.fault());
    }
    batch::removeOnFatalSignal(output.temporaryPath());
    std::optional<batch::OutputTarget> picture;
    if (!options.png.empty()) {
        picture.emplace(options.png);
        if (!picture->fault().empty()) {
            return cannotWrite(options.png, picture->fault());
        }
        batch::removeOnFatalSignal(picture->temporaryPath());
    }
    batch::FrameSequence frames(options.frames, options.frameEvery, options.sweeps);
    const bool writesFrames = !options.frames.empty();
    if (writesFrames) {
        const std::string fault = frames.prepare();
        if (!fault.empty()) {
            return cannotWrite(options.frames, fault);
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

    std::ios::sync_with_stdio(false);
    batch::ProgressLine progress(options.sweeps, !options.quiet, STDERR_FILENO, STDOUT_FILENO);
    if (options.every > 0) {
        std::cout << batch::censusHeader(model) << '\n' << std::flush;
    }
    for (long long sweep = 1; sweep <= options.sweeps; ++sweep) {
        model.sweepOnceWithoutHistory();
        if (options.every > 0 && sweep % options.every == 0) {
            progress.makeRoomForOutput();
            std::cout << batch::censusRow(sweep, model) << '\n' << std::flush;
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

    const SystemText result = writeSystemText(model);
    std::string fault = result.fault.empty() ? output.write(result.text) : result.fault;
    if (!fault.empty()) {
        batch::disarmTemporaryRemoval();
        return cannotWrite(options.output, fault);
    }
    if (picture) {
        const PngBytes png = trails->png(false);
        fault = png.fault.empty() ? picture->write(png.bytes) : png.fault;
    }
    batch::disarmTemporaryRemoval();
    if (!fault.empty()) {
        return cannotWrite(options.png, fault);
    }
    return 0;
}
