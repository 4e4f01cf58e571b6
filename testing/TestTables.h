// What every test program's tables and waits share: a row printed and named by its own name, and a
// wait for what another process makes true.
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

namespace vorelin::testing {

template <typename Row>
concept NamedRow = requires(const Row& row)
{
    std::string_view(row.name);
};

// GoogleTest prints a failing row as its name rather than as its bytes. Its lookup finds this
// through a `using vorelin::testing::PrintTo;` beside the row.
template <NamedRow Row> void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// INSTANTIATE_TEST_SUITE_P's last argument: each case named by its row.
struct RowName {
    template <typename Info> [[nodiscard]] std::string operator()(const Info& info) const
    {
        return std::string(info.param.name);
    }
};

// Polls `condition` until it holds or the time runs out; for what another process or thread makes
// true, which no event of ours announces. Returns whether it came to hold.
[[nodiscard]] inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
    std::chrono::milliseconds poll = std::chrono::milliseconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
    return true;
}

} // namespace vorelin::testing
