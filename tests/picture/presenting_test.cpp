#include "hosts/picture/presenting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hosts::picture {
namespace {

struct BeforeCase {
  const char* asked;
  bool has_framebuffer, has_direct_rendering;
  std::optional<PresentPath> path;
};

class PathBeforeOpenGlTest : public ::testing::TestWithParam<BeforeCase> {};

TEST_P(PathBeforeOpenGlTest, IsKnownWhenAskedOrWhenThereIsNoGraphicsCardToAsk) {
  const BeforeCase& c = GetParam();
  EXPECT_EQ(PathBeforeOpenGl({c.asked, c.has_framebuffer, c.has_direct_rendering}), c.path);
}

constexpr auto kRenderer = PresentPath::kRenderer;
constexpr auto kFramebuffer = PresentPath::kFramebuffer;

INSTANTIATE_TEST_SUITE_P(
    Facts, PathBeforeOpenGlTest,
    ::testing::Values(
        // Nothing asked: a display without direct rendering has only the processor.
        BeforeCase{nullptr, true, false, kFramebuffer},
        // With it, OpenGL is asked what it is.
        BeforeCase{nullptr, true, true, std::nullopt},
        // A driver without pixels of its own (Wayland, KMS/DRM) has only its renderer.
        BeforeCase{nullptr, false, false, kRenderer}, BeforeCase{"0", false, false, kRenderer},
        // SDL's spellings for no acceleration, and for acceleration by any renderer.
        BeforeCase{"0", true, true, kFramebuffer}, BeforeCase{"false", true, true, kFramebuffer},
        BeforeCase{"Software", true, true, kFramebuffer}, BeforeCase{"1", true, false, kRenderer},
        BeforeCase{"opengl", true, false, kRenderer}));

struct RendererCase {
  const char* gl_renderer;
  PresentPath path;
};

class PathForRendererTest : public ::testing::TestWithParam<RendererCase> {};

TEST_P(PathForRendererTest, GivesWayOnlyToARasteriserOnTheProcessor) {
  const RendererCase& c = GetParam();
  EXPECT_EQ(PathForRenderer({nullptr, true, true}, c.gl_renderer), c.path);
  EXPECT_EQ(IsSoftwareRasteriser(c.gl_renderer), c.path == kFramebuffer);
  // Without pixels of its own, the renderer stays whatever it is.
  EXPECT_EQ(PathForRenderer({nullptr, false, true}, c.gl_renderer), kRenderer);
  // What the user asked for stands.
  EXPECT_EQ(PathForRenderer({"1", true, true}, c.gl_renderer), kRenderer);
}

INSTANTIATE_TEST_SUITE_P(
    Renderers, PathForRendererTest,
    ::testing::Values(RendererCase{"llvmpipe (LLVM 15.0.6, 256 bits)", kFramebuffer},
                      RendererCase{"softpipe", kFramebuffer},
                      RendererCase{"Mesa X11 swrast", kFramebuffer},
                      RendererCase{"Software Rasterizer", kFramebuffer},
                      RendererCase{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", kRenderer},
                      // LLVM compiles the card's programs here; it draws nothing itself.
                      RendererCase{"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49)",
                                   kRenderer},
                      RendererCase{"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", kRenderer},
                      // No OpenGL at all (SDL's software renderer): nothing to give way.
                      RendererCase{"", kRenderer}));

}  // namespace
}  // namespace hosts::picture
