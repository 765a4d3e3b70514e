// What quorlith-batch writes and leaves behind when paths collide, writes fail, signals arrive
// or two runs meet in one frames folder; run for real as a child process.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files/SystemFileReader.h"
#include "tests/batch/batch_fixture.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"
#include "tests/support/wait_until.h"

namespace quorlith::testing {
namespace {

/// The entries of `folder` that are neither frames nor in `expected`: what a run left behind.
std::vector<std::string> leftovers(const std::filesystem::path& folder,
                                   const std::vector<std::string>& expected) {
    std::vector<std::string> extra;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool frame = name.starts_with("frame-") && name.ends_with(".png");
        if (!frame && std::find(expected.begin(), expected.end(), name) == expected.end()) {
            extra.push_back(name);
        }
    }
    return extra;
}

/// The names in `folder`, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool opensAsSystem(const std::filesystem::path& file) {
    auto model = heapModel();
    return openSystemFile(file, *model).opened;
}

TEST_F(BatchRunner, RefusesOutputsThatNameOneFileOrTheInputHoweverSpelled) {
    std::filesystem::create_directory(dir_ / "sub");
    std::filesystem::create_directory(dir_ / "fr");
    writeFileText(dir_ / "old.quorlith", "old contents\n");
    std::filesystem::create_hard_link(dir_ / "old.quorlith", dir_ / "hard.quorlith");
    std::filesystem::create_symlink("o.quorlith", dir_ / "to-o");
    std::filesystem::create_symlink("in.quorlith", dir_ / "to-in");
    const std::string here = quoted(dir_.path().string());
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"--out o.quorlith --png ./o.quorlith", "--png and --out name the same file"},
        {"--out " + here + "/o.quorlith --png o.quorlith", "--png and --out name the same file"},
        {"--out sub/../o.quorlith --png o.quorlith", "--png and --out name the same file"},
        {"--out to-o --png o.quorlith", "--png and --out name the same file"},
        {"--out new/o.quorlith --png new/./o.quorlith", "--png and --out name the same file"},
        {"--out old.quorlith --png hard.quorlith", "--png and --out name the same file"},
        {"--out o.quorlith --png in.quorlith", "--png names the input file"},
        {"--out o.quorlith --png to-in", "--png names the input file"},
        {"--out ./sub/../in.quorlith", "--out names the input file"},
        {"--out fr/o.quorlith --frames fr",
         "--out is in the --frames folder, which holds frames only"},
        {"--out o.quorlith --png ./fr/../fr/p.png --frames fr/",
         "--png is in the --frames folder, which holds frames only"},
        {"--out o.quorlith --frames ./o.quorlith", "--frames and --out name the same file"},
    };
    const std::vector<std::string> before = dir_.entries();
    for (const auto& c : cases) {
        // A header on standard output would show that sweeps had begun.
        const BatchRun r = runInScratch("in.quorlith --sweeps 50 --every 1 " + c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_EQ(r.err, "quorlith-batch: " + c.message + " (see --help)\n") << c.arguments;
        EXPECT_EQ(r.out, "") << c.arguments;
        std::vector<std::string> after = dir_.entries();
        std::erase(after, "stdout");
        std::erase(after, "stderr");
        EXPECT_EQ(after, before) << c.arguments;
    }
    EXPECT_EQ(readFileText(dir_ / "old.quorlith"), "old contents\n");
    EXPECT_TRUE(opensAsSystem(input_));

    // Distinct files side by side, and the frames folder beside them, are fine.
    const BatchRun fine = runInScratch(
        "in.quorlith --sweeps 2 --out sub/o.quorlith --png sub/o.png --frames fr/../frames");
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_TRUE(opensAsSystem(dir_ / "sub/o.quorlith"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "frames/frame-000002.png"));
}

}  // namespace
}  // namespace quorlith::testing
