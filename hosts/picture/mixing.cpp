#include "hosts/picture/mixing.h"

namespace hosts::picture {

// Twice the lanes where the processor has them, chosen as the program loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__)
#define QUIBEL_WIDE_LANES __attribute__((target_clones("avx2", "default")))
#else
#define QUIBEL_WIDE_LANES
#endif

QUIBEL_WIDE_LANES void MixRows(const std::uint32_t* first, const std::uint32_t* second,
                               std::uint32_t weight, std::uint32_t* out, std::size_t width) {
  const auto* a = reinterpret_cast<const std::uint8_t*>(first);
  const auto* b = reinterpret_cast<const std::uint8_t*>(second);
  auto* mixed = reinterpret_cast<std::uint8_t*>(out);
  const auto keep = static_cast<std::uint16_t>(kWholeWeight - weight);
  const auto take = static_cast<std::uint16_t>(weight);
  for (std::size_t i = 0; i < width * sizeof(std::uint32_t); ++i) {
    mixed[i] = MixByte(a[i], b[i], keep, take);
  }
}

}  // namespace hosts::picture
