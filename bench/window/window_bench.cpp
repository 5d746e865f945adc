// The window's figures: the figure rate in the window beside the render tool's, presents a
// second, how far the display lags the drawing, every thread's processor time while drawing, a
// key in the title to the first graphics frame, and for the program itself the processor time
// while it waits, the X server's share, resident memory and Escape to exit. Each for the path
// the window chooses and for OpenGL chosen by hand. Then, paced at a few speeds, the rate
// against the one asked, the processor's share and the drawing-to-screen lag. Run under an X
// server: bench/window/run.sh.
//
//   quibel-tanvor-window-bench PROGRAM [FIGURES [X_SERVER_PID]]
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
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
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/drawing.h"
#include "console/speed.h"
#include "console/start.h"
#include "demo/demo.h"
#include "figures/figure_recorder.h"
#include "hosts/memory/memory_host.h"
#include "hosts/window/window_host.h"

namespace {

using Clock = std::chrono::steady_clock;
using hosts::window::PresentObserver;
using hosts::window::WindowHost;
using std::chrono::milliseconds;

constexpr int kRounds = 5;

double Milliseconds(Clock::duration length) {
  return std::chrono::duration<double, std::milli>(length).count();
}

double Seconds(Clock::duration length) { return std::chrono::duration<double>(length).count(); }

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every thread of a process: its name and its processor time so far, in nanoseconds.
struct ThreadTime {
  std::string name;
  double nanoseconds = 0;
};
using ThreadTimes = std::map<long, ThreadTime>;

ThreadTimes ThreadsOf(const std::string& process) {
  ThreadTimes threads;
  const std::string folder = "/proc/" + process + "/task";
  DIR* tasks = opendir(folder.c_str());
  if (tasks == nullptr) return threads;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = folder + "/" + entry->d_name;
    ThreadTime& thread = threads[std::strtol(entry->d_name, nullptr, 10)];
    thread.name = ReadAll(task + "/comm");
    if (!thread.name.empty() && thread.name.back() == '\n') thread.name.pop_back();
    // The scheduler's own count, in nanoseconds: finer than the clock ticks of stat.
    thread.nanoseconds = std::strtod(ReadAll(task + "/schedstat").c_str(), nullptr);
  }
  closedir(tasks);
  return threads;
}

double ProcessNanoseconds(pid_t pid) {
  double total = 0;
  for (const auto& [id, thread] : ThreadsOf(std::to_string(pid))) total += thread.nanoseconds;
  return total;
}

// Each thread's share of one processor between two looks, busiest first; threads that started
// in between count from nothing, those that ended are left out.
std::string ThreadShares(const ThreadTimes& before, const ThreadTimes& after,
                         Clock::duration between) {
  std::vector<std::pair<double, std::string>> shares;
  double total = 0;
  for (const auto& [id, thread] : after) {
    const auto earlier = before.find(id);
    const double used =
        thread.nanoseconds - (earlier != before.end() ? earlier->second.nanoseconds : 0);
    const double share = 100.0 * used / std::chrono::duration<double, std::nano>(between).count();
    total += share;
    shares.emplace_back(share, thread.name);
  }
  std::sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a > b; });
  char text[96];
  std::snprintf(text, sizeof text, "%.1f %% in all:", total);
  std::string listed = text;
  int idle = 0;
  for (const auto& [share, name] : shares) {
    if (share < 0.05) {
      ++idle;
      continue;
    }
    std::snprintf(text, sizeof text, " %s %.1f %%", name.c_str(), share);
    listed += text;
  }
  if (idle > 0) {
    std::snprintf(text, sizeof text, "; %d more threads idle", idle);
    listed += text;
  }
  return listed;
}

// How presenting went, as the window tells its observer.
struct PresentStats {
  std::string path;                            // the presenter the window chose
  std::uint64_t handed_over = 0;               // frames given to the display thread while drawing
  std::uint64_t presents = 0;                  // frames on the display
  Clock::time_point first_present{};           // when the first frame was on the display
  Clock::time_point first_key{};               // when the first key reached the console's queue
  Clock::time_point first_graphics_present{};  // the graphics screen's first frame on display
  Clock::duration first_graphics_present_took{};  // and how long its present took
  Clock::duration total_present{};                // conversion, upload and present, added up
  Clock::duration longest_present{};
  Clock::duration longest_handover{};  // the console's cost of one hand-over
  Clock::duration longest_lag{};       // from a hand-over to its frame on the display
  Clock::duration total_lag{};
  Clock::duration longest_drawing_lag{};  // from the oldest drawing in a frame to the display
  Clock::duration total_drawing_lag{};
  Clock::duration hand_over_period{};  // as it is now
};

