// quibel-tanvor-render: draws the demo's figures for a given clock reading, without a display.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "console/screen.h"
#include "tools/render/animation.h"
#include "tools/render/options.h"
#include "tools/render/output_file.h"
#include "tools/render/png_file.h"
#include "tools/render/render.h"

namespace {

// Bad arguments, and output that could not be written.
constexpr int kFailed = 2;

int Complain(const std::string& problem) {
  std::fprintf(stderr, "quibel-tanvor-render: %s\n", problem.c_str());
  return kFailed;
}

// A standard stream closed at the start would be the next file opened, and the listing or the
// complaints would go into the image: each such one is held by a descriptor that takes no
// writing, so that writing it fails as writing a closed one does.
void HoldClosedStandardStreams() {
  for (const int fd : {0, 1, 2}) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
  }
}

}  // namespace

int main(int argc, char** argv) {
  HoldClosedStandardStreams();
  const render::ParsedOptions parsed = render::ParseOptions(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  if (!parsed.error.empty()) return Complain(parsed.error);
  const render::Options& options = parsed.options;
  if (options.help) {
    if (std::fputs(render::kUsage.data(), stdout) < 0 || std::fflush(stdout) != 0) {
      return Complain(std::string("cannot write the usage to standard output: ") +
                      std::strerror(errno));
    }
    return 0;
  }
  std::FILE* listing = options.list ? stdout : nullptr;
  if (options.animation) {
    const render::AnimationTiming timing{options.speed, options.fps, options.seconds};
    render::RenderResult result;
    const std::string problem = render::WriteOutputFile(*options.out, [&](std::FILE* file) {
      return render::RenderAnimation(options, timing, listing, file, result);
    });
    if (!result.listing_failure.empty()) {
      return Complain("cannot write the listing to standard output: " + result.listing_failure);
    }
    return problem.empty() ? 0 : Complain(problem);
  }
  const render::RenderResult result = render::Render(options, listing);
  if (!result.listing_failure.empty()) {
    return Complain("cannot write the listing to standard output: " + result.listing_failure);
  }
  if (options.out) {
    const std::string problem = render::WriteScreenPng(*options.out, console::CurrentScreen());
    if (!problem.empty()) return Complain(problem);
  }
  return 0;
}
