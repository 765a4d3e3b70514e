#pragma once
// Saving a system file: the model's whole system as text in the file format, written in one
// atomic step.

#include <filesystem>
#include <string>

namespace quorlith {

class LatticeModel;

/// The text of a system file, or why the model cannot be written as one.
struct SystemText {
    std::string text;   ///< the whole file when `fault` is empty
    std::string fault;  ///< e.g. "rule 2 name holds a line feed", empty on success
};

/// Assembles the model's system line by line: Imax, Jmax, N, the sites (i outer), the pixel-type
/// blocks, R and the rule blocks; ints as "%d", reals as "%.10f" with a full stop whatever the
/// locale, names as held. Refused: no lattice, a name with a line feed or a byte above 127, a
/// real that is not finite. Holds the model's lock throughout, so a save during a run sees the
/// lattice between two sweeps. Changes nothing. UI thread.
SystemText writeSystemText(const LatticeModel& model);

/// Whether a save happened, and why not.
struct SaveOutcome {
    bool saved = false;
    std::string fault;  ///< empty when saved
};

/// Writes the model's system to `target` atomically. On failure logs "writeUsingSavePanel failed"
/// and leaves an existing file as it was. UI thread.
SaveOutcome saveSystemFile(const LatticeModel& model, const std::filesystem::path& target);

}  // namespace quorlith
