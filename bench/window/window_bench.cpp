// The window's figures: the figure rate in the window beside the render tool's, how far the
// display lags the drawing, start-up to the first title frame, processor time during the title
// pause, Escape to exit, and resident memory; then, paced at a few speeds, the rate against the
// one asked, the processor's share and the drawing-to-screen lag. Run under an X server:
// bench/window/run.sh.
//
//   quibel-tanvor-window-bench PROGRAM [FIGURES]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/speed.h"
#include "console/start.h"
#include "demo/demo.h"
#include "hosts/memory/memory_host.h"
#include "hosts/window/window_host.h"
#include "tools/render/figure_recorder.h"

namespace {

using Clock = std::chrono::steady_clock;
using hosts::window::WindowHost;

double Milliseconds(Clock::duration length) {
  return std::chrono::duration<double, std::milli>(length).count();
}

using Stop = render::FigureRecorder::Stop;

// Times the figures from the first one drawn, and stops the run after `last`.
class FigureClock : public render::FigureRecorder {
 public:
  explicit FigureClock(std::uint64_t last) : FigureRecorder(last) {}
  Clock::duration Drawing() const { return end_ - start_; }
  Clock::time_point first_clear() const { return first_clear_; }
  const rusage& usage_at_clear() const { return usage_at_clear_; }

 private:
  void BatchStarted() override {
    if (!cleared_) {
      cleared_ = true;
      first_clear_ = Clock::now();
      getrusage(RUSAGE_SELF, &usage_at_clear_);
    }
  }
  void FigureDrawn(const render::Figure&) override {
    if (figures() == 1) start_ = Clock::now();
    if (figures() == last()) end_ = Clock::now();
  }

  bool cleared_ = false;
  Clock::time_point start_, end_, first_clear_;
  rusage usage_at_clear_{};
};

double ProcessorSeconds(const rusage& usage) {
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The render tool's run: the memory host, which never waits.
double MemoryFiguresPerSecond(std::uint64_t figures) {
  hosts::MemoryHost host;
  host.SetTimeOfDay({12, 0, 0, 50});
  console::StartConsole(host);
  FigureClock counter(figures);
  console::SetDrawObserver(&counter);
  try {
    demo::RunDemo();
  } catch (const Stop&) {
  }
  console::SetDrawObserver(nullptr);
  return figures / std::chrono::duration<double>(counter.Drawing()).count();
}

struct WindowRun {
  double figures_per_second = 0;
  hosts::window::PresentStats stats;
  double start_to_title_ms = 0;
  double title_pause_cpu_percent = 0;
};

// The window, with the console started on it; the benchmark ends when there is none.
std::unique_ptr<WindowHost> OpenWindow() {
  std::string why_not;
  std::unique_ptr<WindowHost> host =
      WindowHost::Open(hosts::StandardStreams::OfProcess(), &why_not);
  if (!host) {
    std::fprintf(stderr, "no window: %s\n", why_not.c_str());
    std::exit(1);
  }
  console::StartConsole(*host);
  return host;
}

WindowRun WindowFigures(std::uint64_t figures) {
  WindowRun run;
  const Clock::time_point opening = Clock::now();
  std::unique_ptr<WindowHost> host = OpenWindow();
  FigureClock counter(figures);
  console::SetDrawObserver(&counter);
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const Clock::time_point running = Clock::now();
  try {
    demo::RunDemo();
  } catch (const Stop&) {
  }
  console::SetDrawObserver(nullptr);
  run.stats = host->stats();
  run.figures_per_second = figures / std::chrono::duration<double>(counter.Drawing()).count();
  run.start_to_title_ms = Milliseconds(run.stats.first_present - opening);
  // From the start of the run to the first batch: the title, its frame and the pause.
  const double wall = std::chrono::duration<double>(counter.first_clear() - running).count();
  run.title_pause_cpu_percent =
      100.0 * (ProcessorSeconds(counter.usage_at_clear()) - ProcessorSeconds(before)) / wall;
  return run;
}

// Counts the figures from the first one drawn, and stops the run once `length` has passed;
// the processor time spent meanwhile, by the whole process and by the drawing thread.
class FigureTimer : public render::FigureRecorder {
 public:
  FigureTimer(WindowHost& host, Clock::duration length) : host_(host), length_(length) {}
  std::uint64_t timed() const { return figures() - 1; }  // the first one only started the clock
  Clock::duration Drawing() const { return end_ - start_; }
  double process_seconds() const { return process_seconds_; }
  double thread_seconds() const { return thread_seconds_; }

 private:
  static double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  }
  static double ProcessSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return ProcessorSeconds(usage);
  }
  void FigureDrawn(const render::Figure&) override {
    const Clock::time_point now = Clock::now();
    if (figures() == 1) {
      start_ = now;
      process_seconds_ = -ProcessSeconds();
      thread_seconds_ = -ThreadSeconds();
      host_.ResetStats();  // the window's presents from the first figure on
      return;
    }
    if (now - start_ < length_) return;
    end_ = now;
    process_seconds_ += ProcessSeconds();
    thread_seconds_ += ThreadSeconds();
    throw Stop{};
  }

