#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace larkspan::bench {

// The one source of chance in a generated library. The standard engines give
// the same sequence on every platform, the standard distributions do not, so
// the mapping from raw numbers to ranges is done here: the same seed and
// size always write the same library.
class Dice final
{
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}

    // 0 <= result < n (n > 0).
    int below(int n) { return static_cast<int>((static_cast<std::uint64_t>(m_engine()) * static_cast<std::uint64_t>(n)) >> 32); }
    // lo <= result <= hi.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    // 0 <= result < 1.
    double unit() { return static_cast<double>(m_engine()) / 4294967296.0; }

    template <class T>
    const T &pick(const std::vector<T> &items) { return items[static_cast<size_t>(below(static_cast<int>(items.size())))]; }

private:
    std::mt19937 m_engine;
};

} // namespace larkspan::bench
