// The random numbers: a 24-bit linear congruential generator, seeded from the clock.
#pragma once

#include <cstdint>

namespace console {

inline constexpr std::uint32_t kInitialRandomState = 0x050000;
// The generator's state is this many bits wide; NextRandom gives it over 2^kRandomBits, exactly.
inline constexpr int kRandomBits = 24;

void SeedRandom(double value);
float NextRandom();
// The same step of the generator as NextRandom, giving the new state itself, for callers that
// work in whole numbers.
std::uint32_t NextRandomState();
// The generator's 24-bit state, for tests and tools that start it somewhere known.
std::uint32_t GeneratorState();
void SetGeneratorState(std::uint32_t state);

}  // namespace console
