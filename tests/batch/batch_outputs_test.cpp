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
#include "tests/batch/spawned_batch.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"
#include "tests/support/wait_until.h"

namespace quorlith::testing {
namespace {

// Starts the batch executable as a child process in a scratch folder, then judges it by its wait
// status, its standard error and the files it leaves there. Runs that may simply finish go through
// the fixture's shell command, which returns once the child has ended. Runs that must be met
// halfway go through SpawnedBatch, which hands out output lines while the child works. Reading
// those lines is also the synchronisation: a test takes the header, and often the row for sweep 0
// and one more, before it sends a signal, closes the pipe or starts a rival run.
const std::string kIsing =
    (std::filesystem::path(QUORLITH_EXAMPLES_DIR) / "ising-ferromagnet-near-critical.quorlith")
        .string();

/// The entries of `folder` that are neither frames nor in `expected`: what a run left behind.
std::vector<std::string> leftovers(const std::filesystem::path& folder,
                                   const std::vector<std::string>& expected) {
    // Names come out in directory order, which is unspecified, so callers compare the result with
    // an empty list only. A name in `expected` that is absent from the folder is not reported, and
    // a folder that does not exist makes the iterator throw.
    std::vector<std::string> extra;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Both ends of the name must match: "frame-000002.png" is skipped, while a half-written
        // "frame-000002.png.tmp" would be reported. Only the name is looked at, not the picture
        // inside.
        const bool frame = name.starts_with("frame-") && name.ends_with(".png");
        if (!frame && std::find(expected.begin(), expected.end(), name) == expected.end()) {
            extra.push_back(name);
        }
    }
    return extra;
}

// Reads the file into a model of its own that is dropped afterwards, so the answer says whether
// the whole file loads and leaves nothing behind for the next check.
bool opensAsSystem(const std::filesystem::path& file) {
    auto model = heapModel();
    return openSystemFile(file, *model).opened;
}

TEST_F(BatchRunner, RefusesOutputsThatNameOneFileOrTheInputHoweverSpelled) {
    std::filesystem::create_directory(dir_ / "sub");
    std::filesystem::create_directory(dir_ / "fr");
    writeFileText(dir_ / "old.quorlith", "old contents\n");
    // Two directory entries for one file: no cleaning up of the path text can show that they are
    // the same, so this case needs the files themselves compared.
    std::filesystem::create_hard_link(dir_ / "old.quorlith", dir_ / "hard.quorlith");
    // The target is relative to the link's own folder and does not exist yet, so to-o dangles. The
    // match with o.quorlith has to be found without either file being there.
    std::filesystem::create_symlink("o.quorlith", dir_ / "to-o");
    std::filesystem::create_symlink("in.quorlith", dir_ / "to-in");
    // Also dangling at first. The refused cases must leave it so, and the accepted run at the end
    // creates sub/c.quorlith through it.
    std::filesystem::create_symlink("sub/c.quorlith", dir_ / "to-c");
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
        // A checkpoint is FILE and FILE.state, beside the file that FILE names.
        {"--out c.quorlith.state --checkpoint c.quorlith",
         "--checkpoint's state and --out name the same file"},
        {"--out o.quorlith --png sub/../c.quorlith.state --checkpoint ./c.quorlith",
         "--checkpoint's state and --png name the same file"},
        {"--out o.quorlith --record sub/c.quorlith.state --checkpoint to-c",
         "--checkpoint's state and --record name the same file"},
        {"--out o.quorlith --checkpoint c.quorlith --frames c.quorlith.state",
         "--frames and --checkpoint's state name the same file"},
    };
    // Taken before the first run, so it lacks the stdout and stderr files that the shell
    // redirections create; these are erased from the later listing before the two are compared.
    const std::vector<std::string> before = dir_.entries();
    for (const auto& c : cases) {
        // A header on standard output would show that sweeps had begun.
        const BatchRun r = runInScratch("in.quorlith --sweeps 50 --every 1 " + c.arguments);
        // Exit status 2 marks a run refused before it starts; the tests below expect 1 when a
        // started run cannot write.
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_EQ(r.err, "quorlith-batch: " + c.message + " (see --help)\n") << c.arguments;
        EXPECT_EQ(r.out, "") << c.arguments;
        std::vector<std::string> after = dir_.entries();
        std::erase(after, "stdout");
        std::erase(after, "stderr");
        EXPECT_EQ(after, before) << c.arguments;
    }
    // The hard link shares these contents, so a run that had opened either name for writing would
    // show here even though the list of names stayed the same.
    EXPECT_EQ(readFileText(dir_ / "old.quorlith"), "old contents\n");
    EXPECT_TRUE(opensAsSystem(input_));