// Adds up what the window tells, from its two threads, for the benchmark's thread to read. It
// outlives the window it watches, whose threads end with it.
class PresentStatistics : public PresentObserver {
 public:
  void Watch(WindowHost& host) {
    {
      std::lock_guard lock(mutex_);
      stats_.path = host.PresenterName();
    }
    host.SetPresentObserver(this);
  }

  PresentStats Now() {
    std::lock_guard lock(mutex_);
    return stats_;
  }
  // Counts afresh from here.
  void Reset() {
    std::lock_guard lock(mutex_);
    stats_ = PresentStats{stats_.path};
  }

 private:
  void HandedOver(Clock::duration took) override {
    std::lock_guard lock(mutex_);
    ++stats_.handed_over;
    stats_.longest_handover = std::max(stats_.longest_handover, took);
  }
  void KeysQueued(Clock::time_point at) override {
    std::lock_guard lock(mutex_);
    if (stats_.first_key == Clock::time_point{}) stats_.first_key = at;
  }
  void Presented(const Frame& frame) override {
    const Clock::duration took = frame.end - frame.start;
    std::lock_guard lock(mutex_);
    if (stats_.presents++ == 0) stats_.first_present = frame.end;
    if (frame.mode == console::ScreenMode::kGraphics &&
        stats_.first_graphics_present == Clock::time_point{}) {
      stats_.first_graphics_present = frame.end;
      stats_.first_graphics_present_took = took;
    }
    stats_.longest_present = std::max(stats_.longest_present, took);
    stats_.total_present += took;
    stats_.hand_over_period = frame.hand_over_period;
    if (frame.new_frame) {
      stats_.longest_lag = std::max(stats_.longest_lag, frame.end - frame.handed_at);
      stats_.total_lag += frame.end - frame.handed_at;
      stats_.longest_drawing_lag =
          std::max(stats_.longest_drawing_lag, frame.end - frame.news_since);
      stats_.total_drawing_lag += frame.end - frame.news_since;
    }
  }

  std::mutex mutex_;
  PresentStats stats_;
};

using Stop = figures::FigureRecorder::Stop;

// Times the figures from the first one drawn, and stops the run after `last`. With a window, it
// also notes the threads and the presenting at both ends of the drawing.
class FigureClock : public figures::FigureRecorder {
 public:
  FigureClock(std::uint64_t last, PresentStatistics* presenting)
      : FigureRecorder(last), presenting_(presenting) {}
  Clock::duration Drawing() const { return end_ - start_; }

  ThreadTimes threads_at_start, threads_at_end;
  PresentStats stats_at_start, stats_at_end;

 private:
  void FigureDrawn(const figures::Figure&) override {
    if (figures() == 1) {
      if (presenting_ != nullptr) {
        threads_at_start = ThreadsOf("self");
        stats_at_start = presenting_->Now();
      }
      start_ = Clock::now();
    }
    if (figures() == last()) {
      end_ = Clock::now();
      if (presenting_ != nullptr) {
        threads_at_end = ThreadsOf("self");
        stats_at_end = presenting_->Now();
      }
    }
  }

  PresentStatistics* presenting_;
  Clock::time_point start_, end_;
};

// The render tool's run: the memory host, which never waits.
double MemoryFiguresPerSecond(std::uint64_t figures) {
  hosts::MemoryHost host;
  host.SetTimeOfDay({12, 0, 0, 50});
  console::StartConsole(host);
  FigureClock counter(figures, nullptr);
  console::SetDrawObserver(&counter);
  try {
    demo::RunDemo();
  } catch (const Stop&) {
  }
  console::SetDrawObserver(nullptr);
  return figures / Seconds(counter.Drawing());
}

// Runs xdotool's key; the time it took.
Clock::duration Key(const char* key) {
  const Clock::time_point start = Clock::now();
  const std::string command = std::string("xdotool key --delay 0 ") + key;
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "'%s' failed\n", command.c_str());
  return Clock::now() - start;
}

// What a round gives the summary.
struct RoundFigures {
  double memory = 0;  // figures a second
  double window = 0;
  double presents = 0;  // a second
  double mean_lag_ms = 0;
  double worst_lag_ms = 0;
  double key_to_graphics_ms = -1;
  double display_share = 0;  // percent of one processor
  double process_share = 0;
};

