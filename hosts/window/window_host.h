// The real console: a full-screen SDL window with the PC's keyboard.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "console/host.h"
#include "hosts/window/keys.h"
#include "hosts/window/viewport.h"

namespace hosts::window {

using Clock = std::chrono::steady_clock;

// How presenting went, for the benchmark.
struct PresentStats {
  std::uint64_t presents = 0;
  Clock::time_point first_present{};
  Clock::duration longest_present{};  // one conversion, copy and present
  Clock::duration total_present{};
  Clock::duration longest_gap{};  // between the starts of two presents while drawing
};

class WindowHost : public console::Host {
 public:
  // Opens the window when SDL finds a display that shows something (an off-screen or dummy
  // driver counts only when SDL_VIDEODRIVER names it). Otherwise nullptr, with SDL closed again
  // and SDL's reason in `why_not`.
  static std::unique_ptr<WindowHost> Open(std::string* why_not = nullptr);

  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;
  ~WindowHost() override;

  console::HostAbilities Abilities() const override { return {true, graphics_texture_ != nullptr}; }
  void Show(const console::Screen& screen) override;
  bool WaitForInput(console::InputEvent& event, console::Deadline deadline) override;
  std::uint32_t Ticks() override;
  console::TimeOfDay LocalTime() override;
  [[noreturn]] void Exit(int status) override;

  const PresentStats& stats() const { return stats_; }
  SDL_Window* window() const { return window_; }

 private:
  WindowHost() = default;
  bool Create(std::string& why_not);
  void Close();

  void Present();
  bool DrawPicture(SDL_Texture* source, int width, int height);
  void TakeEvents();
  void Handle(const SDL_Event& event);
  void ToggleFullScreen();
  void Failed(const char* what);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* text_texture_ = nullptr;      // 640 x 400
  SDL_Texture* graphics_texture_ = nullptr;  // 640 x 480; none when graphics cannot be shown
  SDL_Texture* enlarged_ = nullptr;          // the whole-factor enlargement, smoothed from
  int enlarged_width_ = 0;
  int enlarged_height_ = 0;

  const console::Screen* screen_ = nullptr;
  bool screen_pending_ = true;  // the screen has news that is not on the display yet
  Clock::duration refresh_period_{};
  Clock::time_point next_refresh_{};

  InputTranslator translator_;
  std::deque<console::InputEvent> input_;

  std::string failure_;  // SDL's reason, told once the display is given back
  PresentStats stats_;
};

}  // namespace hosts::window
