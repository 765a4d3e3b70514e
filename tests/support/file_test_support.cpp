/*
 * Gives file and window tests their surroundings: folders and sinks tied to an object's lifetime,
 * and plain functions that build, copy and compare models and texts. A round-trip test can build
 * the bonded pair with buildBondedPair, write or read text beside it, and compare two snapshotOf
 * results with ==. snapshotOf flattens the model into plain vectors in a fixed order, so the order
 * in which its loops append is what gives an element its meaning. The classes undo their effects
 * in their destructors, so they must outlive the code that uses them.
 */
#include "tests/support/file_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include "engine/f_LMlattice.h"

namespace quorlith::testing {

TempDir::TempDir() {
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the name is taken already, which leads to another random
    // number; other failures throw from the call itself. A folder that existed before is therefore
    // never adopted, and never deleted by the destructor.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate =
            base / ("quorlith-files-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor,
    // which would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::entries() const {
    return entriesOf(path_);
}

std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool makeNullDeviceNode(const std::filesystem::path& path) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

DiscardingSink::DiscardingSink(std::filesystem::path path) : path_(std::move(path)) {
    if (makeNullDeviceNode(path_)) {
        return;
    }
    // Reached when no device node could be made, for example without root. The FIFO needs a
    // reader, or a writer opening it would block.
    if (::mkfifo(path_.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make a FIFO at " + path_.string());
    }
    // Opened without waiting for a writer, and opened again after each writer has closed it (an
    // end of file), so that the next writer finds a reader and poll() no longer reports the
    // hang-up.
    drain_ = std::thread([this] {
        char buffer[1 << 16];
        while (!stopping_) {
            const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                return;
            }
            while (!stopping_) {
                pollfd ready{fd, POLLIN, 0};
                // The 20 ms timeout bounds how long the destructor waits, since stopping_ is
                // looked at again after each quiet poll.
                if (::poll(&ready, 1, 20) <= 0) {
                    continue;
                }
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                // Zero bytes mean that the last writer has closed, so the FIFO is closed and
                // opened afresh. EAGAIN and EINTR are passing conditions and keep the same
                // descriptor.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    break;
                }
            }
            ::close(fd);
        }
    });
}

DiscardingSink::~DiscardingSink() {
    // Set before the join, or the thread would loop for ever. With a device node no thread was
    // started, and joinable() is false.
    stopping_ = true;
    if (drain_.joinable()) {
        drain_.join();
    }
}

// lines_ is declared before previous_, so it is already constructed when the new sink, which
// appends to it, is installed. Captures that overlap must end in the reverse order of their start,
// as each puts back the sink it found.
LogCapture::LogCapture()
    : previous_(setLogSink([this](const std::string& line) { lines_.push_back(line); })) {}

LogCapture::~LogCapture() {
    setLogSink(previous_);
}

ModelSnapshot snapshotOf(const LatticeModel& m) {
    // Taken before the first getter and held until the return, so that the whole copy is made
    // under one lock.
    const LatticeModel::UiLock hold(m);
    ModelSnapshot s;
    s.state = m.getState();
    s.iMax = m.getIMax();
    s.jMax = m.getJMax();
    s.numTypes = m.getNumPixelTypes();
    s.numRules = m.getNumRules();
    for (int i = 0; i < s.iMax; ++i) {
        for (int j = 0; j < s.jMax; ++j) {
            // Site (i, j) lands at index i * jMax + j: in a 2 x 2 lattice, site (1, 0) is element
            // 2.
            s.sites.push_back(m.getSiteValue(i, j));
        }
    }
    for (int t = 0; t < s.numTypes; ++t) {
        s.names.push_back(m.getPixelName(t));
        for (const double v : {m.getPixelColorR(t), m.getPixelColorG(t), m.getPixelColorB(t),
                               m.getPixelPersistence(t), m.getPixelAlpha(t), m.getPixelField(t)}) {
            s.reals.push_back(bitsOf(v));
        }
        s.ints.insert(s.ints.end(), {m.getPixelImmobile(t), m.getPixelMasqueradeAs(t)});
        // The length keeps neighbouring lists apart. Without it, {1, 2} followed by {3} would
        // flatten to the same numbers as {1} followed by {2, 3}.
        s.lists.push_back(m.getAccessibleRuleCount(t));
        for (int k = 0; k < m.getAccessibleRuleCount(t); ++k) {
            s.lists.push_back(m.getAccessibleRule(t, k));
        }
        s.history.push_back(bitsOf(m.getMobileHistoryMax(t)));
        for (int i = 0; i < s.iMax; ++i) {
            for (int j = 0; j < s.jMax; ++j) {
                s.history.push_back(bitsOf(m.getMobileHistory(t, i, j)));
            }
        }
    }
    for (int r = 0; r < s.numRules; ++r) {
        s.names.push_back(m.getRuleName(r));
        // Rule parameters follow the six reals of each type: with two types, rule 0 is at index
        // 12.
        s.reals.push_back(bitsOf(m.getRuleParam(r)));
        s.ints.insert(s.ints.end(), {m.getRuleDisabled(r), m.getRuleIgnoreEnergy(r),
                                     m.getRuleType(r), m.getRulePixelA(r), m.getRulePixelB(r),
                                     m.getRuleFacNum(r), m.getRuleFacPixel(r)});
    }
    // Runs over the full matrices and not just the types in use, so a stray write to an unused
    // entry shows up too.
    for (int a = 0; a < MaxPixelTypes; ++a) {
        for (int b = 0; b < MaxPixelTypes; ++b) {
            s.live.push_back(bitsOf(m.getPixelIntConstant(a, b)));
            s.backup.push_back(bitsOf(m.getPixelIntConstantBCK(a, b)));
        }
    }
    return s;
}

uint64_t bitsOf(double value) {
    return std::bit_cast<uint64_t>(value);
}

// GoogleTest finds this by argument-dependent lookup when it prints a snapshot. Reals, matrices
// and history appear as the integers of their bit patterns: 1.0 reads 4607182418800017408.
void PrintTo(const ModelSnapshot& s, std::ostream* out) {
    using ::testing::PrintToString;
    *out << "{state " << s.state << ", " << s.iMax << " x " << s.jMax << ", " << s.numTypes
         << " types, " << s.numRules << " rules, sites " << PrintToString(s.sites) << ", names "
         << PrintToString(s.names) << ", reals " << PrintToString(s.reals) << ", ints "
         << PrintToString(s.ints) << ", live " << PrintToString(s.live) << ", backup "
         << PrintToString(s.backup) << ", lists " << PrintToString(s.lists) << ", history "
         << PrintToString(s.history) << "}";
}

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty string, just
// as an empty file does.
std::string readFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFileText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string bondedPairText() {
    return readFileText(std::filesystem::path(QUORLITH_FILES_TEST_DATA) / "bonded_pair.quorlith");
}

// Must stay in step with bonded_pair.quorlith: a value changed here needs the same change there.
// The rule calls use index 0, so the model must come in without rules of its own.
void buildBondedPair(LatticeModel& m) {
    m.initializeLatticeModel(2, 2, 2);
    const int sites[2][2] = {{0, 1}, {1, 0}};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            m.setSiteValue(i, j, sites[i][j]);
        }
    }
    m.reinitHistory(0);
    m.reinitHistory(1);
    m.setPixelName(0, "Vacancy");
    m.setPixelColor(0, 0.0, 0.0, 0.0);
    m.setPixelName(1, "Atom");
    m.setPixelColor(1, 0.25, 0.5, 0.75);
    m.setPixelPersistence(1, 0.9);
    m.makeNewRule("Bond", RuleInteraction, 1, 1);
    m.setRuleParam(0, -1.5);
    m.setInteractionParams(0, -1.5);
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further line feed, find gives npos and the minimum turns it into the end of
        // the text. Thus "a\n\n" gives "a" and "", while an empty text gives no lines.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Ends each line with a line feed, the last one included, so it restores a split text exactly only
// if that was empty or ended in one: "a\nb" comes back as "a\nb\n".
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace quorlith::testing