    // Distinct files side by side, and the frames folder beside them, are fine; so is the state
    // of a link's name, which is not the checkpoint's.
    const BatchRun fine = runInScratch(
        "in.quorlith --sweeps 2 --out sub/o.quorlith --png sub/o.png --frames "
        "fr/../frames --checkpoint to-c --record to-c.state");
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_TRUE(opensAsSystem(dir_ / "sub/o.quorlith"));
    // Two sweeps give frames 0, 1 and 2, so number 2 is the last one. The folder was spelled
    // fr/../frames, which lands beside fr and not inside it.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "frames/frame-000002.png"));
    // The checkpoint follows to-c into sub, and its state goes beside it as sub/c.quorlith.state.
    // That leaves the name to-c.state free for the record, which is why this run is accepted.
    EXPECT_TRUE(opensAsSystem(dir_ / "sub/c.quorlith"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "sub/c.quorlith.state"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "to-c.state"));
}

TEST_F(BatchRunner, KeepsAnInheritedIgnoreOfHangupAndFinishesTheRun) {
    SpawnedBatch batch(
        {kIsing, "--sweeps", "1500", "--every", "300", "--out", (dir_ / "out.quorlith").string()},
        dir_ / "stderr", Launch{{SIGHUP}, {}, {}});
    EXPECT_EQ(batch.readLine(kPatience), std::optional<std::string>("sweep,Up,Down,energy,unlike"));
    // A missing line becomes an empty string, which fails the comparison instead of throwing.
    // rfind with position 0 is a starts-with test: it gives 0 on a match and npos otherwise.
    ASSERT_EQ(batch.readLine(kPatience).value_or("").rfind("0,", 0), 0u)
        << "the row before sweep 1";
    // This is the row for sweep 300, so the signal below arrives after sweeping has begun and not
    // during start-up.
    ASSERT_TRUE(batch.readLine(kPatience).has_value()) << "no row while the run goes on";
    const int status = batch.interrupt(SIGHUP);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<std::string> rows;
    // Rows still waiting in the pipe can be read after the child has ended, so they are collected
    // only once its status is known.
    while (const std::optional<std::string> row = batch.readLine(kPatience)) {
        rows.push_back(*row);
    }
    // Rows fall on sweeps 0, 300, 600, 900, 1200 and 1500. Two were read before the signal, which
    // leaves four, the last for sweep 1500.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.back().rfind("1500,", 0), 0u) << rows.back();
    EXPECT_TRUE(opensAsSystem(dir_ / "out.quorlith"));
    EXPECT_EQ(readFileText(dir_ / "stderr"), "");
}

/// Writes that fail the way a full disk makes them fail: past the file-size limit (EFBIG), with
/// SIGXFSZ ignored by the caller or left to its default, which would end the run unless caught.
TEST_F(BatchRunner, AWriteThatFailsEndsTheRunWithExit1AndReplacesNothing) {
    const std::string lattice =
        (std::filesystem::path(QUORLITH_EXAMPLES_DIR) / "lattice-gas-phase-separation.quorlith")
            .string();
    const std::string out = (dir_ / "out.quorlith").string();
    const std::string png = (dir_ / "out.png").string();
    // The limit picks which write fails. With 8192 bytes the small system would fit, so only the
    // CSV can overflow, after roughly 400 of its 20-byte rows. With 34500 the 33.0 KB system fits
    // and the 35.5 KB picture does not, which shows that a good first output is held back when a
    // later one fails.
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        rlim_t limit;
        std::string fault;  // the start of the message; it ends "File too large"
    } cases[] = {
        // The CSV of 3000 sweeps is 60 KB, the system under 2 KB.
        {"the CSV",
         {input_.string(), "--sweeps", "3000", "--every", "1", "--out", out},
         8192,
         "cannot write standard output: "},
        // The system is 33 KB.
        {"the system", {lattice, "--sweeps", "2", "--out", out}, 8192, "cannot write " + out},
        // The system (33.0 KB) fits, its picture (35.5 KB) does not: neither is written.
        {"the picture",
         {lattice, "--sweeps", "2", "--out", out, "--png", png, "--scale", "8"},
         34500,
         "cannot write " + png},
    };
    for (const auto& c : cases) {
        for (const bool ignored : {true, false}) {
            SCOPED_TRACE(std::string(c.what) +
                         (ignored ? ", SIGXFSZ ignored" : ", SIGXFSZ default"));
            // Put back for each pass, so that the check for old contents does not depend on what
            // the pass before it did.
            writeFileText(dir_ / "out.quorlith", "old contents\n");
            // Standard output goes to a file here because the file-size limit acts on regular
            // files; a pipe would take the whole CSV without an error.
            Launch launch{{}, c.limit, dir_ / "stdout"};
            if (ignored) {
                launch.ignoredSignals = {SIGXFSZ};
            }
            SpawnedBatch batch(c.arguments, dir_ / "stderr", launch);
            const int status = batch.wait();
            // An ordinary exit is required in both passes. With SIGXFSZ at its default, a child
            // that did not deal with the signal would show up as signalled instead.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            const std::string err = readFileText(dir_ / "stderr");
            EXPECT_EQ(err.rfind("quorlith-batch: " + c.fault, 0), 0u) << err;
            EXPECT_TRUE(err.ends_with(": File too large\n")) << err;
            EXPECT_EQ(readFileText(dir_ / "out.quorlith"), "old contents\n");
            // out.png is not in the expected list, so a finished picture is reported just like a
            // stray temporary file.
            EXPECT_EQ(leftovers(dir_.path(), {"in.quorlith", "out.quorlith", "stdout", "stderr"}),
                      std::vector<std::string>{});
        }
    }
}

