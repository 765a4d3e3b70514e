// Temporary files that saves killed mid-write left beside their target: removed by the next save
// or open of that target when their process is gone, kept while it runs, and nothing else touched.

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"

namespace quorlith::testing {
namespace {

/// A PID that no process can have: above the kernel's largest.
pid_t pidThatCannotRun() {
    std::ifstream in("/proc/sys/kernel/pid_max");
    long pidMax = 0;
    in >> pidMax;
    EXPECT_GT(pidMax, 0) << "no /proc/sys/kernel/pid_max";
    return static_cast<pid_t>(pidMax + 1);
}

struct Trigger {
    const char* name;
    /// Saves or opens `target`; whether that succeeded.
    std::function<bool(const std::filesystem::path& target)> act;
};

void PrintTo(const Trigger& t, std::ostream* out) {
    *out << t.name;
}

class StaleTemporaries : public ::testing::TestWithParam<Trigger> {};

TEST_P(StaleTemporaries, AreRemovedWhenTheirProcessIsGoneAndNothingElseIs) {
    TempDir dir;
    const std::filesystem::path target = dir / "s.quorlith";
    writeFileText(target, bondedPairText());

    const std::string dead = std::to_string(pidThatCannotRun());
    const std::string live = std::to_string(::getpid());
    const std::vector<std::string> stale = {".s.quorlith.tmp-" + dead + "-0",
                                            ".s.quorlith.tmp-2147483646-17"};
    const std::vector<std::string> kept = {
        ".s.quorlith.tmp-" + live + "-5",   // this process: a write may be in progress
        ".s.quorlith.tmp-1-0",              // init, always running
        ".t.quorlith.tmp-" + dead + "-0",   // another target's
        ".s.quorlith.tmp-" + dead,          // not a name the writer makes
        ".s.quorlith.tmp-" + dead + "-0x",  //
        ".s.quorlith.tmp-0" + dead + "-0",  //
        "s.quorlith.tmp-" + dead + "-0",    //
        ".s.quorlith-" + dead + "-0",       //
    };
    // A large half-written system, as a save killed mid-write leaves it.
    const std::string halfWritten(1 << 20, '0');
    for (const auto& names : {stale, kept}) {
        for (const std::string& name : names) {
            writeFileText(dir / name, halfWritten);
        }
    }
    // A folder or a link under a stale name is not a file the writer made.
    const std::string folder = ".s.quorlith.tmp-" + dead + "-1";
    const std::string link = ".s.quorlith.tmp-" + dead + "-2";
    std::filesystem::create_directory(dir / folder);
    std::filesystem::create_symlink(".s.quorlith.tmp-" + live + "-5", dir / link);

    const LogCapture quiet;
    ASSERT_TRUE(GetParam().act(target));

    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {folder, link, "s.quorlith"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.entries(), expected);
    EXPECT_EQ(readFileText(dir / kept.front()), halfWritten);
}

INSTANTIATE_TEST_SUITE_P(SaveAndOpen, StaleTemporaries,
                         ::testing::Values(Trigger{"Save",
                                                   [](const std::filesystem::path& target) {
                                                       auto model = heapModel(buildBondedPair);
                                                       return saveSystemFile(*model, target).saved;
                                                   }},
                                           Trigger{"Open",
                                                   [](const std::filesystem::path& target) {
                                                       auto model = heapModel();
                                                       return openSystemFile(target, *model).opened;
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorlith::testing
