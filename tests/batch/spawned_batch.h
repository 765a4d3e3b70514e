#pragma once
// quorlith-batch started as a child process the test watches while it runs: its standard output
// on a pipe that the test reads line by line (or on a file), and optionally with signals ignored
// and a file-size limit, as a caller such as nohup or `ulimit -f` would start it.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorlith::testing {

/// How the child starts, beyond its arguments.
struct Launch {
    std::vector<int> ignoredSignals;      ///< set to SIG_IGN before exec, inherited as nohup does
    std::optional<rlim_t> fileSizeLimit;  ///< RLIMIT_FSIZE in bytes, as `ulimit -f` sets it
    std::filesystem::path stdoutFile;     ///< standard output on this file; empty: on a pipe
};

/// A run still going at the end is killed.
class SpawnedBatch {
public:
    SpawnedBatch(const std::vector<std::string>& arguments, const std::filesystem::path& errPath,
                 const Launch& launch = {}) {
        int pipeEnds[2] = {-1, -1};
        if (launch.stdoutFile.empty() && ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipe");
        }
        // Everything the child needs is made before fork: after it, only async-signal-safe calls.
        std::vector<std::string> words{QUORLITH_BATCH_EXE};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const std::string errFile = errPath.string();
        const std::string outFile = launch.stdoutFile.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = outFile.empty()
                                ? pipeEnds[1]
                                : ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
                ::dup2(err, STDERR_FILENO) < 0) {
                ::_exit(126);
            }
            for (const int signal : launch.ignoredSignals) {
                ::signal(signal, SIG_IGN);
            }
            if (launch.fileSizeLimit) {
                const rlimit limit{*launch.fileSizeLimit, *launch.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (pipeEnds[1] >= 0) {
            ::close(pipeEnds[1]);
        }
        out_ = pipeEnds[0];
        if (pid_ < 0) {
            throw std::runtime_error("no fork");
        }
    }
    ~SpawnedBatch() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        closeOutput();
    }
    SpawnedBatch(const SpawnedBatch&) = delete;
    SpawnedBatch& operator=(const SpawnedBatch&) = delete;

    /// The next line of its standard output, or nothing if none came within `patience`.
    std::optional<std::string> readLine(std::chrono::milliseconds patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{out_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char buffer[4096];
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) {
                return std::nullopt;
            }
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    /// Closes the test's end of the pipe, as a reader that goes away does.
    void closeOutput() {
        if (out_ >= 0) {
            ::close(out_);
            out_ = -1;
        }
    }

    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

    /// Sends `signal` (0: none) and waits for the process to end; its wait status.
    int interrupt(int signal) {
        if (signal != 0) {
            ::kill(pid_, signal);
        }
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

    /// Waits for the process to end by itself; its wait status. A run still going after
    /// `patience` is killed (and so reports SIGKILL), so that a regression fails, not hangs.
    int wait(std::chrono::milliseconds patience = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return interrupt(SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace quorlith::testing
