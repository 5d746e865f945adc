#include "tools/render/render.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/start.h"
#include "demo/demo.h"
#include "hosts/memory/memory_host.h"
#include "tools/render/figure_recorder.h"

namespace render {

namespace {

// Lists each batch start and figure as it is drawn.
class FigureLister : public FigureRecorder {
 public:
  FigureLister(std::uint64_t last, std::FILE* listing) : FigureRecorder(last), listing_(listing) {}

 private:
  void BatchStarted() override { std::fputs("clear\n", listing_); }
  void FigureDrawn(const Figure& figure) override {
    std::fprintf(listing_, "%s\n", Describe(figure).c_str());
  }

  std::FILE* listing_;
};

}  // namespace

RenderResult Render(const Options& options, std::FILE* listing) {
  hosts::MemoryHost host;
  host.SetTimeOfDay(options.clock);
  console::StartConsole(host);
  for (const char key : options.keys) console::QueueKey(static_cast<std::uint8_t>(key), 0);
  FigureRecorder counter(options.figures);
  FigureLister lister(options.figures, listing);
  FigureRecorder& recorder = listing != nullptr ? lister : counter;
  console::SetDrawObserver(&recorder);
  RenderResult result;
  try {
    demo::RunDemo();
  } catch (const FigureRecorder::Stop&) {
  } catch (const hosts::MemoryHost::Exited&) {
    result.ended_by_itself = true;
    if (listing != nullptr) std::fputs("end\n", listing);
  }
  console::SetDrawObserver(nullptr);
  result.figures = recorder.figures();
  return result;
}

}  // namespace render
