// Order statistics for the benchmark programs, which report medians and tails rather than means.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vorelin::bench {

// Nearest-rank percentile: a value that was actually observed, never an interpolation between two.
template <typename T> [[nodiscard]] T Percentile(std::vector<T> samples, double fraction)
{
    if (samples.empty()) {
        return T{};
    }
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

} // namespace vorelin::bench
