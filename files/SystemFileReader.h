#pragma once
// Opening a system file: the whole text is checked first, and only a text that passes becomes the
// model's current system, built through the model's own operations in file order.

#include <filesystem>
#include <string>
#include <string_view>

namespace quorlith {

class LatticeModel;

/// Whether a text or file became the current system, and if not, why.
struct ReadOutcome {
    bool opened = false;
    std::string logged;  ///< the one log line of a refusal, empty when opened
    std::string
        reason;  ///< the refusal for a person, e.g. "line 7: site (0, 3): 4 is outside 0..1"
};

/// Makes the system of `text` the model's current system in ModelStateReady, not running: a new
/// model of the file's sizes (with its random draws), then every site, pixel type and rule, the
/// interaction constants derived from the interaction rules. A text with a byte above 127 logs
/// "zAryOfLines count = 0"; a text that breaks the format or a limit logs one line naming the
/// line and the fault. A refused text changes nothing. UI thread, with no run loop going.
ReadOutcome readSystemText(std::string_view text, LatticeModel& model);

/// Reads the file at `path` as readSystemText does; a missing or unreadable file (or one that is
/// not a regular file) logs "zAryOfLines count = 0" and changes nothing. UI thread.
ReadOutcome openSystemFile(const std::filesystem::path& path, LatticeModel& model);

}  // namespace quorlith
