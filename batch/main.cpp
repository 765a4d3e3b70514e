// quorlith-batch: opens a system file (or continues a checkpoint), applies the run's settings,
// checks that everything it will write can be written, runs sweeps at full speed on this thread,
// optionally prints what it measures as CSV (each line as soon as it is known), writes frames and
// checkpoints, and writes the resulting system file, its picture and the run's record.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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
#include "batch/PathIdentity.h"
#include "batch/ProgressLine.h"
#include "batch/RunRecord.h"
#include "engine/f_ran0.h"
#include "files/AtomicFileWrite.h"
#include "files/Checkpoint.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "model/LatticeModel.h"
#include "model/Log.h"
#include "model/Version.h"

namespace {

using namespace quorlith;

constexpr int kBadArguments = 2;
constexpr int kFileFailed = 1;
/// A run stopped by a signal exits with this plus the signal's number, as a shell reports it.
constexpr int kSignalBase = 128;

void say(const std::string& message) {
    std::cerr << "quorlith-batch: " << message << '\n';
}

/// Where checkpoints go: the file a link names; anything there must be a regular file (a
/// checkpoint replaces its files by renaming over them), and the folder must take new files.
std::string checkpointFault(const std::filesystem::path& given, std::filesystem::path& resolved) {
    std::string fault;
    resolved = batch::followLinks(given, fault);
    if (!fault.empty()) {
        return fault;
    }
    for (const std::filesystem::path& file : {resolved, checkpointStatePath(resolved)}) {
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            return file.string() + " is not a regular file";
        }
    }
    // The folder's checks of an output (the target itself is known to be a file or nothing).
    return batch::OutputTarget(resolved).fault();
}

/// One run, from its options to its outputs. Every way out says why on standard error and in
/// the record.
class Run {
public:
    Run(const batch::BatchOptions& options, batch::RunRecord& record)
        : o_(options), record_(record), owned_(std::make_unique<LatticeModel>()) {}

    int execute();

private:
    int end(int status, const std::string& message) {
        if (!message.empty()) {
            say(message);
        }
        record_.message = message;
        return status;
    }
    int cannotWrite(const std::filesystem::path& path, const std::string& fault) {
        return end(kFileFailed, "cannot write " + path.string() + ": " + fault);
    }
    int cannotWriteCsv(int error) {
        return end(kFileFailed,
                   "cannot write standard output: " + std::generic_category().message(error));
    }
    /// Opens the input or the checkpoint and applies the settings; the first sweep follows.
    int prepareModel();
    std::string writeCheckpointNow() {
        return writeCheckpoint(checkpointPath_, model_, done_, record_.settings);
    }

    const batch::BatchOptions& o_;
    batch::RunRecord& record_;
    // 5.6 MB of fixed arrays: too large for a thread's stack.
    std::unique_ptr<LatticeModel> owned_;
    LatticeModel& model_ = *owned_;
    long long start_ = 0;  // sweeps done before this process
    long long done_ = 0;   // sweeps done in all
    long long every_ = 0;
    std::filesystem::path checkpointPath_;  // links followed
};

int Run::prepareModel() {
    if (!o_.resume.empty()) {
        // Its state lies beside the file itself, where the checkpoint was written.
        std::string fault;
        const std::filesystem::path checkpoint = batch::followLinks(o_.resume, fault);
        if (!fault.empty()) {
            return end(kFileFailed, "cannot resume: " + o_.resume.string() + ": " + fault);
        }
        const ResumedRun resumed = resumeCheckpoint(checkpoint, model_);
        if (!resumed.fault.empty()) {
            return end(kFileFailed, "cannot resume: " + resumed.fault);
        }
        record_.input = o_.resume.string();
        record_.inputSha256 = resumed.systemSha256;
        record_.resumedAtSweep = resumed.sweepsDone;
        record_.settings = resumed.settings;
        start_ = resumed.sweepsDone;
        if (o_.sweeps < start_) {
            return end(kBadArguments, "--sweeps " + std::to_string(o_.sweeps) +
                                          " is fewer than the " + std::to_string(start_) +
                                          " sweeps the checkpoint has made (--sweeps counts all)");
        }
        every_ = o_.every > 0 ? o_.every : resumed.settings.every;
    } else {
        // Before the file is opened, so that nothing draws from the default stream first.
        if (o_.seed) {
            fRan0Reseed(*o_.seed);
        }
        record_.input = o_.input.string();
        // The input's hash only goes into the record.
        const ReadOutcome read = openSystemFile(
            o_.input, model_, o_.record.empty() ? FileDigest::None : FileDigest::Sha256);
        if (!read.opened) {
            return end(kFileFailed, "cannot open " + o_.input.string() + ": " + read.reason);
        }
        record_.inputSha256 = read.sha256;
        if (!read.warning.empty()) {
            say("warning: " + read.warning);
        }
        const std::string overrideFault = batch::applyOverrides(model_, o_.overrides);
        if (!overrideFault.empty()) {
            return end(kBadArguments, overrideFault);
        }
        if (o_.remake) {
            model_.initializeLatticeModel(-1, model_.getIMax(), model_.getJMax());
        }
        record_.settings = {o_.seed.value_or(Ran0::kSeed), o_.settingTexts, o_.remake, o_.every};
        every_ = o_.every;
    }
    record_.settings.every = every_;
    done_ = start_;
    record_.sweepsDone = done_;
    return 0;
}

