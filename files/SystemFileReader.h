#pragma once
// Opening a system file: the whole text is checked first, and only a text that passes becomes the
// model's current system, built through the model's own operations in file order.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorlith {

class LatticeModel;

/// The largest system file that is read: the largest system takes about 200 KB in the format
/// (65,536 two-byte site lines and at most 545 other lines), so this leaves room for long names,
/// carriage returns and text after numbers and after the last rule, while a file that would
/// exhaust memory is refused before it is read. The writer refuses a larger text too.
constexpr std::uintmax_t kMaxSystemFileBytes = std::uintmax_t{64} << 20;

/// Whether a text or file became the current system, and if not, why.
struct ReadOutcome {
    bool opened = false;
    std::string logged;  ///< the one log line of a refusal, empty when opened
    std::string
        reason;  ///< the refusal for a person, e.g. "line 7: site (0, 3): 4 is outside 0..1"
    /// When opened: the one warning line logged about ignored text, empty when there was none.
    std::string warning;
    /// openSystemFile with FileDigest::Sha256 only, when opened: the SHA-256 of the bytes it
    /// read, in hex.
    std::string sha256;
};

/// Makes the system of `text` the model's current system in ModelStateReady, not running: a new
/// model of the file's sizes (with its random draws), then every site, pixel type and rule, the
/// interaction constants derived from the interaction rules. A text with a byte above 127 logs
/// "zAryOfLines count = 0"; a text that breaks the format or a limit logs one line naming the
/// line and the fault. A refused text changes nothing, and a running simulation goes on. An
/// accepted one ends the run loop first and is applied under one hold of the model's lock
/// (LatticeModel::rebuildWithoutRunLoop). Lines after the last rule and text after a number are
/// ignored, and one warning line says how many. UI thread, holding no UiLock.
ReadOutcome readSystemText(std::string_view text, LatticeModel& model);

/// Reads the file at `path` as readSystemText does, after removing the temporary files that
/// saves of `path` killed mid-write left beside it (removeStaleTemporaries); a missing or
/// unreadable file (or one that is not a regular file) logs "zAryOfLines count = 0", a file larger
/// than kMaxSystemFileBytes is refused before it is read, and both change nothing. With
/// FileDigest::Sha256 an opened file's outcome carries the SHA-256 of the bytes read (for run
/// records and checkpoints; the window and the other callers skip the hashing). UI thread,
/// holding no UiLock.
enum class FileDigest { None, Sha256 };
ReadOutcome openSystemFile(const std::filesystem::path& path, LatticeModel& model,
                           FileDigest digest = FileDigest::None);

}  // namespace quorlith
