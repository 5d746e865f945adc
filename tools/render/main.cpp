// quibel-tanvor-render: draws the demo's figures for a given clock reading, without a display.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "console/screen.h"
#include "hosts/common/options.h"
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

int ComplainOfUsage(const std::string& problem) {
  return Complain(problem + ". Try 'quibel-tanvor-render --help'.");
}

// Whether `path` names the file that standard output writes to.
bool IsStandardOutput(const std::string& path) {
  struct stat named {};
  struct stat output {};
  return stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &output) == 0 &&
         named.st_dev == output.st_dev && named.st_ino == output.st_ino;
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
      argc > 1 ? std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1))
               : std::span<const char* const>());
  const render::Options& options = parsed.options;
  if (options.help || options.version) {
    const int error =
        hosts::WriteAnswer(options.help ? render::UsageText() : render::VersionText());
    // A reader that leaves early, as head does, has read what it wanted.
    if (error == 0 || error == EPIPE) return 0;
    return Complain(std::string("cannot write the answer to standard output: ") +
                    std::strerror(error));
  }
  if (!parsed.error.empty()) return ComplainOfUsage(parsed.error);
  // The image replaces its file, which would take the listing with it.
  if (options.list && options.out && IsStandardOutput(*options.out)) {
    return Complain("the listing on standard output goes to '" + hosts::Escaped(*options.out) +
                    "', which the image replaces");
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
