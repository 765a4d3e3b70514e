#pragma once
// What a path names, as opposed to how it is spelled: `o`, `./o`, `$PWD/o`, `sub/../o` and a
// link to `o` all name one file, whether or not it exists yet.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace quorlith::batch {

/// The file that `path` names once symbolic links are followed; the path itself when nothing is
/// there yet (a new file, or the missing target of a dangling link). Empty with `fault` set when
/// the links cannot be followed.
std::filesystem::path followLinks(std::filesystem::path path, std::string& fault);

/// A file by what it is: an existing one by device and inode; a future one by the nearest folder
/// above it that exists (device and inode) and the names below that folder.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string below;  ///< names under the existing folder, '/'-separated; empty if it exists
    bool operator==(const FileIdentity&) const = default;
};

/// The identity of what `path` names, links followed.
FileIdentity identify(const std::filesystem::path& path);

/// The identity of the folder that holds what `path` names, links followed.
FileIdentity identifyFolder(const std::filesystem::path& path);

}  // namespace quorlith::batch