  WindowHost& host_;
  Clock::duration length_;
  Clock::time_point start_, end_;
  double process_seconds_ = 0, thread_seconds_ = 0;
};

// The demo in the window at `speed` for `length` of drawing: the rate against the asked one, the
// processor's share (all threads; the drawing thread alone) and the drawing-to-screen lag.
void PacedWindow(std::uint32_t speed, Clock::duration length) {
  std::unique_ptr<WindowHost> host = OpenWindow();
  console::SetSpeed(speed);
  FigureTimer timer(*host, length);
  console::SetDrawObserver(&timer);
  try {
    demo::RunDemo();
  } catch (const Stop&) {
  }
  console::SetDrawObserver(nullptr);
  const hosts::window::PresentStats stats = host->stats();
  const double seconds = std::chrono::duration<double>(timer.Drawing()).count();
  const double rate = static_cast<double>(timer.timed()) / seconds;
  const std::uint64_t presented = stats.presents;
  const double presents = static_cast<double>(std::max<std::uint64_t>(1, presented));
  std::printf(
      "--speed %u: %.0f figures/s = %.2f %% of the asked rate; processor %.1f %% of a core in "
      "all, %.2f %% the drawing thread; %llu frames presented (%.0f a second), drawing to screen "
      "mean %.2f ms, longest %.2f ms\n",
      speed, rate, 100.0 * rate / speed, 100.0 * timer.process_seconds() / seconds,
      100.0 * timer.thread_seconds() / seconds, static_cast<unsigned long long>(presented),
      static_cast<double>(presented) / seconds, Milliseconds(stats.total_drawing_lag) / presents,
      Milliseconds(stats.longest_drawing_lag));
}

long StatusField(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0)
      return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

// User and system time of `pid`, or of its thread `tid`, in clock ticks.
long ProcessorTicks(pid_t pid, pid_t tid = 0) {
  std::ifstream stat("/proc/" + std::to_string(pid) +
                     (tid != 0 ? "/task/" + std::to_string(tid) : std::string()) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis; user and system time are the 12th and 13th.
  std::size_t at = text.rfind(')');
  long user = 0, system = 0;
  std::sscanf(text.c_str() + at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &user,
              &system);
  return user + system;
}

double ProcessorPercent(pid_t pid, std::chrono::milliseconds length, pid_t tid = 0) {
  const long before = ProcessorTicks(pid, tid);
  const Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(length);
  const long after = ProcessorTicks(pid, tid);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) /
         seconds;
}

void Key(const char* key) {
  const std::string command = std::string("xdotool key --delay 0 ") + key;
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "'%s' failed\n", command.c_str());
}