int Run::execute() {
    // The outcomes carry what the log would say; one message on standard error says it instead.
    setLogSink([](const std::string&) {});
    if (const int status = prepareModel(); status != 0) {
        return status;
    }

    // Every target is checked before the first sweep, but no file is made there: temporary
    // files are made only at the end, when the results are written, and removed on a fatal
    // signal; a return removes them through their owners.
    const bool savesState = !o_.checkpoint.empty() || !o_.record.empty();
    batch::installFatalSignalHandlers(savesState ? batch::StopSignals::AfterSweep
                                                 : batch::StopSignals::Fatal);
    batch::OutputTarget output(o_.output);
    if (!output.fault().empty()) {
        return cannotWrite(o_.output, output.fault());
    }
    if (!o_.checkpoint.empty()) {
        if (const std::string fault = checkpointFault(o_.checkpoint, checkpointPath_);
            !fault.empty()) {
            return cannotWrite(o_.checkpoint, fault);
        }
    }
    std::optional<batch::OutputTarget> picture;
    if (!o_.png.empty()) {
        picture.emplace(o_.png);
        if (!picture->fault().empty()) {
            return cannotWrite(o_.png, picture->fault());
        }
    }
    batch::FrameSequence frames(o_.frames, o_.frameEvery, o_.sweeps);
    const bool writesFrames = !o_.frames.empty();
    if (writesFrames) {
        const batch::FrameSequence::Refusal refusal = frames.prepare();
        if (refusal.takenByAnotherRun) {
            return end(kBadArguments, "cannot write " + o_.frames.string() + ": " + refusal.fault);
        }
        if (!refusal.fault.empty()) {
            return cannotWrite(o_.frames, refusal.fault);
        }
    }
    // Only pictures show the mobile history (their trails): the recorder keeps it beside the
    // sweeps, which skip its update in the model.
    std::optional<batch::TrailRecorder> trails;
    if (picture || writesFrames) {
        trails.emplace(model_, writesFrames ? &frames : nullptr, o_.scale);
    }
    if (writesFrames) {
        std::string fault = trails->startFrames();
        if (fault.empty()) {
            fault = trails->flush();  // the first frame proves that the folder takes them
        }
        if (!fault.empty()) {
            return cannotWrite(o_.frames, fault);
        }
    }

    // The CSV goes straight to the descriptor, each line at once; a line that cannot be written
    // (a full disk, a reader gone) ends the run, and nothing else is written then.
    const auto csvLine = [](const std::string& line) {
        const std::string text = line + '\n';
        return writeAll(STDOUT_FILENO, text);
    };
    batch::ProgressLine progress(o_.sweeps - start_, !o_.quiet, STDERR_FILENO, STDOUT_FILENO);
    if (every_ > 0) {
        if (!csvLine(batch::censusHeader(model_))) {
            return cannotWriteCsv(errno);
        }
        // A continued run's row at its first sweep is its checkpoint's, written before.
        if (o_.resume.empty() && !csvLine(batch::censusRow(0, model_))) {
            return cannotWriteCsv(errno);
        }
    }
    const auto sweepsSoFar = [this] {
        record_.sweepsDone = done_;
        record_.sweepsRun = done_ - start_;
    };
    while (done_ < o_.sweeps) {
        model_.sweepOnceWithoutHistory();
        ++done_;
        sweepsSoFar();
        if (every_ > 0 && (done_ % every_ == 0 || done_ == o_.sweeps)) {
            progress.makeRoomForOutput();
            if (!csvLine(batch::censusRow(done_, model_))) {
                const int error = errno;
                progress.finish();
                return cannotWriteCsv(error);
            }
        }
        if (trails) {
            const std::string fault = trails->afterSweep(model_, done_);
            if (!fault.empty()) {
                progress.finish();
                return cannotWrite(o_.frames, fault);
            }
        }
        if (const int signal = batch::pendingStopSignal(); signal != 0 && done_ < o_.sweeps) {
            progress.finish();
            std::string saved;
            if (!o_.checkpoint.empty()) {
                if (const std::string fault = writeCheckpointNow(); !fault.empty()) {
                    return cannotWrite(o_.checkpoint, fault);
                }
                saved = "; checkpoint written to " + o_.checkpoint.string();
            }
            return end(kSignalBase + signal, "stopped by signal " + std::to_string(signal) +
                                                 " after sweep " + std::to_string(done_) + saved);
        }
        if (o_.checkpointEvery > 0 && done_ % o_.checkpointEvery == 0 && done_ < o_.sweeps) {
            if (const std::string fault = writeCheckpointNow(); !fault.empty()) {
                progress.finish();
                return cannotWrite(o_.checkpoint, fault);
            }
        }
        progress.update(done_ - start_);
    }
    progress.finish();
    if (trails) {
        const std::string fault = trails->flush();
        if (!fault.empty()) {
            return cannotWrite(o_.frames, fault);
        }
    }
    if (!o_.checkpoint.empty()) {
        if (const std::string fault = writeCheckpointNow(); !fault.empty()) {
            return cannotWrite(o_.checkpoint, fault);
        }
    }

    // A descriptor may report a failed write only when it is closed (NFS, some devices).
    if (every_ > 0 && ::close(STDOUT_FILENO) != 0) {
        return cannotWriteCsv(errno);
    }

    // Every output or none: all are staged in temporary files before any takes its target's
    // place.
    const SystemText result = writeSystemText(model_);
    if (!result.fault.empty()) {
        return cannotWrite(o_.output, result.fault);
    }
    PngBytes png;
    if (picture) {
        png = trails->png();
        if (!png.fault.empty()) {
            return cannotWrite(o_.png, png.fault);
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

}  // namespace

int main(int argc, char* argv[]) {
    const auto started = std::chrono::steady_clock::now();
    batch::RunRecord record;
    record.commandLine.assign(argv, argv + argc);
    const batch::ParsedArguments parsed = batch::parseBatchArguments(argc, argv);
    if (parsed.options.help) {
        std::cout << batch::batchUsage();
        return 0;
    }
    if (parsed.options.version) {
        std::cout << "quorlith-batch " << kVersion << '\n';
        return 0;
    }
    if (!parsed.fault.empty()) {
        say(parsed.fault + " (see --help)");
        return kBadArguments;
    }
    const batch::BatchOptions& options = parsed.options;
    std::optional<batch::OutputTarget> recordTarget;
    if (!options.record.empty()) {
        recordTarget.emplace(options.record);
        if (!recordTarget->fault().empty()) {
            say("cannot write " + options.record.string() + ": " + recordTarget->fault());
            return kFileFailed;
        }
    }
    record.sweeps = options.sweeps;
    record.output = options.output.string();
    record.checkpoint = options.checkpoint.string();
    record.checkpointEvery = options.checkpointEvery;

    int status = Run(options, record).execute();

    if (recordTarget) {
        record.end = batch::RunRecord::Clock::now();
        record.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        record.exitStatus = status;
        const std::string json = batch::recordJson(record);
        std::string fault = recordTarget->stage(json);
        if (fault.empty()) {
            fault = recordTarget->commit();
        }
        if (!fault.empty()) {
            say("cannot write " + options.record.string() + ": " + fault);
            return status == 0 ? kFileFailed : status;
        }
    }
    return status;
}
