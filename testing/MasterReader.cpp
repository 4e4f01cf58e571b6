// The background reader of a pty master.
#include "MasterReader.h"

#include <algorithm>

namespace vorelin::testing {

MasterReader::MasterReader(int master)
    : thread_([this, master] { Run(master); })
{
}

MasterReader::~MasterReader()
{
    stop_ = true;
    thread_.join();
}

std::string MasterReader::WaitFor(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [&] { return bytes_.size() >= count; });
    return bytes_;
}

std::string MasterReader::WaitQuiet(std::chrono::milliseconds quiet)
{
    std::unique_lock lock(mutex_);
    for (std::size_t seen = bytes_.size();; seen = bytes_.size()) {
        if (!arrived_.wait_for(lock, quiet, [&] { return bytes_.size() != seen; })) {
            return bytes_;
        }
    }
}

std::optional<pty::Clock::time_point> MasterReader::ReachedAt(std::size_t count)
{
    const std::lock_guard lock(mutex_);
    const auto reached = std::find_if(
        arrivals_.begin(), arrivals_.end(), [count](const auto& arrival) { return arrival.first >= count; });
    if (reached == arrivals_.end()) {
        return std::nullopt;
    }
    return reached->second;
}

void MasterReader::Run(int master)
{
    while (!stop_) {
        std::string chunk;
        // Back as soon as anything came, so that each arrival carries its own time; a short deadline, so
        // that the destructor's stop is seen soon after it is asked for.
        const auto end =
            pty::ReadInto(chunk, master, {.count = 1, .deadline = pty::Clock::now() + std::chrono::milliseconds(20)});
        if (!chunk.empty()) {
            const auto now = pty::Clock::now();
            const std::lock_guard lock(mutex_);
            bytes_ += chunk;
            arrivals_.emplace_back(bytes_.size(), now);
            arrived_.notify_all();
        }
        if (end == pty::ReadEnd::Closed) {
            return;
        }
    }
}

} // namespace vorelin::testing
