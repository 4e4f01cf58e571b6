// Scaffolding shared by the simulated board's tests: private directories, child processes, timed reads.
#pragma once

#include "UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

extern char** environ;

namespace vorelin::board::testing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: only reached when something is broken, never waited out by a passing test.
inline constexpr std::chrono::milliseconds kPatience = 10s;

[[noreturn]] inline void ThrowErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// A fresh directory of mode 0700 (what mkdtemp makes, and what Qt demands of a runtime directory).
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorelin-board-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ThrowErrno("mkdtemp");
        }
        path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    [[nodiscard]] const std::filesystem::path& Path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

[[nodiscard]] inline int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// True when fd becomes readable before the deadline.
[[nodiscard]] inline bool WaitReadable(int fd, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, RemainingMs(deadline));
        if (ready > 0) {
            return true;
        }
        if (ready == 0) {
            return false;
        }
        if (errno != EINTR) {
            ThrowErrno("poll");
        }
    }
}

// Exactly count bytes, or what arrived before the deadline.
[[nodiscard]] inline std::string ReadBytes(int fd, std::size_t count, std::chrono::milliseconds patience = kPatience)
{
    const auto deadline = Clock::now() + patience;
    std::string data;
    while (data.size() < count && WaitReadable(fd, deadline)) {
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - data.size()));
        if (n <= 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
}

inline void WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno("write");
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A program run with its own environment additions, stdout and stderr captured. Killed if still running at
// destruction, so a failing test leaves no process behind.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::string>& extraEnvironment)
    {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ThrowErrno("pipe2");
        }
        stdout_.Reset(out[0]);
        const UniqueFd outWrite(out[1]);
        if (::pipe2(err, O_CLOEXEC) != 0) {
            ThrowErrno("pipe2");
        }
        stderr_.Reset(err[0]);
        const UniqueFd errWrite(err[1]);

        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text = *entry;
            const bool overridden = std::any_of(extraEnvironment.begin(), extraEnvironment.end(), [&](const auto& e) {
                return text.substr(0, text.find('=') + 1) == std::string_view(e).substr(0, e.find('=') + 1);
            });
            if (!overridden) {
                environment.emplace_back(text);
            }
        }
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());

        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outWrite.Get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errWrite.Get(), STDERR_FILENO);
        const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            throw std::system_error(spawned, std::generic_category(), "posix_spawn " + program);
        }
        // Through syscall(): glibc 2.36 declares pidfd_open without C linkage for C++.
        pidfd_.Reset(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
        if (!pidfd_) {
            ThrowErrno("pidfd_open");
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            int ignored = 0;
            ::waitpid(pid_, &ignored, 0);
        }
    }

    [[nodiscard]] pid_t Pid() const noexcept { return pid_; }

    void Signal(int signal) const
    {
        if (::kill(pid_, signal) != 0) {
            ThrowErrno("kill");
        }
    }

    // The next line on stdout without its '\n', or nothing when none came in time or the output ended.
    [[nodiscard]] std::optional<std::string> ReadLine(std::chrono::milliseconds patience = kPatience)
    {
        const auto deadline = Clock::now() + patience;
        for (;;) {
            if (const auto end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            if (!WaitReadable(stdout_.Get(), deadline)) {
                return std::nullopt;
            }
            char buffer[512];
            const ssize_t n = ::read(stdout_.Get(), buffer, sizeof buffer);
            if (n <= 0) {
                return std::nullopt;
            }
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // The wait status once the process has ended, or nothing if it is still running after patience.
    [[nodiscard]] std::optional<int> Wait(std::chrono::milliseconds patience = kPatience)
    {
        if (!status_ && WaitReadable(pidfd_.Get(), Clock::now() + patience)) {
            int status = 0;
            if (::waitpid(pid_, &status, 0) == pid_) {
                status_ = status;
            }
        }
        return status_;
    }

    [[nodiscard]] bool Running() { return !Wait(0ms); }

    // What the process wrote to stderr: all of it once it has ended, what is there so far while it runs.
    [[nodiscard]] std::string Stderr()
    {
        const auto deadline = Clock::now() + (Running() ? 0ms : kPatience);
        std::string text;
        char buffer[512];
        while (WaitReadable(stderr_.Get(), deadline)) {
            const ssize_t n = ::read(stderr_.Get(), buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    pid_t pid_ = -1;
    UniqueFd pidfd_;
    UniqueFd stdout_;
    UniqueFd stderr_;
    std::string pending_;
    std::optional<int> status_;
};

[[nodiscard]] inline std::optional<int> ExitCode(std::optional<int> status)
{
    if (status && WIFEXITED(*status)) {
        return WEXITSTATUS(*status);
    }
    return std::nullopt;
}

} // namespace vorelin::board::testing
