// A pty master drained on a thread of its own, for tests and benchmarks that press faster than they read.
#pragma once

#include "TimedRead.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorelin::testing {

// A pty holds only a few KiB: without a reader, a long burst of presses would block the panel's send.
// Reads until destroyed or the other end hangs up.
class MasterReader {
public:
    explicit MasterReader(int master);
    ~MasterReader();
    MasterReader(const MasterReader&) = delete;
    MasterReader& operator=(const MasterReader&) = delete;

    // What has come so far, once `count` bytes came or `timeout` passed.
    [[nodiscard]] std::string WaitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Everything, once nothing more has come for `quiet`: for proving that nothing extra was sent.
    [[nodiscard]] std::string WaitQuiet(std::chrono::milliseconds quiet);
    // When the byte that brought the total to `count` arrived, if it has.
    [[nodiscard]] std::optional<pty::Clock::time_point> ReachedAt(std::size_t count);

private:
    void Run(int master);

    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string bytes_;
    std::vector<std::pair<std::size_t, pty::Clock::time_point>> arrivals_; // the total after each read, and when
    std::thread thread_; // last: started once everything it touches exists
};

} // namespace vorelin::testing
