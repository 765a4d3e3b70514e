/*
 * Drives one lattice model for Python callers, built from a system file or a checkpoint and then
 * changed, swept, read and written. Both factories check the path first, give the model its own
 * random source, fill it, and only then wrap it in a System. The model's lock ties lattice, sweep
 * count and settings_ together, so a checkpoint written from another thread holds one consistent
 * moment. Accepted set() calls and remakes are noted in settings_, which goes into the checkpoint
 * with the count. Faults leave as exceptions whose type tells a refused setting, an unusable file
 * and a refused file apart.
 */
#include "python/System.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "batch/SystemOverrides.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "picture/LatticeImage.h"
#include "picture/LatticePicture.h"

namespace quorlith::python {
namespace {

/// The line a reader's fault names ("line K: ..."), or 0.
long faultLine(const std::string& reason) {
    constexpr std::string_view prefix = "line ";
    if (!reason.starts_with(prefix)) {
        return 0;
    }
    long line = 0;
    const char* begin = reason.data() + prefix.size();
    const auto [end, ec] = std::from_chars(begin, reason.data() + reason.size(), line);
    return ec == std::errc() && end != begin ? line : 0;
}

/// Throws FileError unless `path` names a regular file this process can read, so that a
/// missing or unreadable file is told apart from one that was read and refused.
void checkReadable(const std::filesystem::path& path) {
    // O_NONBLOCK makes opening a named pipe without a writer return at once instead of hanging;
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile by other threads.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Kept at once, since building the message may itself change errno.
        const int error = errno;
        throw FileError("cannot open " + path.string() + ": " + std::strerror(error), path, error);
    }
    struct stat status {};
    // Asked of the open descriptor, not the path, so the answer is about the file that was opened.
    // The result is held in a bool so that the descriptor is closed before a throw.
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    if (!regular) {
        throw FileError("cannot open " + path.string() + ": not a regular file", path,
                        S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    }
}

}  // namespace

// The sides are read once, after the file has filled the model, and stand for the System's whole
// life: bounds checks, the index of setLattice and the shape of NumPy views all rest on them.
System::System(std::unique_ptr<PythonModel> model, bool trails, RunSettings settings)
    : model_(std::move(model)), trails_(trails), settings_(std::move(settings)) {
    const LatticeModel::UiLock hold(*model_);
    iMax_ = model_->getIMax();
    jMax_ = model_->getJMax();
}

System::~System() = default;

std::unique_ptr<System> System::open(const std::filesystem::path& path,
                                     std::optional<long long> seed, bool trails,
                                     std::string& warning) {
    std::optional<unsigned> checkedSeed;
    if (seed) {
        // The seed goes through the runner's text parser, so its range is decided in one place.
        // This comes before the file is touched: a bad seed is reported even when the path is bad
        // too.
        checkedSeed = batch::parseSeed(std::to_string(*seed));
        if (!checkedSeed) {
            throw SettingError("seed needs a whole number " + std::to_string(Ran0::kMinSeed) +
                               " to " + std::to_string(Ran0::kMaxSeed) + ", not " +
                               std::to_string(*seed));
        }
    }
    checkReadable(path);
    RunSettings settings;
    // The seed really used is recorded, the default included, so that a later checkpoint carries
    // it.
    settings.seed = checkedSeed.value_or(Ran0::kSeed);
    auto model = std::make_unique<PythonModel>();
    model->useOwnRandomSource(settings.seed);
    const ReadOutcome read = openSystemFile(path, *model);
    if (!read.opened) {
        throw FormatError("cannot open " + path.string() + ": " + read.reason, path,
                          faultLine(read.reason));
    }
    // Set only on success; when open throws, the caller's string is left as it was.
    warning = read.warning;
    return std::unique_ptr<System>(new System(std::move(model), trails, std::move(settings)));
}

std::unique_ptr<System> System::resume(const std::filesystem::path& path, bool trails) {
    checkReadable(path);
    auto model = std::make_unique<PythonModel>();
    // Restored from the checkpoint's state below: the seed here only fills the file's lattice.
    model->useOwnRandomSource();
    ResumedRun resumed = resumeCheckpoint(path, *model);
    if (!resumed.fault.empty()) {
        // A refused system file is told as quorlith.open tells it, with its line; a fault of
        // the state file names that file, and no line of the system file.
        const std::string& reason =
            resumed.systemReason.empty() ? resumed.fault : resumed.systemReason;
        throw FormatError("cannot resume " + path.string() + ": " + reason, path,
                          faultLine(resumed.systemReason));
    }
    // The resumed run's settings are taken over whole, so a checkpoint of this system again lists
    // what was set before the break as well as after it.
    std::unique_ptr<System> system(new System(std::move(model), trails, resumed.settings));
    // Counting goes on from the run's total: 500 sweeps done and 10 more give 500 + 10 = 510.
    system->sweeps_.store(resumed.sweepsDone);
    return system;
}

void System::checkpoint(const std::filesystem::path& path) const {
    // Held until the files are written, so lattice, count and settings_ belong together; a sweep
    // in another thread waits meanwhile.
    const LatticeModel::UiLock hold(*model_);
    const std::string fault = writeCheckpoint(path, *model_, sweeps(), settings_);
    if (!fault.empty()) {
        throw FileError("cannot write " + path.string() + ": " + fault, path, 0);
    }
}

void System::set(const std::string& name, double value) {
    if (!std::isfinite(value)) {
        // The runner's own reading refuses the value, and says so in its words.
        throw SettingError(batch::parseOverride(name + "=" + std::to_string(value)).fault);
    }
    // One hold covers the change and its note in settings_, so no checkpoint sees one without the
    // other. A refused name or value throws before the note is made.
    const LatticeModel::UiLock hold(*model_);
    const std::string fault = batch::applyOverrides(*model_, {{name, value}});
    if (!fault.empty()) {
        throw SettingError(fault);
    }
    // The shortest text that reads back as the same double.
    char text[32];
    // No terminating null is written, so the returned end gives the length; the longest shortest
    // form of a double has 24 characters. 0.02 is noted as "0.02", and 1e-09 survives, where
    // std::to_string with its six decimals would give 0.000000.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    settings_.settings.push_back(name + "=" + std::string(text, end));
}

void System::remake() {
    const LatticeModel::UiLock hold(*model_);
    // The same sides are passed again, so iMax_, jMax_ and views already handed out keep their
    // shape. The sweep count is not reset.
    model_->initializeLatticeModel(-1, iMax_, jMax_);
    settings_.remake = true;
}

void System::sweepOnce() {
    // The sweep and its count under one hold of the (recursive) lock, so that a checkpoint
    // taken from another thread never sees a lattice one sweep ahead of the count.
    const LatticeModel::UiLock hold(*model_);
    if (trails_) {
        model_->sweepOnce();
    } else {
        model_->sweepOnceWithoutHistory();
    }
    // Relaxed order is enough: whoever needs the count to match the lattice reads it under the
    // lock, and sweeps() alone promises just a number.
    sweeps_.fetch_add(1, std::memory_order_relaxed);
}

void System::paint(int i, int j, int type) {
    const LatticeModel::UiLock hold(*model_);
    if (i < 0 || i >= iMax_ || j < 0 || j >= jMax_) {
        throw SettingError("site (" + std::to_string(i) + ", " + std::to_string(j) +
                           ") is outside the lattice of " + std::to_string(iMax_) + " x " +
                           std::to_string(jMax_) + " sites");
    }
    const int numTypes = model_->getNumPixelTypes();
    if (type < 0 || type >= numTypes) {
        throw SettingError("pixel type " + std::to_string(type) + " is outside 0.." +
                           std::to_string(numTypes - 1));
    }
    // The brush type is state of the model, so choosing it and painting must share one hold;
    // otherwise a paint from another thread could change the type in between.
    model_->setPaintbrushColor(type);
    model_->paintSite(i, j);
}

void System::setLattice(const std::vector<int64_t>& sites) {
    const LatticeModel::UiLock hold(*model_);
    const int numTypes = model_->getNumPixelTypes();
    // Expects iMax_ x jMax_ values, as the module's shape check ensures. All are checked before
    // the first is written, so a refusal leaves the lattice whole. The message turns k back into a
    // site: with jMax_ = 5, k = 13 is (13 / 5, 13 % 5) = (2, 3).
    for (size_t k = 0; k < sites.size(); ++k) {
        if (sites[k] < 0 || sites[k] >= numTypes) {
            throw SettingError("site (" + std::to_string(k / jMax_) + ", " +
                               std::to_string(k % jMax_) + ") holds " + std::to_string(sites[k]) +
                               ", outside the pixel types 0.." + std::to_string(numTypes - 1));
        }
    }
    for (int i = 0; i < iMax_; ++i) {
        for (int j = 0; j < jMax_; ++j) {
            model_->setSiteValue(i, j, static_cast<int>(sites[static_cast<size_t>(i) * jMax_ + j]));
        }
    }
    // Comes after the last site is written, because the history restarts from the finished
    // lattice.
    for (int t = 0; t < numTypes; ++t) {
        model_->reinitHistory(t);
    }
}

std::vector<PixelTypeInfo> System::types() const {
    const LatticeModel::UiLock hold(*model_);
    std::vector<PixelTypeInfo> types;
    for (int t = 0; t < model_->getNumPixelTypes(); ++t) {
        // Filled by position: the order here must follow the fields of PixelTypeInfo, since two
        // swapped doubles would still compile. The lock spans the loop, so all entries are of one
        // moment.
        types.push_back({t, model_->getPixelName(t), model_->getPixelColorR(t),
                         model_->getPixelColorG(t), model_->getPixelColorB(t),
                         model_->getPixelPersistence(t), model_->getPixelAlpha(t),
                         model_->getPixelImmobile(t) != 0, model_->getPixelMasqueradeAs(t),
                         model_->getPixelField(t)});
    }
    return types;
}

std::vector<RuleInfo> System::rules() const {
    const LatticeModel::UiLock hold(*model_);
    std::vector<RuleInfo> rules;
    for (int r = 0; r < model_->getNumRules(); ++r) {
        // By position again, in the field order of RuleInfo, where several neighbouring ints could
        // be swapped unnoticed.
        rules.push_back({r, model_->getRuleName(r), model_->getRuleType(r),
                         model_->getRulePixelA(r), model_->getRulePixelB(r),
                         model_->getRuleParam(r), model_->getRuleFacNum(r),
                         model_->getRuleFacPixel(r), model_->getRuleDisabled(r) != 0,
                         model_->getRuleIgnoreEnergy(r) != 0});
    }
    return rules;
}

Picture System::picture(int scale, bool withTrails) const {
    if (scale < MinImageScale || scale > MaxImageScale) {
        throw SettingError("scale needs a whole number " + std::to_string(MinImageScale) + " to " +
                           std::to_string(MaxImageScale) + ", not " + std::to_string(scale));
    }
    LatticeSnapshot snapshot;
    {
        // Held only while the snapshot is taken; composing and drawing work on the copy, so sweeps
        // go on meanwhile. captureFrom takes the lock again, which works because it is recursive.
        const LatticeModel::UiLock hold(*model_);
        snapshot.captureFrom(*model_);
        if (!withTrails) {
            // Each site at full strength in its type's colour, as a lattice just made shows.
            const int* sites = model_->sites();
            for (int t = 0; t < snapshot.numTypes; ++t) {
                // With a maximum of 1, a site's own type gets alpha 1 / 1 x opacity and every
                // other type 0 / 1 = 0, so one layer is left. The two arrays differ in stride:
                // history is packed by jMax, the model's sites by MaxLatticeSide.
                snapshot.historyMax[t] = 1.0;
                for (int i = 0; i < snapshot.iMax; ++i) {
                    for (int j = 0; j < snapshot.jMax; ++j) {
                        snapshot
                            .history[(static_cast<size_t>(t) * snapshot.iMax + i) * snapshot.jMax +
                                     j] = sites[i * MaxLatticeSide + j] == t ? 1.0 : 0.0;
                    }
                }
            }
        }
    }
    CellColors cells;
    composeCells(snapshot, cells);
    std::vector<uint8_t> scratch;
    RgbaImage image;
    drawLatticeRgba(cells, scale, scratch, image);
    return Picture{image.width, image.height, std::move(image.rgba)};
}

void System::save(const std::filesystem::path& path) const {
    const SaveOutcome saved = saveSystemFile(*model_, path);
    if (!saved.saved) {
        throw FileError("cannot write " + path.string() + ": " + saved.fault, path, 0);
    }
}

}  // namespace quorlith::python