// The program itself, on the renderer SDL picks or the one named: processor time while it
// waits, memory, and Escape (sent through xdotool) to the process gone.
void RunProgram(const char* program, const char* renderer) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    if (renderer != nullptr) setenv("SDL_RENDER_DRIVER", renderer, 1);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  using std::chrono::milliseconds;
  std::this_thread::sleep_for(milliseconds(400));
  const double title = ProcessorPercent(child, milliseconds(1400));  // inside the 2 s pause
  std::this_thread::sleep_for(milliseconds(1200));                   // drawing by now
  Key("Pause");
  std::this_thread::sleep_for(milliseconds(200));
  const double halted = ProcessorPercent(child, milliseconds(2000));
  Key("space");
  std::this_thread::sleep_for(milliseconds(1000));
  const long rss = StatusField(child, "VmRSS:");
  const long peak = StatusField(child, "VmHWM:");
  const Clock::time_point pressed = Clock::now();
  Key("Escape");
  const Clock::time_point sent = Clock::now();
  int status = 0;
  waitpid(child, &status, 0);
  const Clock::time_point gone = Clock::now();
  std::printf(
      "program (%s renderer): processor %.2f %% in the title pause, %.2f %% halted by Pause; "
      "resident %ld KiB (peak %ld KiB) while drawing; Escape to process gone %.1f ms, of which "
      "xdotool's own run %.1f ms; exit status %d\n",
      renderer != nullptr ? renderer : "default", title, halted, rss, peak,
      Milliseconds(gone - pressed), Milliseconds(sent - pressed),
      WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// The program itself at --speed 1751 while it draws: the processor's share of the whole
// process, then of its drawing thread (the main one) alone.
void RunPacedProgram(const char* program) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    execl(program, program, "--speed", "1751", static_cast<char*>(nullptr));
    _exit(127);
  }
  using std::chrono::milliseconds;
  std::this_thread::sleep_for(milliseconds(600));
  Key("space");
  std::this_thread::sleep_for(milliseconds(1000));
  const double process = ProcessorPercent(child, milliseconds(3000));
  const double drawing = ProcessorPercent(child, milliseconds(3000), child);
  Key("Escape");
  int status = 0;
  waitpid(child, &status, 0);
  std::printf(
      "program --speed 1751 drawing: processor %.2f %% of a core in all, %.2f %% its drawing "
      "thread; exit status %d\n",
      process, drawing, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: quibel-tanvor-window-bench PROGRAM [FIGURES]\n", stderr);
    return 2;
  }
  const std::uint64_t figures = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2000000;
  for (int round = 1; round <= 3; ++round) {
    const double memory = MemoryFiguresPerSecond(figures);
    const WindowRun window = WindowFigures(figures);
    const hosts::window::PresentStats& stats = window.stats;
    const double presents = static_cast<double>(std::max<std::uint64_t>(1, stats.presents));
    std::printf(
        "round %d: render tool %.0f figures/s; window (%s renderer) %.0f figures/s = %.1f %% of "
        "it\n  %llu frames handed over (longest hand-over %.3f ms), %llu presented, present mean "
        "%.2f ms, longest %.2f ms; hand-over to on screen mean %.2f ms, longest %.2f ms\n  "
        "SDL started to the first title frame on screen %.1f ms; processor from the run's start to "
        "the first batch (title frame and pause) %.2f %%\n",
        round, memory, stats.renderer.c_str(), window.figures_per_second,
        100.0 * window.figures_per_second / memory,
        static_cast<unsigned long long>(stats.handed_over), Milliseconds(stats.longest_handover),
        static_cast<unsigned long long>(stats.presents),
        Milliseconds(stats.total_present) / presents, Milliseconds(stats.longest_present),
        Milliseconds(stats.total_lag) / presents, Milliseconds(stats.longest_lag),
        window.start_to_title_ms, window.title_pause_cpu_percent);
    // A drawing waits at most one hand-over interval to be handed over, then its present.
    const double interval_ms = 1000.0 * static_cast<double>(figures) / window.figures_per_second /
                               static_cast<double>(std::max<std::uint64_t>(1, stats.handed_over));
    std::printf(
        "  drawing to screen: hand-over every %.2f ms, so at most %.2f ms plus the present (mean "
        "%.2f ms, longest %.2f ms in all)\n",
        interval_ms, interval_ms, interval_ms / 2 + Milliseconds(stats.total_lag) / presents,
        interval_ms + Milliseconds(stats.longest_lag));
  }
  RunProgram(argv[1], nullptr);
  RunProgram(argv[1], "software");
  RunPacedProgram(argv[1]);
  // Counted over whole seconds of drawing, after the title.
  for (const std::uint32_t speed : {100u, 1751u, 10000u, 1000000u}) {
    PacedWindow(speed, std::chrono::seconds(4));
  }
}
