#pragma once
// One simulated system for the Python module: a model with a random source of its own, opened,
// set up and run as quorlith-batch does it, and read as NumPy arrays. No Python here: the
// bindings (module.cpp) turn the faults below into Python exceptions.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/Checkpoint.h"
#include "model/LatticeModel.h"
#include "model/Observables.h"

namespace quorlith::python {

/// A setting the system refuses: an unknown or ambiguous name, or a value out of range.
struct SettingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// A file that cannot be read or written: `error` is the errno when one is known, else 0.
struct FileError : std::runtime_error {
    FileError(const std::string& message, std::filesystem::path file, int errorNumber)
        : std::runtime_error(message), path(std::move(file)), error(errorNumber) {}
    std::filesystem::path path;
    int error;
};

/// A system file that was read and refused: `line` is the first line at fault, 0 when the
/// fault is the file as a whole.
struct FormatError : std::runtime_error {
    FormatError(const std::string& message, std::filesystem::path file, long faultLine)
        : std::runtime_error(message), path(std::move(file)), line(faultLine) {}
    std::filesystem::path path;
    long line;
};

/// The model, with in-place access to its lattice for views that read it without a copy.
class PythonModel : public LatticeModel {
public:
    /// The lattice's storage: site (i, j) at [i * MaxLatticeSide + j]. Read while no sweep runs,
    /// or accept a lattice that may be mid-sweep. Any thread.
    const int* sites() const { return &varSiteValues[0][0]; }
};

/// A pixel type's properties, as read at one moment.
struct PixelTypeInfo {
    int index = 0;
    std::string name;
    double red = 0.0, green = 0.0, blue = 0.0;
    double persistence = 0.0;
    double opacity = 1.0;
    bool immobile = false;
    int masqueradeAs = -1;
    double field = 0.0;
};

/// A rule's properties, as read at one moment.
struct RuleInfo {
    int index = 0;
    std::string name;
    int kind = 0;  ///< RuleIrreversibleFlip .. RuleInteraction
    int a = -1;    ///< -1: any pixel type
    int b = -1;
    double parameter = 0.0;
    int facNum = 0;
    int facPixel = 0;
    bool disabled = false;
    bool ignoreEnergy = false;
};

/// A picture: RGBA bytes, top row first, as a PNG of the same lattice shows it.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

class System {
public:
    /// Opens `path` as quorlith-batch opens it: the random source is seeded with `seed`
    /// (Ran0::kMinSeed..kMaxSeed; none: the window's seed) before the file is read, so that the
    /// file's random draws come from it too. With `trails`, every sweep updates the mobile history
    /// that pictures draw; without, sweeps skip it, as a batch run without pictures does.
    /// `warning` receives the reader's warning about ignored text, if any. Throws SettingError
    /// for a bad seed, FileError for a file that cannot be read, FormatError for a refused one.
    static std::unique_ptr<System> open(const std::filesystem::path& path,
                                        std::optional<long long> seed, bool trails,
                                        std::string& warning);
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    /// Sets a rule's parameter or a pixel type's field by name, as --set does (SettingError).
    void set(const std::string& name, double value);
    /// Refills the lattice at random from the system's random source, keeping the system.
    void remake();
    /// One sweep, with the history when the system keeps trails. Any thread.
    void sweepOnce();
    /// Sweeps made since the system was opened (or since its checkpoint's run began). Any thread.
    int64_t sweeps() const { return sweeps_.load(std::memory_order_relaxed); }
    bool trails() const { return trails_; }

    int iMax() const { return iMax_; }
    int jMax() const { return jMax_; }
    const PythonModel& model() const { return *model_; }

    /// Paints site (i, j) with `type` as the window's brush does, history included (SettingError
    /// for a site or type outside the system).
    void paint(int i, int j, int type);
    /// Writes the whole lattice, sites[i * jMax + j], after checking every value is a type in
    /// use (SettingError, nothing written); the history restarts from the new lattice.
    void setLattice(const std::vector<int64_t>& sites);

    std::vector<PixelTypeInfo> types() const;
    std::vector<RuleInfo> rules() const;

    /// The lattice's picture as quorlith-batch --png draws it, `scale` pixels a site
    /// (MinImageScale..MaxImageScale, else SettingError); `withTrails` shows the mobile history,
    /// otherwise every site in its type's colour at full strength.
    Picture picture(int scale, bool withTrails) const;
    /// Writes the system file atomically; FileError, and nothing written, on failure.
    void save(const std::filesystem::path& path) const;

    /// The census, energy and unlike-pair density, as a CSV row of quorlith-batch measures them.
    Observables observables() const { return model_->takeObservables(); }

    /// Writes a checkpoint as quorlith-batch --checkpoint does: the system file and its state,
    /// the state of this system's own random source included. FileError on failure.
    void checkpoint(const std::filesystem::path& path) const;
    /// Continues the run of a checkpoint exactly, its random source included (FileError for a
    /// missing file, FormatError for a refused one or a state that does not belong to it).
    static std::unique_ptr<System> resume(const std::filesystem::path& path, bool trails);

private:
    System(std::unique_ptr<PythonModel> model, bool trails, RunSettings settings);

    std::unique_ptr<PythonModel> model_;
    bool trails_;
    int iMax_;
    int jMax_;
    std::atomic<int64_t> sweeps_{0};
    /// How the run was started: its seed, every set() as NAME=VALUE, whether it was remade.
    /// Guarded by the model's lock.
    RunSettings settings_;
};

}  // namespace quorlith::python
