#pragma once
// Where a batch run writes its resulting system file and picture, checked before the first sweep
// so that a long run does not lose its work at the end, and written only at the end, so that a
// run that dies on the way leaves no file behind; it never destroys what it did not create.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quorlith {
class AtomicFileReplacement;
}

namespace quorlith::batch {

class OutputTarget {
public:
    /// Checks that `path` can be written, making no file. A symbolic link is followed to the file
    /// it names. A regular file, or a path where nothing is yet, is later replaced atomically
    /// through a temporary file beside it, so its folder must be one that this process can write
    /// in; a character device or a FIFO (/dev/null, a pipe) is written to directly; anything else
    /// (a folder, a socket, a block device) is refused. fault() says why the target cannot be
    /// written.
    explicit OutputTarget(const std::filesystem::path& path);
    /// Removes a temporary file that was staged but not committed.
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    const std::string& fault() const { return fault_; }
    /// The path as given.
    const std::filesystem::path& path() const { return given_; }

    /// The first of two steps, so that a run writes all of its files or none: writes `bytes` to
    /// a new temporary file beside the target (removed on a fatal signal from the moment it
    /// exists), or for a device or FIFO keeps them for commit(). Empty on success, else why not;
    /// the target is left as it was either way. Once.
    std::string stage(std::string_view bytes);
    /// After every target of the run has been staged: renames the temporary file over the
    /// target, or writes the bytes to the device or FIFO. Empty on success, else why not.
    std::string commit();

private:
    std::filesystem::path given_;
    std::filesystem::path resolved_;  // the file itself, links followed
    bool direct_ = false;             // a character device or a FIFO
    std::string directBytes_;         // staged for a device or FIFO
    std::unique_ptr<AtomicFileReplacement> replacement_;
    std::filesystem::path armed_;  // the staged temporary file, armed for removal until commit()
    std::string fault_;
};

/// How SIGINT, SIGTERM and SIGHUP end a run: at once as fatal signals, or by asking it to stop
/// after its current sweep (pendingStopSignal), so that it can save its state first.
enum class StopSignals { Fatal, AfterSweep };

/// Before the first file is made, on the main thread: SIGPIPE, and SIGINT, SIGTERM and SIGHUP
/// when `stop` is Fatal, from now on remove the temporary files made through
/// startGuardedReplacement, then end the process as they would have; with AfterSweep those three
/// only note themselves for pendingStopSignal. A signal that the caller set to be ignored (nohup)
/// stays ignored. SIGXFSZ is ignored, so that a write past the file-size limit fails (EFBIG) and
/// is reported as any failed write.
void installFatalSignalHandlers(StopSignals stop = StopSignals::Fatal);

/// The number of the last stop signal received under StopSignals::AfterSweep, or 0. Main thread.
int pendingStopSignal();

/// A replacement of `target` whose temporary file is removed on a fatal signal from the moment
/// it exists: the handler waits for a file being created on another thread, and no file is
/// created once the handler has begun. Null with `fault` set when the file cannot be made. Any
/// thread; the temporary is removed again by keepOnFatalSignal once it is renamed or gone.
std::unique_ptr<AtomicFileReplacement> startGuardedReplacement(const std::filesystem::path& target,
                                                               std::string& fault);
/// No longer removes `path` on a fatal signal (it has been renamed into place or removed).
void keepOnFatalSignal(const std::filesystem::path& path);
/// For a thread beside the main one, first thing: blocks the fatal signals in it for good, so
/// that their handler runs on the main thread only, never while this thread makes a file.
void blockFatalSignalsInThisThread();

}  // namespace quorlith::batch
