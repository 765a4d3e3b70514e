// The writer: the exact text of the format, and saves that fail without touching an old file.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "files/SystemFileWriter.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"

namespace quorlith::testing {
namespace {

TEST(SystemFileWriter, WritesTheBondedPairByteForByte) {
    auto model = heapModel(buildBondedPair);
    const SystemText written = writeSystemText(*model);
    ASSERT_EQ(written.fault, "");
    // The reader's tests rely on this same text, so it ties both sides to one fixed form of the
    // format.
    EXPECT_EQ(written.text, bondedPairText());
}

TEST(SystemFileWriter, ListsSitesWithTheFirstIndexOuterAndCountsEveryLine) {
    auto model = heapModel();
    // Six types on a 2 by 3 lattice give every site a value of its own, 3 * i + j. With the loops
    // the wrong way round the file would list 0, 3, 1, 4, 2, 5.
    model->initializeLatticeModel(6, 2, 3);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) {
            model->setSiteValue(i, j, 3 * i + j);
        }
    }
    const std::vector<std::string> lines = splitLines(writeSystemText(*model).text);
    // The 4 are the two sizes, the type count and the rule count. Then come 6 sites and 9 lines
    // for each type or rule, here 4 + 6 + 54 = 64.
    ASSERT_EQ(lines.size(), 4u + 2 * 3 + 9 * (6 + 0));
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9),
              (std::vector<std::string>{"2", "3", "6", "0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(lines.back(), "0") << "a system without rules ends with the rule count 0";
}

// Reals must be printf's "%.10f" digits exactly, whatever their size.
TEST(SystemFileWriter, WritesRealsAsPrintfDoesWithTenDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    // -4e-11 rounds to zero at ten decimals but keeps its minus sign, as -0.0 does. 1e20 is too
    // large for a 64-bit integer, so its digits cannot come from a simple integer conversion.
    const Case cases[] = {
        {0.5, "0.5000000000"},
        {-0.25, "-0.2500000000"},
        {2.0 / 3.0, "0.6666666667"},
        {-4e-11, "-0.0000000000"},
        {-0.0, "-0.0000000000"},
        {0.0, "0.0000000000"},
        {1e20, "100000000000000000000.0000000000"},
        {-10.0, "-10.0000000000"},
    };
    auto model = heapModel();
    // With one site and one type the field stands at index 12: three counts, one site and the
    // type's eight earlier lines come before it.
    model->initializeLatticeModel(1, 1, 1);
    for (const Case& c : cases) {
        model->setPixelField(0, c.value);
        EXPECT_EQ(splitLines(writeSystemText(*model).text).at(12), c.text) << c.value;
    }

    std::mt19937_64 random(7);
    // Exponents from -15 to 25 reach from values that vanish at ten decimals to values with 26
    // digits before the point. The fixed seed repeats the same values in each run.
    std::uniform_real_distribution<double> exponent(-15.0, 25.0);
    for (int k = 0; k < 2000; ++k) {
        const double value = (k % 2 ? -1.0 : 1.0) * std::pow(10.0, exponent(random));
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.10f", value);
        model->setPixelField(0, value);
        ASSERT_EQ(splitLines(writeSystemText(*model).text).at(12), expected);
    }
}

TEST(SystemFileWriter, WritesNamesAsHeldAndWildcardsAsMinusOne) {
    auto model = heapModel();
    model->initializeLatticeModel(2, 1, 1);
    model->setPixelName(0, "");
    model->setPixelName(1, "  two\tblanks \r");
    model->makeNewRule("", RuleIrreversibleFlip, -1, 1);
    model->setInteractionRuleDisabled(0, 1);
    const std::vector<std::string> lines = splitLines(writeSystemText(*model).text);
    // 4 counts, 1 site and 9 lines for each of two types and one rule make 32 lines.
    ASSERT_EQ(lines.size(), 4u + 1 + 9 * 3);
    // Type 0 starts at index 4, after three counts and one site, and type 1 nine lines later at
    // 13.
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[6], "-1") << "masquerades as none";
    EXPECT_EQ(lines[13], "  two\tblanks \r");
    // From index 22 on come the rule count and the nine lines of rule 0: empty name, disabled 1,
    // ignore-energy 0, type 0, end points -1 and 1, parameter, facilitation count and facilitation
    // type.
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + 22, lines.end()),
        (std::vector<std::string>{"1", "", "1", "0", "0", "-1", "1", "0.0000000000", "0", "0"}));
}

struct Refusal {
    // Becomes the name of the test case, so it must be unique and hold letters and digits only.
    const char* label;
    // Puts one bad value into a valid bonded pair. A plain function pointer is enough because the
    // lambdas capture nothing.
    void (*spoil)(LatticeModel&);
    // The reason expected in the outcome; the log does not show it.
    const char* fault;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.label;
}

class SaveRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(SaveRefusal, LogsFailureAndLeavesTheOldFile) {
    TempDir dir;
    const auto target = dir / "system.quorlith";
    writeFileText(target, "old contents\n");
    auto model = heapModel(buildBondedPair);
    GetParam().spoil(*model);
    // Taken after the model was spoilt, so the comparison at the end asks only whether the save
    // changed anything.
    const ModelSnapshot before = snapshotOf(*model);

