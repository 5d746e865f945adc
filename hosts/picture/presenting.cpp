#include "hosts/picture/presenting.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>

namespace hosts::picture {

namespace {

std::string Lowercase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// SDL's own spellings of "no acceleration" for the window's pixels.
bool AsksForNoAcceleration(std::string_view asked) {
  const std::string lower = Lowercase(asked);
  return lower == "0" || lower == "false" || lower == "software";
}

}  // namespace

std::optional<PresentPath> PathBeforeOpenGl(const DisplayFacts& facts) {
  if (!facts.has_framebuffer) return PresentPath::kRenderer;
  if (facts.acceleration_asked != nullptr) {
    return AsksForNoAcceleration(facts.acceleration_asked) ? PresentPath::kFramebuffer
                                                           : PresentPath::kRenderer;
  }
  if (!facts.has_direct_rendering) return PresentPath::kFramebuffer;
  return std::nullopt;
}

PresentPath PathForRenderer(const DisplayFacts& facts, std::string_view gl_renderer) {
  if (const std::optional<PresentPath> known = PathBeforeOpenGl(facts)) return *known;
  return IsSoftwareRasteriser(gl_renderer) ? PresentPath::kFramebuffer : PresentPath::kRenderer;
}

bool IsSoftwareRasteriser(std::string_view gl_renderer) {
  // Mesa names them so in GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"; the classic
  // swrast calls itself "Software Rasterizer".
  const std::string lower = Lowercase(gl_renderer);
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (lower.find(name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace hosts::picture
