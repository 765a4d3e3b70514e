#include "batch/PathIdentity.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace quorlith::batch {

std::filesystem::path followLinks(std::filesystem::path path, std::string& fault) {
    constexpr int kMostLinks = 40;  // as the kernel allows before ELOOP
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return path;
            }
            fault =
                "cannot look at " + path.string() + ": " + std::generic_category().message(errno);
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

namespace {

/// What `path` names, links followed; a path whose links cannot be followed, as spelled.
std::filesystem::path namedOrSpelled(const std::filesystem::path& path) {
    std::string ignored;
    const std::filesystem::path named = followLinks(path, ignored);
    return named.empty() ? path : named;
}

}  // namespace

FileIdentity identify(const std::filesystem::path& path) {
    std::filesystem::path named = namedOrSpelled(path);
    struct stat info {};
    if (::stat(named.c_str(), &info) == 0) {
        return {info.st_dev, info.st_ino, {}};
    }
    // Missing: the folder above, and this name under it. "." and ".." of a missing folder are
    // kept as spelled; the kernel would refuse to go through the folder anyway.
    std::filesystem::path name = named.filename();
    if (name.empty()) {  // a trailing '/'
        named = named.parent_path();
        name = named.filename();
    }
    const std::filesystem::path folder = named.has_parent_path() ? named.parent_path() : ".";
    if (folder == named) {
        return {0, 0, named.string()};  // not even the current folder exists
    }
    FileIdentity identity = identify(folder);
    if (name == ".") {
        return identity;
    }
    if (!identity.below.empty()) {
        identity.below += '/';
    }
    identity.below += name.native();
    return identity;
}

FileIdentity identifyFolder(const std::filesystem::path& path) {
    const std::filesystem::path named = namedOrSpelled(path);
    return identify(named.has_parent_path() ? named.parent_path() : std::filesystem::path("."));
}

}  // namespace quorlith::batch
