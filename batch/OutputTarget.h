#pragma once
// Where a batch run writes its resulting system file, decided and checked before the first
// sweep, so that a long run does not lose its work at the end and never destroys what it did not
// create.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quorlith {
class AtomicFileReplacement;
}

namespace quorlith::batch {

class OutputTarget {
public:
    /// Prepares writing to `path`. A symbolic link is followed to the file it names. A regular
    /// file, or a path where nothing is yet, is replaced atomically through a temporary file
    /// created now beside it; a character device or a FIFO (/dev/null, a pipe) is written to
    /// directly at the end; anything else (a folder, a socket, a block device) is refused.
    /// fault() says why the target cannot be written.
    explicit OutputTarget(const std::filesystem::path& path);
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    const std::string& fault() const { return fault_; }
    /// The temporary file that commit() renames over the target, empty when writing directly.
    std::filesystem::path temporaryPath() const;

    /// Writes `bytes` to the target. Returns empty on success, else the reason; a failed
    /// replacement leaves the target as it was and removes the temporary file.
    std::string write(std::string_view bytes);

private:
    std::filesystem::path resolved_;  // the file itself, links followed
    bool direct_ = false;             // a character device or a FIFO
    std::unique_ptr<AtomicFileReplacement> replacement_;
    std::string fault_;
};

/// From now until disarmTemporaryRemoval(), SIGINT, SIGTERM, SIGHUP and SIGPIPE first remove
/// `path`, then end the process as they would have. One file at a time; main thread.
void removeOnFatalSignal(const std::filesystem::path& path);
void disarmTemporaryRemoval();

}  // namespace quorlith::batch
