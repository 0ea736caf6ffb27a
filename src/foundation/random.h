#pragma once
// Uniform random numbers: a source of 32-bit numbers and the two ways the program draws from it.

#include <cstdint>
#include <random>
#include <vector>

namespace fw {

class IUniformRandom {
public:
    virtual ~IUniformRandom() = default;
    // The next uniform 32-bit number.
    virtual std::uint32_t Next() = 0;

    // r / 2^32, in [0, 1).
    double Random() { return double(Next()) / 4294967296.0; }
    // lo + floor(Random() * (hi - lo)); lo when hi = lo.
    int RandomInt(int lo, int hi);
};

// std::mt19937, seeded once from std::random_device and the clock (or from a given seed).
class TSystemRandom final : public IUniformRandom {
public:
    TSystemRandom();
    explicit TSystemRandom(std::uint32_t seed) : FEngine(seed) {}
    std::uint32_t Next() override { return std::uint32_t(FEngine()); }

private:
    std::mt19937 FEngine;
};

// Returns the given numbers in turn, from the start again after the last (tests).
class TScriptedRandom final : public IUniformRandom {
public:
    explicit TScriptedRandom(std::vector<std::uint32_t> values) : FValues(std::move(values)) {}
    std::uint32_t Next() override;
    int Calls() const { return FCalls; }

private:
    std::vector<std::uint32_t> FValues;
    std::size_t FNext = 0;
    int FCalls = 0;
};

} // namespace fw
