#pragma once

// Dependency-free on purpose: the demonstration service splits its discounts with it too, so that
// the client's instalments and the service's account agree to the franc.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane::shares {

// `total` split over `weights` in proportion: each share rounded down, then the units left over
// one each to the largest remainders, the earlier weight first among equals. The shares sum
// exactly to `total`, so lines each showing their share add up to the whole. A weight of 0 gets
// nothing; without a positive sum of weights every share is 0.
inline std::vector<std::int64_t> byLargestRemainder(std::int64_t total, const std::vector<std::int64_t>& weights) {
    std::vector<std::int64_t> shares(weights.size(), 0);
    __int128 base = 0;
    for (const std::int64_t w : weights)
        base += w;
    if (base <= 0)
        return shares;
    struct Remainder {
        __int128 rest;
        std::size_t index;
    };
    std::vector<Remainder> rests;
    rests.reserve(weights.size());
    __int128 given = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] == 0)
            continue;
        const __int128 exact = static_cast<__int128>(weights[i]) * total;
        __int128 quotient = exact / base;
        __int128 rest = exact % base;
        if (rest < 0) {
            rest += base;
            quotient -= 1;
        }
        shares[i] = static_cast<std::int64_t>(quotient);
        given += quotient;
        rests.push_back({rest, i});
    }
    // The floors fall short of the total by fewer units than there are shares.
    const __int128 missing = static_cast<__int128>(total) - given;
    if (missing <= 0)
        return shares;
    const auto leftover = static_cast<std::size_t>(std::min<__int128>(missing, rests.size()));
    std::partial_sort(rests.begin(), rests.begin() + static_cast<std::ptrdiff_t>(leftover), rests.end(),
                      [](const Remainder& a, const Remainder& b) {
                          return a.rest != b.rest ? a.rest > b.rest : a.index < b.index;
                      });
    for (std::size_t k = 0; k < leftover; ++k)
        shares[rests[k].index] += 1;
    return shares;
}

} // namespace korvane::shares
