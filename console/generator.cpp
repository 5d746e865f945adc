#include "console/generator.h"

#include <cstring>

namespace console {

namespace {

constexpr std::uint32_t kRandomMultiplier = 16598013;
constexpr std::uint32_t kRandomIncrement = 12820163;
constexpr std::uint32_t kRandomMask = (std::uint32_t{1} << kRandomBits) - 1;
constexpr float kRandomScale = static_cast<float>(std::uint32_t{1} << kRandomBits);

std::uint32_t random_state = kInitialRandomState;

}  // namespace

void SeedRandom(double value) {
  // As std::bit_cast, which Emscripten's library lacks.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const auto mixed = static_cast<std::uint32_t>(((bits >> 32) ^ (bits >> 48)) & 0xFFFF);
  random_state = (random_state & 0xFF) | (mixed << 8);
}

std::uint32_t NextRandomState() {
  random_state = (random_state * kRandomMultiplier + kRandomIncrement) & kRandomMask;
  return random_state;
}

float NextRandom() { return static_cast<float>(NextRandomState()) / kRandomScale; }

std::uint32_t GeneratorState() { return random_state; }

void SetGeneratorState(std::uint32_t state) { random_state = state & kRandomMask; }

}  // namespace console
