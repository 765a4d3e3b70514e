#include "files/AtomicFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <mutex>
#include <system_error>
#include <utility>

// The temporary file lives in the target's folder, so that rename() stays within one file system
// and replaces the target atomically. It is created with O_EXCL under a name unique to this process
// and call, ".NAME.tmp-PID-COUNT", and with mode 0666 so that the umask applies as it would to any
// new file.
//
// A process killed while it writes leaves its temporary file behind, as large as the system it was
// saving. The PID in the name tells whose it is: a temporary file of the same target whose PID is
// no running process (kill(pid, 0) fails with ESRCH) can belong to no write in progress, and is
// removed when the target is next opened, or replaced (in the folder of the last replacement at
// most once a second). One of a live process, including one of another user (EPERM), is kept.
// PIDs are those of this machine's PID namespace: a folder shared with another machine or
// container can hold a live writer's file whose PID means nothing here.

namespace quorlith {
namespace {

std::string withError(const std::string& what, int error) {
    return what + ": " + std::generic_category().message(error);
}

std::atomic<unsigned> tempCounter{0};

std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.parent_path().empty() ? "." : target.parent_path();
}

/// What every temporary name of `target` starts with.
std::string temporaryPrefix(const std::filesystem::path& target) {
    std::string prefix(1, '.');
    prefix += target.filename().string();
    prefix += ".tmp-";
    return prefix;
}

/// The PID in `name` when it is "PREFIX" PID "-" COUNT exactly (as the constructor names its
/// files: decimal, no leading zero), else 0.
pid_t pidOfTemporary(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) {
        return 0;
    }
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    const std::string_view pidText = name.substr(0, dash);
    const std::string_view countText =
        dash == std::string_view::npos ? std::string_view() : name.substr(dash + 1);
    const auto allDigits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!allDigits(pidText) || !allDigits(countText) || pidText.front() == '0') {
        return 0;
    }
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    return ec == std::errc() && end == pidText.data() + pidText.size() ? pid : 0;
}

/// Whether a replacement in `folder` sweeps it for stale temporary files: always, but in the
/// folder swept last only once kSweepInterval has passed, so that many files made in one folder
/// in a row (a movie's frames) do not list a growing folder once each.
bool sweepDue(const std::filesystem::path& folder) {
    constexpr std::chrono::seconds kSweepInterval{1};
    static std::mutex mutex;
    static std::filesystem::path lastFolder;
    static std::chrono::steady_clock::time_point lastSweep;
    const std::lock_guard hold(mutex);
    const auto now = std::chrono::steady_clock::now();
    if (folder == lastFolder && now - lastSweep < kSweepInterval) {
        return false;
    }
    lastFolder = folder;
    lastSweep = now;
    return true;
}

}  // namespace

void removeStaleTemporaries(const std::filesystem::path& target) {
    if (target.filename().empty()) {
        return;
    }
    const std::string prefix = temporaryPrefix(target);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folderOf(target), error), end;
         !error && entry != end; entry.increment(error)) {
        const pid_t pid = pidOfTemporary(entry->path().filename().native(), prefix);
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) {
            continue;
        }
        struct stat info {};
        if (::lstat(entry->path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            ::unlink(entry->path().c_str());
        }
    }
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

AtomicFileReplacement::AtomicFileReplacement(std::filesystem::path target)
    : target_(std::move(target)) {
    if (target_.filename().empty()) {
        fault_ = "no file name in " + target_.string();
        return;
    }
    const std::filesystem::path folder = folderOf(target_);
    if (sweepDue(folder)) {
        removeStaleTemporaries(target_);
    }
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const std::string name = temporaryPrefix(target_) + std::to_string(::getpid()) + "-" +
                                 std::to_string(tempCounter++);
        const std::filesystem::path candidate = folder / name;
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = candidate;
        } else if (errno != EEXIST) {
            fault_ = withError("cannot create a file in " + folder.string(), errno);
            return;
        }
    }
    if (fd_ < 0) {
        fault_ = "no free temporary name in " + folder.string();
    }
}

AtomicFileReplacement::~AtomicFileReplacement() {
    discard();
}

void AtomicFileReplacement::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

std::string AtomicFileReplacement::commit(std::string_view bytes, Durability durability) {
    const std::string fault = writeTemporary(bytes, durability);
    return fault.empty() ? replaceTarget() : fault;
}

std::string AtomicFileReplacement::writeTemporary(std::string_view bytes, Durability durability) {
    if (fd_ < 0) {
        return fault_.empty() ? "no temporary file" : fault_;
    }
    std::string fault;
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd_, existing.st_mode & 07777);
    }
    if (!writeAll(fd_, bytes)) {
        fault = withError("cannot write " + temp_.string(), errno);
    } else if (durability == Durability::OnDisk && ::fsync(fd_) != 0) {
        fault = withError("cannot flush " + temp_.string(), errno);
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && fault.empty()) {
        fault = withError("cannot close " + temp_.string(), errno);
    }
    if (!fault.empty()) {
        discard();
    }
    return fault;
}

std::string AtomicFileReplacement::replaceTarget() {
    if (temp_.empty() || fd_ >= 0) {
        return fault_.empty() ? "no temporary file written" : fault_;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const std::string fault = withError("cannot replace " + target_.string(), errno);
        discard();
        return fault;
    }
    temp_.clear();  // it is the target now
    return {};
}

std::string writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    AtomicFileReplacement replacement(target);
    if (!replacement.fault().empty()) {
        return replacement.fault();
    }
    return replacement.commit(bytes);
}

}  // namespace quorlith
