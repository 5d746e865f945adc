#include "tools/render/render.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/start.h"
#include "demo/demo.h"
#include "hosts/memory/memory_host.h"

namespace render {

namespace {

struct Stop {};

// Counts the figures as they are drawn, and lists them. A rectangle is its four sides: the first
// gives its corner and width, the second its height.
class FigureCounter : public console::DrawObserver {
 public:
  FigureCounter(std::uint64_t last, std::FILE* listing) : last_(last), listing_(listing) {}

  std::uint64_t figures() const { return figures_; }

  void OnClear() override {
    if (listing_ != nullptr) std::fputs("clear\n", listing_);
  }

  void OnCircle(int cx, int cy, int radius, int colour) override {
    if (listing_ != nullptr) std::fprintf(listing_, "circle %d %d %d %d\n", cx, cy, radius, colour);
    Drawn();
  }

  void OnLine(int x1, int y1, int x2, int y2, int colour) override {
    switch (++sides_) {
      case 1:
        left_ = x1;
        top_ = y1;
        right_ = x2;
        return;
      case 2:
        bottom_ = y2;
        return;
      case 3:
        return;
      default:
        sides_ = 0;
        if (listing_ != nullptr) {
          std::fprintf(listing_, "rectangle %d %d %d %d %d\n", left_, top_, right_ - left_,
                       bottom_ - top_, colour);
        }
        Drawn();
    }
  }

 private:
  void Drawn() {
    if (++figures_ == last_) throw Stop{};
  }

  std::uint64_t last_;
  std::FILE* listing_;
  std::uint64_t figures_ = 0;
  int sides_ = 0;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

}  // namespace

RenderResult Render(const Options& options, std::FILE* listing) {
  hosts::MemoryHost host;
  host.SetTimeOfDay(options.clock);
  console::StartConsole(host);
  for (const char key : options.keys) console::QueueKey(static_cast<std::uint8_t>(key), 0);
  FigureCounter counter(options.figures, listing);
  console::SetDrawObserver(&counter);
  RenderResult result;
  try {
    demo::RunDemo();
  } catch (const Stop&) {
  } catch (const hosts::MemoryHost::Exited&) {
    result.ended_by_itself = true;
    if (listing != nullptr) std::fputs("end\n", listing);
  }
  console::SetDrawObserver(nullptr);
  result.figures = counter.figures();
  return result;
}

}  // namespace render
