#pragma once
// Reading a file whole, within a bound on its size: the system file and the checkpoint's state.
// For the readers in files/ only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quorlith {

/// A file's bytes, or that it could not be read or was too large.
struct WholeFile {
    std::optional<std::string> text;  ///< empty when the file cannot be read or is too large
    /// Set when the file holds more than the bound: its size, or the bytes read before it grew
    /// past the bound.
    std::optional<std::uintmax_t> tooLarge;
};

/// The bytes of the regular file `path` (links followed), at most `mostBytes` of them: a larger
/// file is refused before it is read, one that grows past the bound while it is read as soon as
/// it does. Anything but a regular file, or a failed read, gives neither text nor tooLarge. Any
/// thread.
WholeFile readWholeFile(const std::filesystem::path& path, std::uintmax_t mostBytes);

}  // namespace quorlith
