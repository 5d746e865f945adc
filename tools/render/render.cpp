#include "tools/render/render.h"

#include <cerrno>
#include <cstring>

#include "console/drawing.h"
#include "console/speed.h"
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
  RunRecorder(std::FILE* listing, RunWatcher* watcher) : listing_(listing), watcher_(watcher) {}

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

// Thrown by the console right after the last figure.
struct LastFigureDrawn {};

}  // namespace

RenderResult Render(const Options& options, std::FILE* listing, RunWatcher* watcher) {
  hosts::MemoryHost host;
  host.SetTimeOfDay(options.clock);
  console::StartConsole(host);
  for (const char key : options.keys) console::QueueKey(static_cast<std::uint8_t>(key), 0);
  // The console stops the run, at no cost between figures; the drawing is watched only for a
  // listing or a watcher.
  console::StopAfterFigure(options.figures, [] { throw LastFigureDrawn{}; });
  RunRecorder recorder(listing, watcher);
  if (listing != nullptr || watcher != nullptr) console::SetDrawObserver(&recorder);
  RenderResult result;
  try {
    try {
      demo::RunDemo();
    } catch (const LastFigureDrawn&) {
    } catch (const hosts::MemoryHost::Exited&) {
      result.ended_by_itself = true;
      if (listing != nullptr) List(listing, "end");
    }
    if (listing != nullptr && std::fflush(listing) != 0) throw ListingFailed{errno};
  } catch (const ListingFailed& failed) {
    result.listing_failure = std::strerror(failed.error);
  }
  console::SetDrawObserver(nullptr);
  return result;
}

}  // namespace render
