#pragma once
// Replacing a file's contents in one step, so that it is never seen half-written.

#include <filesystem>
#include <string>
#include <string_view>

namespace quorlith {

/// Writes `bytes` to a new temporary file beside `target`, flushes it to disk and renames it over
/// `target`. An existing target keeps its permission bits; on any failure the temporary file is
/// removed and an existing target is left as it was. Returns empty on success, else the reason
/// (with the system's error text). Any thread.
std::string writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace quorlith
