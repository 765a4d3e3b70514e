#pragma once
// The quorlith-batch executable run for real in a scratch folder, on a small facilitated system.

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "files/SystemFileWriter.h"
#include "tests/support/file_test_support.h"
#include "tests/support/heap_model.h"
#include "tests/support/sample_systems.h"

namespace quorlith::testing {

/// How many times fewer sweeps a run that must last a while makes here: ThreadSanitizer slows
/// sweeps down about 65 times.
#if defined(__SANITIZE_THREAD__)
constexpr long long kSlowdown = 50;
#else
constexpr long long kSlowdown = 1;
#endif

struct BatchRun {
    int status = -1;
    std::string out, err;
};

/// Runs quorlith-batch with a shell command line; in.quorlith holds the facilitated system.
class BatchRunner : public ::testing::Test {
protected:
    void SetUp() override {
        auto model = heapModel(samples::buildFacilitated, 12);
        input_ = dir_ / "in.quorlith";
        writeFileText(input_, writeSystemText(*model).text);
    }

    BatchRun run(const std::string& arguments) { return runFrom("", arguments); }

    /// run() from within the scratch folder, for paths relative to it.
    BatchRun runInScratch(const std::string& arguments) {
        return runFrom("cd " + quoted(dir_.path().string()) + " && ", arguments);
    }

    BatchRun runFrom(const std::string& prefix, const std::string& arguments) {
        const std::string command = prefix + quoted(QUORLITH_BATCH_EXE) + " " + arguments + " >" +
                                    path("stdout") + " 2>" + path("stderr");
        const int raw = std::system(command.c_str());
        BatchRun r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readFileText(dir_ / "stdout");
        r.err = readFileText(dir_ / "stderr");
        return r;
    }

    /// The path of `name` in the scratch folder, quoted for the shell.
    std::string path(const std::string& name) { return quoted((dir_ / name).string()); }

    /// `text` as one word for the shell, whatever it holds.
    static std::string quoted(const std::string& text) {
        std::string word = "'";
        for (const char c : text) {
            word += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return word + '\'';
    }

    TempDir dir_;
    std::filesystem::path input_;
};

}  // namespace quorlith::testing
