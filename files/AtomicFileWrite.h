#pragma once
// Replacing a file's contents in one step, so that it is never seen half-written.

#include <filesystem>
#include <string>
#include <string_view>

namespace quorlith {

/// A replacement of `target` in the making: a new temporary file beside it, created at once
/// (which proves the folder can be written) after the stale temporary files of `target` are
/// removed (removeStaleTemporaries; in the folder of the previous replacement only once a second
/// has passed), that takes the target's place on commit(). Unless
/// committed, the temporary file is removed when this ends. Rename happens within the target's
/// folder, so `target` must name the file itself, not a symbolic link to it. One thread.
class AtomicFileReplacement {
public:
    explicit AtomicFileReplacement(std::filesystem::path target);
    ~AtomicFileReplacement();
    AtomicFileReplacement(const AtomicFileReplacement&) = delete;
    AtomicFileReplacement& operator=(const AtomicFileReplacement&) = delete;

    /// Why the temporary file could not be created (with the system's error text), or empty.
    const std::string& fault() const { return fault_; }
    /// The temporary file, empty if none was created.
    const std::filesystem::path& temporaryPath() const { return temp_; }

    /// Whether commit() waits until the bytes are on disk before the rename, so that the target
    /// survives a crash, or only makes them appear whole (many files that can be made again).
    enum class Durability { OnDisk, Visible };

    /// Writes `bytes`, flushes them to disk (unless Visible) and renames the file over the
    /// target; an existing target keeps its permission bits. On any failure the temporary file is
    /// removed and an existing target is left as it was. Returns empty on success, else the
    /// reason. Once only.
    std::string commit(std::string_view bytes, Durability durability = Durability::OnDisk);

    /// commit() in two steps, so that several files can be written before any replaces its
    /// target: writeTemporary() writes, flushes and closes the temporary file (on failure it is
    /// removed), replaceTarget() then renames it over the target. Each once, in this order.
    std::string writeTemporary(std::string_view bytes, Durability durability = Durability::OnDisk);
    std::string replaceTarget();

private:
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    std::string fault_;
};

/// Writes all of `bytes` to the open descriptor `fd`, going on after interrupted and partial
/// writes. False on any other failure (errno says why). Any thread.
bool writeAll(int fd, std::string_view bytes);

/// Removes the temporary files of `target` in its folder that were left by processes no longer
/// running (killed while they wrote); keeps those of live processes and everything else. The
/// AtomicFileReplacement constructor calls it; so does opening a system file. Any thread.
void removeStaleTemporaries(const std::filesystem::path& target);

/// Writes `bytes` to `target` through an AtomicFileReplacement. Returns empty on success, else
/// the reason. Any thread.
std::string writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace quorlith
