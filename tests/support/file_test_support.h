#pragma once
// Helpers shared by the file, batch and window tests: a scratch folder, a private null device or
// FIFO for output thrown away, log capture, a full snapshot of a model's observable state, and a
// small system with every section of the file.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "model/LatticeModel.h"
#include "model/Log.h"

namespace quorlith::testing {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    /// Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

/// Names of the entries in `folder`, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& folder);

/// Makes a node of the null device (character device 1, 3) at `path`, so that a test hands the
/// program a device of its own and never the machine's: a fault that replaced it would replace
/// only that node. False when the process may not make device nodes (only root may).
bool makeNullDeviceNode(const std::filesystem::path& path);

/// A path for output a test throws away: a node of the null device (makeNullDeviceNode) where the
/// process may make one, else a FIFO whose bytes a thread of its own reads and drops, for any
/// number of writers one after another, until this ends.
class DiscardingSink {
public:
    explicit DiscardingSink(std::filesystem::path path);
    ~DiscardingSink();
    DiscardingSink(const DiscardingSink&) = delete;
    DiscardingSink& operator=(const DiscardingSink&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::atomic<bool> stopping_{false};
    std::thread drain_;
};

/// Collects every log line while it lives, then restores the previous sink.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    LogSink previous_;
};

/// Everything a model shows through its getters, for "unchanged" and round-trip comparisons.
/// Reals are kept as bit patterns, so that -0.0 differs from 0.0 and a NaN equals itself.
struct ModelSnapshot {
    int state = 0, iMax = 0, jMax = 0, numTypes = 0, numRules = 0;
    std::vector<int> sites;
    std::vector<std::string> names;
    std::vector<uint64_t> reals;  // per type: r, g, b, persistence, alpha, field; per rule: param
    std::vector<int> ints;  // per type: immobile, masquerade; per rule: flags, type, ends, fac
    std::vector<uint64_t> live, backup;  // the 10 x 10 matrices
    std::vector<int> lists;              // every accessible-rule list, with its length first
    std::vector<uint64_t> history;       // history and its maximum of every type in use
    bool operator==(const ModelSnapshot&) const = default;
};

ModelSnapshot snapshotOf(const LatticeModel& model);
/// Names the members that differ, for failure messages.
void PrintTo(const ModelSnapshot& snapshot, std::ostream* out);
uint64_t bitsOf(double value);

std::string readFileText(const std::filesystem::path& path);
void writeFileText(const std::filesystem::path& path, const std::string& text);

/// A 2 x 2 system of vacancies and atoms with one enabled interaction rule binding atoms, as a
/// file and built through the model's operations to match it.
std::string bondedPairText();
void buildBondedPair(LatticeModel& model);

/// The text split at line feeds (the element after a final line feed dropped).
std::vector<std::string> splitLines(const std::string& text);
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace quorlith::testing