TEST_F(BatchRunner, AReaderThatGoesAwayEndsTheRunAndReplacesNothing) {
    for (const bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE default");
        writeFileText(dir_ / "out.quorlith", "old contents\n");
        Launch launch;
        if (ignored) {
            launch.ignoredSignals = {SIGPIPE};
        }
        // A billion sweeps cannot end within the test, so the child can stop only because its
        // output is gone. A row every 100 sweeps makes it notice soon.
        SpawnedBatch batch({kIsing, "--sweeps", "1000000000", "--every", "100", "--out",
                            (dir_ / "out.quorlith").string(), "--png", (dir_ / "out.png").string()},
                           dir_ / "stderr", launch);
        ASSERT_EQ(batch.readLine(kPatience),
                  std::optional<std::string>("sweep,Up,Down,energy,unlike"));
        // With the reading end closed, the child's next write either raises SIGPIPE, which kills
        // it by default, or fails with a broken pipe error if the signal is ignored. The two
        // branches below expect exactly these endings.
        batch.closeOutput();
        const int status = batch.wait();
        if (ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_EQ(readFileText(dir_ / "stderr"),
                      "quorlith-batch: cannot write standard output: Broken pipe\n");
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
        }
        EXPECT_EQ(readFileText(dir_ / "out.quorlith"), "old contents\n");
        // The exact listing also proves that neither out.png nor a temporary file was left in the
        // folder.
        EXPECT_EQ(dir_.entries(),
                  (std::vector<std::string>{"in.quorlith", "out.quorlith", "stderr"}));
    }
}

TEST_F(BatchRunner, ARunKilledDuringItsSweepsLeavesNoFileBesideItsTargets) {
    SpawnedBatch batch({kIsing, "--sweeps", "1000000000", "--every", "300", "--out",
                        (dir_ / "out.quorlith").string(), "--png", (dir_ / "out.png").string()},
                       dir_ / "stderr");
    ASSERT_EQ(batch.readLine(kPatience), std::optional<std::string>("sweep,Up,Down,energy,unlike"));
    ASSERT_EQ(batch.readLine(kPatience).value_or("").rfind("0,", 0), 0u)
        << "the row before sweep 1";
    ASSERT_TRUE(batch.readLine(kPatience).has_value()) << "no row while the run goes on";
    // SIGKILL cannot be caught, so the child gets no chance to tidy up. The folder can be clean
    // afterwards only if nothing had been created beside the targets while the sweeps were
    // running.
    const int status = batch.interrupt(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"in.quorlith", "stderr"}));
}

TEST_F(BatchRunner, AnInterruptWhileFramesAreWrittenLeavesOnlyWholeFrames) {
    // A small lattice and a frame after every sweep: the frame thread makes files all the time,
    // so that signals land while one is being created or renamed.
    constexpr int kRounds = 8;
    // Counts on across the three signals, from 0 to 23, so each run gets a new frames folder; a
    // folder that already holds frames would be refused.
    int round = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (int k = 0; k < kRounds; ++k, ++round) {
            const std::filesystem::path frames = dir_ / ("frames-" + std::to_string(round));
            SpawnedBatch batch({input_.string(), "--sweeps", "1000000000", "--every", "20", "--out",
                                (dir_ / "out.quorlith").string(), "--frames", frames.string()},
                               dir_ / "stderr");
            // The header shows that the child is up and writing, so the delay below is counted
            // from there and not from the launch.
            ASSERT_EQ(batch.readLine(kPatience).value_or("").rfind("sweep,", 0), 0u);
            // Somewhere in the first hundreds of frames.
            std::this_thread::sleep_for(std::chrono::microseconds(500 * k));
            const int status = batch.interrupt(signal);
            // The child must end by the signal itself, not by an exit code, so that whoever
            // started it can see that it was interrupted.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(leftovers(frames, {}), std::vector<std::string>{})
                << "signal " << signal << ", round " << round;
        }
    }
    // The frames folders have to be listed because "frames-0" does not begin with "frame-" and so
    // is not taken for a frame. out.quorlith is left out on purpose: an interrupted run must not
    // write it.
    std::vector<std::string> expected{"in.quorlith", "stderr"};
    for (int k = 0; k < round; ++k) {
        expected.push_back("frames-" + std::to_string(k));
    }
    EXPECT_EQ(leftovers(dir_.path(), expected), std::vector<std::string>{});
}

