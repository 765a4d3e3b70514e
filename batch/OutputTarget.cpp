#include "batch/OutputTarget.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

#include "batch/PathIdentity.h"
#include "files/AtomicFileWrite.h"

namespace quorlith::batch {
namespace {

std::string withError(const std::string& what, int error) {
    return what + ": " + std::generic_category().message(error);
}

// What the signal handler removes: paths copied in before they are armed, so that the handler
// itself only calls async-signal-safe functions.
//
// A thread holding removalSlots, or creating a file it is about to arm, has the fatal signals
// blocked, so the handler never interrupts it. A helper thread (the frames) blocks them for good;
// the handler, on the main thread, first says that it is `dying` and then waits until no helper
// is `creating`: a file is so either armed before the handler reads the slots or never made.
constexpr int kMostRemovals = 4;  // the result, the picture and the frame in the making
std::mutex removalSlots;
char removalPath[kMostRemovals][4096];
std::atomic<bool> removalArmed[kMostRemovals] = {};
std::atomic<int> creating{0};
std::atomic<bool> dying{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler reads these");
constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t fatalSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kFatalSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

/// The fatal signals blocked in this thread while it lives.
class FatalSignalsHeld {
public:
    FatalSignalsHeld() {
        const sigset_t set = fatalSignals();
        ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~FatalSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    FatalSignalsHeld(const FatalSignalsHeld&) = delete;
    FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

extern "C" void removeTemporariesAndDie(int signal) {
    const int interruptedErrno = errno;  // an armed file may be gone already: unlink fails
    dying.store(true);
    while (creating.load() != 0) {
        // a helper thread finishing the file it creates; it arms it before it stops
    }
    for (int k = 0; k < kMostRemovals; ++k) {
        if (removalArmed[k].load()) {
            ::unlink(removalPath[k]);
        }
    }
    errno = interruptedErrno;
    std::signal(signal, SIG_DFL);
    std::raise(signal);  // delivered with the default action once this handler returns
}

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void noteStopSignal(int signal) {
    stopSignal = signal;
}

/// Arms `path` for removal; false when every slot is taken. Fatal signals held by the caller.
bool removeOnFatalSignal(const std::filesystem::path& path) {
    const std::string text = path.string();
    if (text.empty() || text.size() >= sizeof removalPath[0]) {
        return false;
    }
    const std::lock_guard<std::mutex> hold(removalSlots);
    for (int k = 0; k < kMostRemovals; ++k) {
        if (!removalArmed[k].load()) {
            std::memcpy(removalPath[k], text.c_str(), text.size() + 1);
            removalArmed[k].store(true);  // the path before the flag
            return true;
        }
    }
    return false;
}

}  // namespace

OutputTarget::OutputTarget(const std::filesystem::path& path) : given_(path) {
    resolved_ = followLinks(path, fault_);
    if (!fault_.empty()) {
        return;
    }
    struct stat info {};
    if (::stat(resolved_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            fault_ = "it is a folder";
            return;
        }
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
            direct_ = true;
            if (::access(resolved_.c_str(), W_OK) != 0) {
                fault_ = withError("cannot write " + resolved_.string(), errno);
            }
            return;
        }
        if (!S_ISREG(info.st_mode)) {
            fault_ = "it is not a regular file, a character device or a FIFO";
            return;
        }
    }
    // The temporary file is made in the folder at the end: the folder must take new files.
    const std::filesystem::path folder =
        resolved_.parent_path().empty() ? "." : resolved_.parent_path();
    struct stat folderInfo {};
    int error = 0;
    if (::stat(folder.c_str(), &folderInfo) != 0) {
        error = errno;
    } else if (!S_ISDIR(folderInfo.st_mode)) {
        error = ENOTDIR;
    } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = errno;
    }
    if (error != 0) {
        fault_ = withError("cannot create a file in " + folder.string(), error);
    }
}

OutputTarget::~OutputTarget() {
    replacement_.reset();  // removes a temporary file not renamed; only then is it disarmed
    keepOnFatalSignal(armed_);
}

std::string OutputTarget::stage(std::string_view bytes) {
    if (!fault_.empty()) {
        return fault_;
    }
    if (direct_) {
        directBytes_.assign(bytes);
        return {};
    }
    std::string fault;
    replacement_ = startGuardedReplacement(resolved_, fault);
    if (!replacement_) {
        return fault;
    }
    armed_ = replacement_->temporaryPath();
    return replacement_->writeTemporary(bytes);
}

std::string OutputTarget::commit() {
    if (replacement_) {
        const std::string fault = replacement_->replaceTarget();
        keepOnFatalSignal(std::exchange(armed_, {}));
        return fault;
    }
    if (!direct_) {
        return fault_.empty() ? "nothing staged" : fault_;
    }
    // A device or a FIFO: opened only now, since opening a FIFO waits for its reader.
    const int fd = ::open(resolved_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return withError("cannot open " + resolved_.string(), errno);
    }
    std::string fault;
    if (!writeAll(fd, directBytes_)) {
        fault = withError("cannot write " + resolved_.string(), errno);
    }
    if (::close(fd) != 0 && fault.empty()) {
        fault = withError("cannot close " + resolved_.string(), errno);
    }
    return fault;
}

void installFatalSignalHandlers(StopSignals stop) {
    for (const int signal : kFatalSignals) {
        struct sigaction inherited {};
        ::sigaction(signal, nullptr, &inherited);
        if (inherited.sa_handler == SIG_IGN) {
            continue;  // ignored by whoever started the run, as nohup does: stays so
        }
        struct sigaction action {};
        if (stop == StopSignals::AfterSweep && signal != SIGPIPE) {
            action.sa_handler = noteStopSignal;
            action.sa_flags = SA_RESTART;  // a write under way goes on
        } else {
            action.sa_handler = removeTemporariesAndDie;
            action.sa_mask = fatalSignals();  // one removal at a time
        }
        ::sigaction(signal, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

int pendingStopSignal() {
    return stopSignal;
}

std::unique_ptr<AtomicFileReplacement> startGuardedReplacement(const std::filesystem::path& target,
                                                               std::string& fault) {
    const FatalSignalsHeld held;
    creating.fetch_add(1);
    struct Leave {
        ~Leave() { creating.fetch_sub(1); }
    } leave;
    if (dying.load()) {
        fault = "the run is being interrupted";
        return nullptr;
    }
    auto replacement = std::make_unique<AtomicFileReplacement>(target);
    if (!replacement->fault().empty()) {
        fault = replacement->fault();
        return nullptr;
    }
    if (!removeOnFatalSignal(replacement->temporaryPath())) {
        fault = "too many temporary files at once";
        return nullptr;  // the replacement removes its file
    }
    return replacement;
}

void keepOnFatalSignal(const std::filesystem::path& path) {
    const std::string text = path.string();
    if (text.empty()) {
        return;
    }
    const FatalSignalsHeld held;
    const std::lock_guard<std::mutex> hold(removalSlots);
    for (int k = 0; k < kMostRemovals; ++k) {
        if (removalArmed[k].load() && text == removalPath[k]) {
            removalArmed[k].store(false);
        }
    }
}

void blockFatalSignalsInThisThread() {
    const sigset_t set = fatalSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace quorlith::batch
