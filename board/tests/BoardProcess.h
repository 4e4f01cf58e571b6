// The built vorelin-board run as a child in a private runtime directory, as the panel meets it.
#pragma once

#include "Errno.h"
#include "PortRegistry.h"
#include "PtyFixture.h"
#include "RuntimeDir.h"
#include "TimedRead.h"
#include "UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#ifndef VORELIN_BOARD_BINARY
#error "VORELIN_BOARD_BINARY must name the vorelin-board executable"
#endif

namespace vorelin::board::testing {

using namespace std::chrono_literals;
using pty::Clock;
using pty::UniqueFd;

// Generous: only reached when something is broken, never waited out by a passing test.
inline constexpr std::chrono::milliseconds kPatience = 10s;

// One simulator process, its stdout read line by line.
class BoardRun {
public:
    explicit BoardRun(const QStringList& args)
    {
        process_.setProgram(QStringLiteral(VORELIN_BOARD_BINARY));
        process_.setArguments(args);
        // No display of the tester's: these runs are of the log, and must not open windows on a desktop.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process_.setProcessEnvironment(environment);
        process_.start();
        if (!process_.waitForStarted(static_cast<int>(kPatience.count()))) {
            throw std::runtime_error("cannot start vorelin-board: " + process_.errorString().toStdString());
        }
    }

    BoardRun(const BoardRun&) = delete;
    BoardRun& operator=(const BoardRun&) = delete;
    // A failing test must leave no simulator behind.
    ~BoardRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(static_cast<int>(kPatience.count()));
        }
    }

    [[nodiscard]] qint64 Pid() const { return process_.processId(); }

    void Signal(int signal) const
    {
        if (::kill(static_cast<pid_t>(process_.processId()), signal) != 0) {
            pty::ThrowErrno("kill");
        }
    }

    // The next line on stdout without its '\n', or nothing when none came in time or the output ended.
    [[nodiscard]] std::optional<std::string> ReadLine()
    {
        const auto deadline = Clock::now() + kPatience;
        while (!process_.canReadLine()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || !process_.waitForReadyRead(static_cast<int>(left))) {
                return std::nullopt;
            }
        }
        return process_.readLine().chopped(1).toStdString();
    }

    // The exit code once the process has ended by itself, or nothing (still running, or killed).
    [[nodiscard]] std::optional<int> Wait()
    {
        if (process_.state() != QProcess::NotRunning
            && !process_.waitForFinished(static_cast<int>(kPatience.count()))) {
            return std::nullopt;
        }
        if (process_.exitStatus() != QProcess::NormalExit) {
            return std::nullopt;
        }
        return process_.exitCode();
    }

    [[nodiscard]] bool Running() const { return process_.state() == QProcess::Running; }

    // What the process wrote to stderr so far; all of it once Wait() returned.
    [[nodiscard]] std::string Stderr() { return process_.readAllStandardError().toStdString(); }

private:
    QProcess process_;
};

// Each test gets its own runtime directory, for the simulators it starts and for this process's own
// ReadRegistrations(), and gives the old one back.
class BoardProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorelin::testing::TestApp();
        runtime_ = std::make_unique<vorelin::testing::RuntimeDir>();
        registrations = RegistrationDirectory();
    }
    void TearDown() override { runtime_.reset(); }

    [[nodiscard]] static std::unique_ptr<BoardRun> Launch(const QStringList& args = {})
    {
        return std::make_unique<BoardRun>(args);
    }

    [[nodiscard]] std::string PathOf(const QString& name) const
    {
        return QFile::encodeName(QDir(registrations).filePath(name)).toStdString();
    }
    [[nodiscard]] std::string LinkPath(int port) const { return PathOf(RegistrationLinkName(port)); }
    [[nodiscard]] std::string LockPath(int port) const { return PathOf(RegistrationLockName(port)); }

    // Waits for a simulator's start line; returns the device it announced, after checking its link.
    [[nodiscard]] std::string Start(BoardRun& board, int port) const;

    [[nodiscard]] UniqueFd OpenPort(int port) const
    {
        UniqueFd fd(::open(LinkPath(port).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!fd) {
            pty::ThrowErrno("open " + LinkPath(port));
        }
        return fd;
    }

    QString registrations;

private:
    std::unique_ptr<vorelin::testing::RuntimeDir> runtime_;
};

inline std::string BoardProcess::Start(BoardRun& board, int port) const
{
    const auto line = board.ReadLine();
    EXPECT_TRUE(line.has_value()) << "no start line; stderr: " << board.Stderr();
    static const std::regex kStart(R"(vorelin-board: COM(\d+) -> (/dev/pts/\d+)（Ctrl\+C で止まります）)");
    std::smatch match;
    const std::string text = line.value_or("");
    EXPECT_TRUE(std::regex_match(text, match, kStart)) << text;
    if (match.empty()) {
        return {};
    }
    EXPECT_EQ(match[1].str(), std::to_string(port));
    std::error_code ec;
    EXPECT_EQ(std::filesystem::read_symlink(LinkPath(port), ec), match[2].str()) << ec.message();
    return match[2].str();
}

inline void WriteAll(int fd, std::string_view data)
{
    if (const pty::WriteEnd end = pty::WriteAll(fd, data, Clock::now() + kPatience); !end.Whole(data)) {
        errno = end.error;
        pty::ThrowErrno("write");
    }
}

[[nodiscard]] inline std::string ReadBytes(int fd, std::size_t count)
{
    return pty::ReadUntil(fd, count, Clock::now() + kPatience);
}

} // namespace vorelin::board::testing
