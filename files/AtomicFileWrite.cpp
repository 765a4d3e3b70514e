#include "files/AtomicFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

// The temporary file lives in the target's folder, so that rename() stays within one file system
// and replaces the target atomically. It is created with O_EXCL under a name unique to this process
// and call, and with mode 0666 so that the umask applies as it would to any new file.

namespace quorlith {
namespace {

std::string withError(const std::string& what, int error) {
    return what + ": " + std::generic_category().message(error);
}

std::atomic<unsigned> tempCounter{0};

}  // namespace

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
    const std::filesystem::path folder =
        target_.parent_path().empty() ? "." : target_.parent_path();
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        std::string name(1, '.');
        name += target_.filename().string();
        name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++);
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