TEST_F(BatchRunner, TwoRunsOnOneNewFramesFolderOneWritesTheOtherIsRefused) {
    // The order matters further down, where the replay swaps the folder by its place counted from
    // the end. The fixed seed is what makes the two runs comparable.
    const std::vector<std::string> first{kIsing,
                                         "--sweeps",
                                         "1500",
                                         "--every",
                                         "100",
                                         "--seed",
                                         "3",
                                         "--out",
                                         (dir_ / "a.quorlith").string(),
                                         "--frames",
                                         (dir_ / "movie").string(),
                                         "--frame-every",
                                         "100"};
    SpawnedBatch running(first, dir_ / "a.err");
    ASSERT_EQ(running.readLine(kPatience),
              std::optional<std::string>("sweep,Up,Down,energy,unlike"));
    ASSERT_EQ(running.readLine(kPatience).value_or("").rfind("0,", 0), 0u)
        << "the row before sweep 1";
    // By now the first run is sweeping and has claimed the folder. The second run has to start and
    // be refused before the first finishes its 1500 sweeps.
    ASSERT_TRUE(running.readLine(kPatience).has_value()) << "no row while the run goes on";
    // Another seed, so frames from this run would differ from the first run's and be caught by the
    // byte comparison below.
    const BatchRun second = run(quoted(kIsing) + " --sweeps 1500 --seed 4 --out " +
                                path("b.quorlith") + " --frames " + path("movie"));
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err, "quorlith-batch: cannot write " + (dir_ / "movie").string() + ": " +
                              (dir_ / "movie").string() +
                              " is taken by another run writing frames there; give each run a "
                              "folder of its own\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "b.quorlith"));
    const int status = running.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFileText(dir_ / "a.err");

    // Every frame is the first run's: the same run again writes the same bytes.
    std::vector<std::string> again = first;
    // Of the 13 arguments the third from the end, index 10, is the value of --frames. The replay
    // keeps a.quorlith as its output, which is harmless since the first run has ended.
    again[again.size() - 3] = (dir_ / "again").string();
    SpawnedBatch replay(again, dir_ / "again.err");
    ASSERT_EQ(replay.wait(), 0);
    const std::vector<std::string> listed = entriesOf(dir_ / "movie");
    // A frame every 100 sweeps from 0 to 1500 makes 16. The exact count also shows that no marker
    // of the claim stays in the folder.
    ASSERT_EQ(listed.size(), 16u);
    EXPECT_EQ(entriesOf(dir_ / "again"), listed);
    for (const std::string& name : listed) {
        EXPECT_EQ(readFileText(dir_ / "movie" / name), readFileText(dir_ / "again" / name)) << name;
    }

    // The folder is free again once the run has ended.
    const BatchRun later = run(quoted(kIsing) + " --sweeps 1 --out " + path("c.quorlith") +
                               " --frames " + path("movie"));
    // Status 1 and this message, instead of 2 and "taken by another run", show that the claim is
    // gone and that only the finished frames now stand in the way.
    EXPECT_EQ(later.status, 1);
    EXPECT_NE(later.err.find("already holds frames"), std::string::npos) << later.err;
}

TEST_F(BatchRunner, FramesThroughADanglingLinkGoToTheFolderItNames) {
    // Neither real nor real/frames exists, so the run has to create both levels at the place the
    // link points to.
    std::filesystem::create_symlink("real/frames", dir_ / "movie");
    const BatchRun r = run(path("in.quorlith") + " --sweeps 2 --out " + path("o.quorlith") +
                           " --frames " + path("movie"));
    ASSERT_EQ(r.status, 0) << r.err;
    // The link must survive: replacing it with a folder named movie would also give a successful
    // run, but with the frames in the wrong place.
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "movie"));
    EXPECT_EQ(
        entriesOf(dir_ / "real/frames"),
        (std::vector<std::string>{"frame-000000.png", "frame-000001.png", "frame-000002.png"}));
}

}  // namespace
}  // namespace quorlith::testing
