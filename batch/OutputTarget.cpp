#include "batch/OutputTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

#include "files/AtomicFileWrite.h"

namespace quorlith::batch {
namespace {

std::string withError(const std::string& what, int error) {
    return what + ": " + std::generic_category().message(error);
}

/// The file that `path` names once symbolic links are followed; the path itself when nothing is
/// there yet (a new file, or the missing target of a dangling link). Empty with `fault` set when
/// the links cannot be followed.
std::filesystem::path followLinks(std::filesystem::path path, std::string& fault) {
    constexpr int kMostLinks = 40;  // as the kernel allows before ELOOP
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return path;
            }
            fault = withError("cannot look at " + path.string(), errno);
            return {};
        }
        if (!S_ISLNK(info.st_mode)) {
            return path;
        }
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            fault = "cannot read the link " + path.string() + ": " + error.message();
            return {};
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    fault = "too many symbolic links in " + path.string();
    return {};
}

// What the signal handler removes: paths copied in before they are armed, so that the handler
// itself only calls async-signal-safe functions.
// Slots are taken and given back under removalSlots (the frame thread writes frames too); the
// handler takes no lock.
std::mutex removalSlots;
char removalPath[kMostRemovals][4096];
volatile std::sig_atomic_t removalArmed[kMostRemovals] = {};
constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void removeTemporaryAndDie(int signal) {
    for (int k = 0; k < kMostRemovals; ++k) {
        if (removalArmed[k] != 0) {
            ::unlink(removalPath[k]);
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);  // delivered with the default action once this handler returns
}

void installRemovalHandler() {
    static bool installed = false;
    if (std::exchange(installed, true)) {
        return;
    }
    for (const int signal : kFatalSignals) {
        struct sigaction action {};
        action.sa_handler = removeTemporaryAndDie;
        sigemptyset(&action.sa_mask);
        for (const int other : kFatalSignals) {
            sigaddset(&action.sa_mask, other);  // one removal at a time
        }
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

OutputTarget::OutputTarget(const std::filesystem::path& path) {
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
    replacement_ = std::make_unique<AtomicFileReplacement>(resolved_);
    fault_ = replacement_->fault();
}

OutputTarget::~OutputTarget() = default;

std::filesystem::path OutputTarget::temporaryPath() const {
    return replacement_ ? replacement_->temporaryPath() : std::filesystem::path();
}

std::string OutputTarget::write(std::string_view bytes) {
    if (!fault_.empty()) {
        return fault_;
    }
    if (replacement_) {
        return replacement_->commit(bytes);
    }
    // A device or a FIFO: opened only now, since opening a FIFO waits for its reader.
    const int fd = ::open(resolved_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return withError("cannot open " + resolved_.string(), errno);
    }
    std::string fault;
    if (!writeAll(fd, bytes)) {
        fault = withError("cannot write " + resolved_.string(), errno);
    }
    if (::close(fd) != 0 && fault.empty()) {
        fault = withError("cannot close " + resolved_.string(), errno);
    }
    return fault;
}

bool removeOnFatalSignal(const std::filesystem::path& path) {
    const std::string text = path.string();
    if (text.empty() || text.size() >= sizeof removalPath[0]) {
        return false;
    }
    const std::lock_guard<std::mutex> hold(removalSlots);
    for (int k = 0; k < kMostRemovals; ++k) {
        if (removalArmed[k] == 0) {
            std::memcpy(removalPath[k], text.c_str(), text.size() + 1);
            std::atomic_signal_fence(std::memory_order_seq_cst);  // the path before the flag
            removalArmed[k] = 1;
            installRemovalHandler();
            return true;
        }
    }
    return false;
}

void keepOnFatalSignal(const std::filesystem::path& path) {
    const std::string text = path.string();
    const std::lock_guard<std::mutex> hold(removalSlots);
    for (int k = 0; k < kMostRemovals; ++k) {
        if (removalArmed[k] != 0 && text == removalPath[k]) {
            removalArmed[k] = 0;
        }
    }
}

void disarmTemporaryRemoval() {
    const std::lock_guard<std::mutex> hold(removalSlots);
    for (volatile std::sig_atomic_t& armed : removalArmed) {
        armed = 0;
    }
}

}  // namespace quorlith::batch
