// The COMn link that lets the panel find the simulator's device, owned for as long as the simulator runs.
#pragma once

#include "UniqueFd.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vorelin::board {

// <runtime>/vorelin, the directory the panel reads its registrations from; empty when Qt knows no runtime
// location.
[[nodiscard]] std::filesystem::path RegistrationDirectory();

enum class ClaimFailure {
    Taken, // a running simulator holds the number
    NotALink, // COMn exists and is no symbolic link: somebody else's file, left alone
    SystemError, // the directory or the files could not be made
};

class Registration;

struct ClaimResult;

// Owns COMn -> device and the locked pid file COMn.pid beside it. The lock, not the pid inside, tells
// whether the owner still runs: it dies with the process however it ends, and a recycled pid cannot hold it.
class Registration {
public:
    // Creates directory (mode 0700) when missing. A registration whose owner no longer runs is replaced.
    [[nodiscard]] static ClaimResult Claim(const std::filesystem::path& directory, int port, const std::string& device);

    Registration(Registration&& other) noexcept = default;
    Registration& operator=(Registration&& other) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    // Removes the link, unless somebody re-pointed it meanwhile, and the pid file.
    ~Registration();

    [[nodiscard]] const std::filesystem::path& LinkPath() const noexcept { return link_; }
    [[nodiscard]] const std::filesystem::path& PidPath() const noexcept { return pidFile_; }
    [[nodiscard]] const std::string& Device() const noexcept { return device_; }

private:
    Registration(std::filesystem::path link, std::filesystem::path pidFile, std::string device, UniqueFd lock);
    void Remove() noexcept;

    std::filesystem::path link_;
    std::filesystem::path pidFile_;
    std::string device_;
    UniqueFd lock_;
};

struct ClaimResult {
    std::optional<Registration> registration; // set on success
    ClaimFailure failure = ClaimFailure::SystemError;
    std::string message; // on failure, why; on success, what stale registration was replaced, if any
};

[[nodiscard]] std::string LinkName(int port);
[[nodiscard]] std::string PidFileName(int port);

} // namespace vorelin::board