// The share of one processor the threads by that name (all of them if none) took.
double ShareOf(const ThreadTimes& before, const ThreadTimes& after, Clock::duration between,
               const std::string& name) {
  double used = 0;
  for (const auto& [id, thread] : after) {
    if (!name.empty() && thread.name != name) continue;
    const auto earlier = before.find(id);
    used += thread.nanoseconds - (earlier != before.end() ? earlier->second.nanoseconds : 0);
  }
  return 100.0 * used / std::chrono::duration<double, std::nano>(between).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The window, with the console started on it and its text on the screen alone; the benchmark
// ends when there is none.
std::unique_ptr<WindowHost> OpenWindow() {
  std::string why_not;
  std::unique_ptr<WindowHost> host = WindowHost::Open(hosts::StandardStreams(0, 1, {}), &why_not);
  if (!host) {
    std::fprintf(stderr, "no window: %s\n", why_not.c_str());
    std::exit(1);
  }
  console::StartConsole(*host);
  return host;
}

// The run in this process, a key ending the title's pause.
RoundFigures WindowRound(int round, std::uint64_t figures) {
  const double memory = MemoryFiguresPerSecond(figures);
  PresentStatistics presenting;
  std::unique_ptr<WindowHost> host = OpenWindow();
  presenting.Watch(*host);
  FigureClock counter(figures, &presenting);
  console::SetDrawObserver(&counter);
  // The title is up within a frame or two of the first present, and its pause lasts 2 s.
  Clock::time_point pressed{};
  Clock::duration xdotool{};
  std::thread presser([&] {
    while (presenting.Now().presents == 0) std::this_thread::sleep_for(milliseconds(5));
    std::this_thread::sleep_for(milliseconds(300));
    pressed = Clock::now();
    xdotool = Key("space");
  });
  try {
    demo::RunDemo();
  } catch (const Stop&) {
  }
  presser.join();
  console::SetDrawObserver(nullptr);

  const PresentStats& start = counter.stats_at_start;
  const PresentStats& end = counter.stats_at_end;
  const double drawing = Seconds(counter.Drawing());
  const double window = figures / drawing;
  const auto presents = static_cast<double>(end.presents - start.presents);
  const auto handed = static_cast<double>(end.handed_over - start.handed_over);
  const double all_presents = static_cast<double>(std::max<std::uint64_t>(1, end.presents));
  std::printf(
      "round %d: render tool %.0f figures/s; window (%s) %.0f figures/s = %.1f %% of it\n"
      "  %.1f presents/s, %.1f hand-overs/s (now every %.2f ms); present mean %.2f ms, longest "
      "%.2f ms; hand-over to on screen mean %.2f ms, longest %.2f ms\n",
      round, memory, end.path.c_str(), window, 100.0 * window / memory, presents / drawing,
      handed / drawing, Milliseconds(end.hand_over_period),
      Milliseconds(end.total_present) / all_presents, Milliseconds(end.longest_present),
      Milliseconds(end.total_lag) / all_presents, Milliseconds(end.longest_lag));
  // From the oldest drawing a frame holds to that frame on the display: at most one hand-over
  // interval, then the present.
  const double interval_ms = handed > 0 ? 1000.0 * drawing / handed : 0;
  const double mean_lag_ms =
      presents > 0 ? Milliseconds(end.total_drawing_lag - start.total_drawing_lag) / presents : 0;
  std::printf(
      "  drawing to screen: mean %.2f ms, worst %.2f ms (hand-over interval %.2f ms, then the "
      "present)\n",
      mean_lag_ms, Milliseconds(end.longest_drawing_lag), interval_ms);
  if (end.first_key > pressed && end.first_graphics_present > end.first_key) {
    std::printf(
        "  key (xdotool) to first graphics frame on screen %.1f ms, of which xdotool's own run "
        "%.1f ms; key in the console's queue to that frame %.1f ms; its present %.2f ms\n",
        Milliseconds(end.first_graphics_present - pressed), Milliseconds(xdotool),
        Milliseconds(end.first_graphics_present - end.first_key),
        Milliseconds(end.first_graphics_present_took));
  } else {
    std::printf("  key to first graphics frame: not measured (the pause ended before the key)\n");
  }
  std::printf(
      "  threads while drawing, share of one processor: %s\n",
      ThreadShares(counter.threads_at_start, counter.threads_at_end, counter.Drawing()).c_str());
  RoundFigures result;
  result.memory = memory;
  result.window = window;
  result.presents = presents / drawing;
  result.mean_lag_ms = mean_lag_ms;
  result.worst_lag_ms = Milliseconds(end.longest_drawing_lag);
  if (end.first_key > pressed && end.first_graphics_present > end.first_key) {
    result.key_to_graphics_ms = Milliseconds(end.first_graphics_present - pressed);
  }
  result.display_share =
      ShareOf(counter.threads_at_start, counter.threads_at_end, counter.Drawing(), "display");
  result.process_share =
      ShareOf(counter.threads_at_start, counter.threads_at_end, counter.Drawing(), "");
  return result;
}

// Over the rounds: medians, and the worst lag of all. Under a machine's changing load the render
// tool's and the window's best rates are compared as well.
void Summarise(const std::vector<RoundFigures>& rounds) {
  std::vector<double> ratios, presents, mean_lags, keys, displays, processes;
  double worst = 0, best_memory = 0, best_window = 0;
  for (const RoundFigures& r : rounds) {
    ratios.push_back(100.0 * r.window / r.memory);
    presents.push_back(r.presents);
    mean_lags.push_back(r.mean_lag_ms);
    if (r.key_to_graphics_ms >= 0) keys.push_back(r.key_to_graphics_ms);
    displays.push_back(r.display_share);
    processes.push_back(r.process_share);
    worst = std::max(worst, r.worst_lag_ms);
    best_memory = std::max(best_memory, r.memory);
    best_window = std::max(best_window, r.window);
  }
  std::printf(
      "summary of %zu rounds (medians): window %.1f %% of the render tool (best against best "
      "%.1f %%); %.1f presents/s; drawing to screen mean %.2f ms, worst of all %.2f ms; key to "
      "first graphics frame %.1f ms (%zu measured); display thread %.1f %%, whole process %.1f %% "
      "of one processor\n",
      rounds.size(), Median(ratios), 100.0 * best_window / best_memory, Median(presents),
      Median(mean_lags), worst, Median(keys), keys.size(), Median(displays), Median(processes));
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

// The share of one processor `pid` took over `length`, or its thread `tid` alone.
double ProcessorPercent(pid_t pid, milliseconds length, pid_t tid = 0) {
  const auto used = [&] {
    if (tid == 0) return ProcessNanoseconds(pid);
    const ThreadTimes threads = ThreadsOf(std::to_string(pid));
    const auto thread = threads.find(tid);
    return thread != threads.end() ? thread->second.nanoseconds : 0.0;
  };
  const double before = used();
  const Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(length);
  const double after = used();
  return 100.0 * (after - before) /
         std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// The program itself: processor time while it waits, every thread's and the X server's while it
// draws, memory, and Escape (sent through xdotool) to the process gone.
void RunProgram(const char* program, pid_t server) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(milliseconds(400));
  const double title = ProcessorPercent(child, milliseconds(1400));  // inside the 2 s pause
  std::this_thread::sleep_for(milliseconds(600));                    // drawing by now
  const std::string process = std::to_string(child);
  const ThreadTimes before = ThreadsOf(process);
  const double server_before = server > 0 ? ProcessNanoseconds(server) : 0;
  const Clock::time_point looked = Clock::now();
  std::this_thread::sleep_for(milliseconds(1000));
  const ThreadTimes after = ThreadsOf(process);
  const double server_after = server > 0 ? ProcessNanoseconds(server) : 0;
  const Clock::duration drawing = Clock::now() - looked;
  Key("Pause");
  std::this_thread::sleep_for(milliseconds(200));
  const double halted = ProcessorPercent(child, milliseconds(1000));
  Key("space");
  std::this_thread::sleep_for(milliseconds(500));
  const long rss = StatusField(child, "VmRSS:");
  const long peak = StatusField(child, "VmHWM:");
  const Clock::time_point pressed = Clock::now();
  const Clock::duration xdotool = Key("Escape");
  int status = 0;
  waitpid(child, &status, 0);
  const Clock::time_point gone = Clock::now();
  std::printf(
      "program: processor %.2f %% in the title pause, %.2f %% halted by Pause; resident %ld KiB "
      "(peak %ld KiB) while drawing; Escape to process gone %.1f ms, of which xdotool's own run "
      "%.1f ms; exit status %d\n",
      title, halted, rss, peak, Milliseconds(gone - pressed), Milliseconds(xdotool),
      WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  std::printf("  threads while drawing, share of one processor: %s\n",
              ThreadShares(before, after, drawing).c_str());
  if (server > 0) {
    std::printf("  the X server meanwhile: %.1f %% of one processor\n",
                100.0 * (server_after - server_before) /
                    std::chrono::duration<double, std::nano>(drawing).count());
  }
}

// Counts the figures from the first one drawn, and stops the run once `length` has passed;
// the processor time spent meanwhile, by the whole process and by the drawing thread.
class FigureTimer : public figures::FigureRecorder {
 public:
  FigureTimer(PresentStatistics& presenting, Clock::duration length)
      : presenting_(presenting), length_(length) {}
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
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  }
  void FigureDrawn(const figures::Figure&) override {
    const Clock::time_point now = Clock::now();
    if (figures() == 1) {
      start_ = now;
      process_seconds_ = -ProcessSeconds();
      thread_seconds_ = -ThreadSeconds();
      presenting_.Reset();  // the window's presents from the first figure on
      return;
    }
    if (now - start_ < length_) return;
    end_ = now;
    process_seconds_ += ProcessSeconds();
    thread_seconds_ += ThreadSeconds();
    throw Stop{};
  }

  PresentStatistics& presenting_;
  Clock::duration length_;
  Clock::time_point start_, end_;
  double process_seconds_ = 0, thread_seconds_ = 0;
};

// The demo in the window at `speed` for `length` of drawing: the rate against the asked one, the
// processor's share (all threads; the drawing thread alone) and the drawing-to-screen lag.
void PacedWindow(std::uint32_t speed, Clock::duration length) {
  PresentStatistics presenting;
  std::unique_ptr<WindowHost> host = OpenWindow();
  presenting.Watch(*host);
  console::SetSpeed(speed);
  FigureTimer timer(presenting, length);
  console::SetDrawObserver(&timer);
  try {
    demo::RunDemo();
  } catch (const Stop&) {
  }
  console::SetDrawObserver(nullptr);
  const PresentStats stats = presenting.Now();
  const double seconds = Seconds(timer.Drawing());
  const double rate = static_cast<double>(timer.timed()) / seconds;
  const std::uint64_t presented = stats.presents;
  const double presents = static_cast<double>(std::max<std::uint64_t>(1, presented));
  std::printf(
      "--speed %u (%s): %.0f figures/s = %.2f %% of the asked rate; processor %.1f %% of a core "
      "in all, %.2f %% the drawing thread; %llu frames presented (%.0f a second), drawing to "
      "screen mean %.2f ms, longest %.2f ms\n",
      speed, stats.path.c_str(), rate, 100.0 * rate / speed,
      100.0 * timer.process_seconds() / seconds, 100.0 * timer.thread_seconds() / seconds,
      static_cast<unsigned long long>(presented), static_cast<double>(presented) / seconds,
      Milliseconds(stats.total_drawing_lag) / presents, Milliseconds(stats.longest_drawing_lag));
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
    std::fputs("usage: quibel-tanvor-window-bench PROGRAM [FIGURES [X_SERVER_PID]]\n", stderr);
    return 2;
  }
  const std::uint64_t figures = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 2000000;
  const pid_t server = argc > 3 ? static_cast<pid_t>(std::strtol(argv[3], nullptr, 10)) : 0;
  // The path the window chooses, then OpenGL by hand, for comparison.
  for (const char* asked : {static_cast<const char*>(nullptr), "1"}) {
    if (asked != nullptr) setenv("SDL_FRAMEBUFFER_ACCELERATION", asked, 1);
    std::printf("== %s\n", asked == nullptr ? "the path the window chooses"
                                            : "OpenGL, chosen by SDL_FRAMEBUFFER_ACCELERATION=1");
    std::vector<RoundFigures> rounds;
    for (int round = 1; round <= kRounds; ++round) rounds.push_back(WindowRound(round, figures));
    Summarise(rounds);
    RunProgram(argv[1], server);
  }
  unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  std::printf("== paced, on the path the window chooses\n");
  RunPacedProgram(argv[1]);
  // Counted over whole seconds of drawing, after the title.
  for (const std::uint32_t speed : {100u, 1751u, 10000u, 1000000u}) {
    PacedWindow(speed, std::chrono::seconds(4));
  }
}
