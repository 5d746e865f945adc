#include "tools/render/animation.h"

#include <vector>

#include "console/screen.h"
#include "tools/render/gif_file.h"

namespace render {

namespace {

class AnimationFrames : public RunWatcher {
 public:
  AnimationFrames(const AnimationTiming& timing, GifAnimation& gif) : timing_(timing), gif_(gif) {
    // Before the first figure the graphics screen is black.
    const std::vector<std::uint8_t> black(
        static_cast<std::size_t>(console::kGraphicsWidth) * console::kGraphicsHeight, 0);
    AddFramesUpTo(0, black.data());
  }

  void Drawn(std::uint64_t figures) override {
    AddFramesUpTo(figures, console::CurrentScreen().pixels.data());
  }

  // The run ended early: its last screen, for one frame.
  void Ended() {
    if (next_ >= timing_.Frames()) return;
    gif_.Add(console::CurrentScreen().pixels.data(), timing_.Centiseconds(next_));
  }

 private:
  void AddFramesUpTo(std::uint64_t figures, const std::uint8_t* pixels) {
    for (; next_ < timing_.Frames() && timing_.FiguresBefore(next_) <= figures; ++next_) {
      gif_.Add(pixels, timing_.Centiseconds(next_));
    }
  }

  const AnimationTiming& timing_;
  GifAnimation& gif_;
  std::uint64_t next_ = 0;
};

}  // namespace

std::string RenderAnimation(const Options& options, const AnimationTiming& timing,
                            std::FILE* listing, std::FILE* file, RenderResult& result) {
  GifAnimation gif(file);
  AnimationFrames frames(timing, gif);
  // The last frame's figures; none at all when every frame comes before the first is due.
  Options run = options;
  run.figures = timing.FiguresBefore(timing.Frames() - 1);
  if (run.figures > 0) {
    result = Render(run, listing, &frames);
    // The animation is not kept when the listing beside it failed.
    if (!result.listing_failure.empty()) return result.listing_failure;
    if (result.ended_by_itself) frames.Ended();
  }
  return gif.Finish();
}

}  // namespace render
