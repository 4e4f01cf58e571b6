// Order statistics for whoever reports medians and tails rather than means: the replay's lateness and
// the benchmark programs. In the lowest library, so that every part reaches the one definition.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vorelin {

// Nearest rank over samples already in ascending order: a value that was actually observed, never an
// interpolation between two. The first for an empty fraction, the largest for 1.
template <typename T> [[nodiscard]] T NearestRank(const std::vector<T>& sorted, double fraction)
{
    if (sorted.empty()) {
        return T{};
    }
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// The same over samples in any order.
template <typename T> [[nodiscard]] T Percentile(std::vector<T> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    return NearestRank(samples, fraction);
}

} // namespace vorelin
