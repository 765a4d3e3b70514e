#include "AtomicFileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

// The temporary file lives in the target's folder, so that rename() stays within one file system
// and replaces the target atomically. It is created with O_EXCL under a name unique to this process
// and call, and with mode 0666 so that the umask applies as it would to any new file.

namespace quorlith {
namespace {

std::string withError(const std::string& what, int error) {
    return what + ": " + std::generic_category().message(error);
}

std::atomic<unsigned> tempCounter{0};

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

}  // namespace

std::string writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    if (target.filename().empty()) {
        return "no file name in " + target.string();
    }
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string name(1, '.');
        name += target.filename().string();
        name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++);
        temp = folder / name;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return withError("cannot create a file in " + folder.string(), errno);
        }
    }
    if (fd < 0) {
        return "no free temporary name in " + folder.string();
    }

    std::string fault;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd, existing.st_mode & 07777);
    }
    if (!writeAll(fd, bytes)) {
        fault = withError("cannot write " + temp.string(), errno);
    } else if (::fsync(fd) != 0) {
        fault = withError("cannot flush " + temp.string(), errno);
    }
    if (::close(fd) != 0 && fault.empty()) {
        fault = withError("cannot close " + temp.string(), errno);
    }
    if (fault.empty() && ::rename(temp.c_str(), target.c_str()) != 0) {
        fault = withError("cannot replace " + target.string(), errno);
    }
    if (!fault.empty()) {
        ::unlink(temp.c_str());
    }
    return fault;
}

}  // namespace quorlith
