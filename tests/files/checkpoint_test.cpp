// Checkpoints: a model resumed from one sweeps on exactly as the model it was taken from, and a
// state that does not belong to its system file, or is broken, is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/Checkpoint.h"
#include "files/SystemFileReader.h"
#include "files/SystemFileWriter.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"
#include "tests/support/sample_systems.h"

namespace quorlith::testing {
namespace {

/// Sweeps `model` `sweeps` times; returns the system text after them.
std::string sweptText(LatticeModel& model, int sweeps) {
    for (int k = 0; k < sweeps; ++k) {
        model.sweepOnceWithoutHistory();
    }
    return writeSystemText(model).text;
}

class CheckpointTest : public ::testing::Test {
protected:
    TempDir dir_;
    std::filesystem::path checkpoint_ = dir_ / "run.quorlith";
};

TEST_F(CheckpointTest, AResumedModelSweepsOnExactlyAsTheOriginal) {
    for (const samples::NamedSystem& system : samples::allSystems()) {
        SCOPED_TRACE(system.name);
        const Ran0 saved = fRan0Source();
        fRan0Reseed(4242);
        auto original = heapModel(system.build, 40);
        // A parameter and a field that ten decimals cannot hold, as a computed setting gives.
        original->setRuleParam(0, 1.0 / 3.0);
        original->setPixelField(0, -2.0 / 7.0);
        sweptText(*original, 7);
        const RunSettings settings{4242, {"a=1", "b c=2"}, true, 5};
        ASSERT_EQ(writeCheckpoint(checkpoint_, *original, 7, settings), "");
        const std::string expected = sweptText(*original, 20);

        fRan0Reseed(99);  // another process: the source elsewhere
        auto resumed = heapModel();
        const ResumedRun run = resumeCheckpoint(checkpoint_, *resumed);
        ASSERT_EQ(run.fault, "");
        EXPECT_EQ(run.sweepsDone, 7);
        EXPECT_EQ(run.settings.seed, 4242u);
        EXPECT_EQ(run.settings.settings, settings.settings);
        EXPECT_TRUE(run.settings.remake);
        EXPECT_EQ(run.settings.every, 5);
        EXPECT_EQ(resumed->getRuleParam(0), 1.0 / 3.0);
        EXPECT_EQ(resumed->getPixelField(0), -2.0 / 7.0);
        EXPECT_EQ(sweptText(*resumed, 20), expected);
        fRan0Source() = saved;
    }
}

TEST_F(CheckpointTest, TheSystemFileOpensAsAnyOtherAndTheStateNamesItsHash) {
    auto model = heapModel(samples::buildIsing, 16);
    ASSERT_EQ(writeCheckpoint(checkpoint_, *model, 0, {}), "");
    EXPECT_EQ(readFileText(checkpoint_), writeSystemText(*model).text);
    auto opened = heapModel();
    const ReadOutcome read = openSystemFile(checkpoint_, *opened, FileDigest::Sha256);
    ASSERT_TRUE(read.opened);
    const std::string state = readFileText(checkpointStatePath(checkpoint_));
    EXPECT_EQ(state.rfind("quorlith-checkpoint 1\nsystem-sha256 " + read.sha256 + "\n", 0), 0u);
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"run.quorlith", "run.quorlith.state"}));
}

TEST_F(CheckpointTest, RefusesAStateThatDoesNotBelongToItsSystemOrIsBroken) {
    auto model = heapModel(samples::buildIsing, 16);
    ASSERT_EQ(writeCheckpoint(checkpoint_, *model, 3, {}), "");
    const std::string system = readFileText(checkpoint_);
    const std::string state = readFileText(checkpointStatePath(checkpoint_));
    // The state with the line of `key` replaced by `line`.
    const auto replaced = [&state](const std::string& key, const std::string& line) {
        std::string text = state;
        const size_t at = text.find("\n" + key + " ") + 1;
        return text.replace(at, text.find('\n', at) - at, line);
    };
    const std::string statePath = checkpointStatePath(checkpoint_).string();
    // A site changed in the system file: the hash no longer matches.
    std::string otherSystem = system;
    otherSystem[otherSystem.find("\n0\n") + 1] = '1';
    const struct {
        std::string system, state, fault;
    } cases[] = {
        {otherSystem, state,
         statePath + ": it belongs to another system file than " + checkpoint_.string() +
             " (the SHA-256 differs)"},
        {system, "quorlith-checkpoint 2\n",
         statePath + ": not a checkpoint's state (its first line is not 'quorlith-checkpoint 1')"},
        {system, replaced("random-selected", "random-selected 98"),
         statePath + ": the random source's state is not one it can be in"},
        {system, replaced("fields", "fields 1p+0 1p+0 1p+0"),
         statePath + ": line 8: 'fields' needs 2 numbers, not 3"},
        {system, replaced("fields", "fields nan 1p+0"),
         statePath + ": a real that is not a finite number"},
        {system, replaced("sweeps", "sweeps 3x"),
         statePath + ": line 3: 'sweeps' holds something that is not a number"},
        {system, state.substr(0, state.find("random-table")),
         statePath + ": line 14: 'random-table' is missing"},
    };
    for (const auto& c : cases) {
        writeFileText(checkpoint_, c.system);
        writeFileText(checkpointStatePath(checkpoint_), c.state);
        auto resumed = heapModel();
        EXPECT_EQ(resumeCheckpoint(checkpoint_, *resumed).fault, c.fault);
    }
    std::filesystem::remove(checkpointStatePath(checkpoint_));
    auto resumed = heapModel();
    EXPECT_EQ(resumeCheckpoint(checkpoint_, *resumed).fault,
              statePath + ": missing, unreadable or larger than any state");

    // Past a mebibyte a state is refused unread; at it, read (the bytes after its last line are
    // not looked at). Sparse: nothing is written.
    writeFileText(checkpoint_, system);
    writeFileText(checkpointStatePath(checkpoint_), state);
    std::filesystem::resize_file(checkpointStatePath(checkpoint_), (1 << 20) + 1);
    EXPECT_EQ(resumeCheckpoint(checkpoint_, *resumed).fault,
              statePath + ": missing, unreadable or larger than any state");
    std::filesystem::resize_file(checkpointStatePath(checkpoint_), 1 << 20);
    EXPECT_EQ(resumeCheckpoint(checkpoint_, *resumed).fault, "");
}

}  // namespace
}  // namespace quorlith::testing
