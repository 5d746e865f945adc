// The pictures' own thread: when it is ready for a frame (the last one written and its time come)
// it has the drawing hand it a copy of the screen between two figures, then encodes and writes
// the frame itself, at the terminal's pace. The drawing only notes that the screen changed, and
// never waits for the encoding or the terminal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "console/screen.h"
#include "hosts/terminal/terminal_pictures.h"

namespace hosts {

class PictureThread {
 public:
  // Told on the pictures' thread.
  class Observer {
   public:
    virtual ~Observer() = default;
    // A screen was taken and is about to be encoded.
    virtual void Taken() = 0;
  };

  // Starts the thread, idle until Begin; `note_leaving` is told on it, after each change, the
  // bytes that would leave the terminal as it then is. Null, and why in `why_not`, where no
  // thread can be had.
  static std::unique_ptr<PictureThread> Start(std::function<void(const std::string&)> note_leaving,
                                              std::string& why_not);
  // Stops it.
  ~PictureThread();
  PictureThread(const PictureThread&) = delete;
  PictureThread& operator=(const PictureThread&) = delete;

  // Before Begin.
  void SetObserver(Observer* observer) { observer_ = observer; }

  // The drawing's side, on one thread.
  // From now on draws on `pictures`, laid out as `layout`; nothing else touches it until Stop.
  void Begin(TerminalPictures& pictures, const PictureLayout& layout);
  // The screen may have changed; a copy goes over where the thread waits for one.
  void Show(const console::Screen& screen) {
    screen_ = &screen;
    changed_ = true;
    if (wanted_.load(std::memory_order_relaxed)) [[unlikely]]
      HandOver();
  }
  // Hands the screen last shown over where the thread waits for one and it changed since the
  // last: before a wait, and when the news descriptor says the thread is ready.
  void HandOverIfWanted() {
    if (changed_ && wanted_.load(std::memory_order_relaxed)) HandOver();
  }
  // The next frame is laid out so, cleared and whole; frames held after questions go on.
  void Resize(const PictureLayout& layout);
  // Writes `questions` once the frame being written is out; frames then wait for Resize.
  void AskBetweenFrames(std::string_view questions);
  // Whether questions have gone out (or are going) since the last call.
  bool TakeQuestionsSent() { return questions_sent_.exchange(false); }
  // Readable when the thread wants a screen or has sent the questions; read by TakeNews.
  int news_fd() const { return news_fd_; }
  void TakeNews();
  // Ends the thread, a frame being written cut short; then the pictures are the caller's again.
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;
  PictureThread() = default;
  void HandOver();
  void Run();
  // Writes what the pictures hold until done; false once asked to stop, or the terminal is gone.
  bool FinishWriting();
  void Tell();

  std::function<void(const std::string&)> note_leaving_;
  Observer* observer_ = nullptr;
  int news_fd_ = -1;  // written by the thread, read by the drawing
  int stop_fd_ = -1;  // written by the drawing, read by the thread
  std::thread thread_;

  // The drawing's side only.
  const console::Screen* screen_ = nullptr;
  bool changed_ = false;  // since the last hand-over

  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable news_;
  std::atomic<bool> wanted_{false};  // the thread waits for a screen; looked at without the lock
  std::atomic<bool> questions_sent_{false};
  bool handed_ready_ = false;
  std::unique_ptr<console::Screen> handed_ = std::make_unique<console::Screen>();
  TerminalPictures* pictures_ = nullptr;
  PictureLayout layout_;
  bool layout_pending_ = false;
  std::string questions_;
  bool stopping_ = false;

  // The thread's side only.
  std::unique_ptr<console::Screen> taken_ = std::make_unique<console::Screen>();
  bool held_ = false;  // frames wait for a layout, after questions
  Clock::time_point next_frame_{};
};

}  // namespace hosts
