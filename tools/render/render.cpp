#include "tools/render/render.h"

#include <cerrno>
#include <cstring>

#include "console/drawing.h"
#include "console/start.h"
#include "demo/demo.h"
#include "figures/figure_recorder.h"
#include "hosts/memory/memory_host.h"

namespace render {

namespace {

// Thrown when the listing cannot be written, so that the run stops there.
struct ListingFailed {
  int error;
};

// Writes one line of the listing.
void List(std::FILE* listing, const std::string& line) {
  if (std::fputs(line.c_str(), listing) < 0 || std::fputc('\n', listing) < 0) {
    throw ListingFailed{errno};
  }
}

// Lists each batch start and figure as it is drawn, when there is a listing, and tells the
// watcher, when there is one.
class RunRecorder : public figures::FigureRecorder {
 public:
  RunRecorder(std::uint64_t last, std::FILE* listing, RunWatcher* watcher)
      : FigureRecorder(last), listing_(listing), watcher_(watcher) {}

 private:
  void BatchStarted() override {
    if (listing_ != nullptr) List(listing_, "clear");
  }
  void FigureDrawn(const figures::Figure& figure) override {
    if (listing_ != nullptr) List(listing_, figures::Describe(figure));
    if (watcher_ != nullptr) watcher_->Drawn(figures());
  }

  std::FILE* listing_;
  RunWatcher* watcher_;
};

}  // namespace

RenderResult Render(const Options& options, std::FILE* listing, RunWatcher* watcher) {
  hosts::MemoryHost host;
  host.SetTimeOfDay(options.clock);
  console::StartConsole(host);
  for (const char key : options.keys) console::QueueKey(static_cast<std::uint8_t>(key), 0);
  RunRecorder recorder(options.figures, listing, watcher);
  console::SetDrawObserver(&recorder);
  RenderResult result;
  try {
    try {
      demo::RunDemo();
    } catch (const figures::FigureRecorder::Stop&) {
    } catch (const hosts::MemoryHost::Exited&) {
      result.ended_by_itself = true;
      if (listing != nullptr) List(listing, "end");
    }
    if (listing != nullptr && std::fflush(listing) != 0) throw ListingFailed{errno};
  } catch (const ListingFailed& failed) {
    result.listing_failure = std::strerror(failed.error);
  }
  console::SetDrawObserver(nullptr);
  result.figures = recorder.figures();
  return result;
}

}  // namespace render
