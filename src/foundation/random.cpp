/*
 * Draws bounded integers from any uniform source, seeds a std::mt19937 from the random device and
 * the clock, and cycles through scripted values.
 */
#include "foundation/random.h"

#include <chrono>
#include <cmath>

namespace fw {

int IUniformRandom::RandomInt(int lo, int hi)
{
    if (hi == lo)
        return lo;
    // For lo < hi the result lies in [lo, hi): lo = 1, hi = 7 and Random() = 0.5 give 1 + floor(3)
    // = 4.
    return lo + int(std::floor(Random() * (double(hi) - double(lo))));
}

TSystemRandom::TSystemRandom()
{
    std::random_device device;
    const auto tick = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    std::seed_seq seed{device(), device(), std::uint32_t(tick), std::uint32_t(tick >> 32)};
    FEngine.seed(seed);
}

std::uint32_t TScriptedRandom::Next()
{
    ++FCalls;
    // An empty script yields 0 but still counts the call.
    if (FValues.empty())
        return 0;
    const std::uint32_t value = FValues[FNext];
    FNext = (FNext + 1) % FValues.size();
    return value;
}

} // namespace fw