    LogCapture log;
    const SaveOutcome outcome = saveSystemFile(*model, target);
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.fault, GetParam().fault);
    // The log gets this general line whatever the cause; the cause itself is found only in the
    // outcome's fault.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"writeUsingSavePanel failed"});
    EXPECT_EQ(readFileText(target), "old contents\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"system.quorlith"}) << "no temporary left";
    EXPECT_EQ(snapshotOf(*model), before);
}

// The setters accept these values, so the save has to find them. A line feed inside or at the end
// of a name would shift the lines after it, and \x80 is 128, the first byte above the limit of
// 127.
INSTANTIATE_TEST_SUITE_P(
    BadModels, SaveRefusal,
    ::testing::Values(
        Refusal{"LineFeedInPixelName", [](LatticeModel& m) { m.setPixelName(1, "At\nom"); },
                "pixel type 1 name holds a line feed"},
        Refusal{"AccentInPixelName", [](LatticeModel& m) { m.setPixelName(0, "Caf\xC3\xA9"); },
                "pixel type 0 name holds a byte above 127"},
        Refusal{"LineFeedEndingRuleName", [](LatticeModel& m) { m.setRuleName(0, "Bond\n"); },
                "rule 0 name holds a line feed"},
        Refusal{"HighByteInRuleName", [](LatticeModel& m) { m.setRuleName(0, "\x80"); },
                "rule 0 name holds a byte above 127"},
        Refusal{"NanField", [](LatticeModel& m) { m.setPixelField(1, std::nan("")); },
                "pixel type 1 field is not a finite number"},
        Refusal{"InfiniteParameter", [](LatticeModel& m) { m.setRuleParam(0, -INFINITY); },
                "rule 0 parameter is not a finite number"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SystemFileWriter, RefusesAModelWithoutLattice) {
    const auto model = heapModel();
    // The capture covers both calls below, and one line is expected in all: writeSystemText
    // reports its fault without logging, and only the save logs.
    LogCapture log;
    EXPECT_EQ(writeSystemText(*model).fault, "the model has no lattice");
    TempDir dir;
    EXPECT_FALSE(saveSystemFile(*model, dir / "x.quorlith").saved);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"writeUsingSavePanel failed"});
    EXPECT_TRUE(dir.entries().empty());
}

TEST(SystemFileWriter, FailsAtUnwritableLocationsWithoutLeavingAnything) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    // A file inside the folder shows that a save aimed at the folder neither replaces nor empties
    // it.
    writeFileText(dir / "folder" / "inside", "kept");
    auto model = heapModel(buildBondedPair);
    for (const auto& target : {dir / "missing" / "x.quorlith", dir / "folder"}) {
        LogCapture log;
        const SaveOutcome outcome = saveSystemFile(*model, target);
        EXPECT_FALSE(outcome.saved) << target;
        // Only the presence of a reason is checked, not its wording.
        EXPECT_NE(outcome.fault, "");
        EXPECT_EQ(log.lines(), std::vector<std::string>{"writeUsingSavePanel failed"});
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"folder"});
    EXPECT_EQ(readFileText(dir / "folder" / "inside"), "kept");
}

// A device that fills up mid-write, without a device: a child process whose file size limit lies
// halfway through the new text (SIGXFSZ ignored, so that write() fails with EFBIG) saves through
// the real writer.
TEST(SystemFileWriter, AWriteThatFailsLeavesTheOldFileAsItWasAndNoTemporary) {
    TempDir dir;
    const auto target = dir / "system.quorlith";
    const std::string old = "old contents\n";
    writeFileText(target, old);
    auto model = heapModel(buildBondedPair);
    // Half the new text fits and half does not, so the write must fail after it has begun.
    const rlim_t limit = writeSystemText(*model).text.size() / 2;
    ASSERT_GT(limit, old.size()) << "the limit must cut the new text, not the old";
    // The child's exit status: 0 the save failed as a write that does not fit, 1 it reported
    // success, 2 it failed otherwise, 3 the limit could not be set.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit is set in a child because it holds for the whole process and, with the hard limit
    // lowered too, could not simply be raised again for the tests that follow.
    if (child == 0) {
        // By default this signal ends the process, which would hide how the writer deals with a
        // failed write.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0) {
            ::_exit(3);
        }
        const LogCapture quiet;
        // The child leaves through _exit right after the save. A normal return would run the
        // destructors of its copies of the test's objects and go on with the remaining tests in a
        // second process.
        const SaveOutcome outcome = saveSystemFile(*model, target);
        ::_exit(outcome.saved                                               ? 1
                : outcome.fault.find("File too large") != std::string::npos ? 0
                                                                            : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if a signal ended the child; only after a normal exit does the status below mean
    // anything.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "0: failed as a write that does not fit";
    // The parent looks at the directory itself once the child is gone, so it sees what the failed
    // save really left on disk.
    EXPECT_EQ(readFileText(target), old);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"system.quorlith"}) << "no temporary left";
}

TEST(SystemFileWriter, ReplacesAnExistingFileKeepingItsPermissions) {
    TempDir dir;
    const auto target = dir / "system.quorlith";
    writeFileText(target, "old contents\n");
    // The mode is set by hand so that the check below compares with a known value and not with
    // whatever the process's umask gives a new file.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    auto model = heapModel(buildBondedPair);
    LogCapture log;
    ASSERT_TRUE(saveSystemFile(*model, target).saved);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(readFileText(target), bondedPairText());
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // st_mode also holds the file type; the mask keeps only the permission bits and the set-ID and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"system.quorlith"});
}

}  // namespace
}  // namespace quorlith::testing
