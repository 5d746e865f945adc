// The terminal console: the text screen drawn in the terminal that standard output is, keys
// read raw from it. It has no graphics screen. The terminal is given back as it was on every
// ending, signals and crashes included; SIGTERM, SIGINT and SIGHUP end the run as a quit does.
// A terminal that understands no escape sequences gets the text screen as plain lines.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/process_host.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/line_screen.h"
#include "hosts/terminal/picture_probe.h"
#include "hosts/terminal/picture_thread.h"
#include "hosts/terminal/terminal_pictures.h"
#include "hosts/terminal/vt_screen.h"

namespace hosts {

class TerminalHost : public ProcessHost {
 public:
  // Opens when standard output is a terminal; or, for its keys alone, when only standard input
  // is (the text then goes to standard output as it is). `earlier_failures` are told on standard
  // error at once, and again once the terminal has been given back when the screen covered them.
  static std::unique_ptr<console::Host> TryOpen(const StandardStreams& streams,
                                                const std::string& earlier_failures,
                                                std::string& why_not);

  // Takes over the terminal on standard output, or with standard output redirected the
  // controlling terminal, whose screen is then cleared and shows the cursor as the console has
  // it while the text goes to standard output. Keys come from standard input when it is that
  // terminal's console; when standard input is redirected they come from the controlling
  // terminal, and then the terminal's own signal keys stay on. `earlier_failures`, when not
  // empty, is written to standard error as lines before the terminal is taken, and again once it
  // has been given back if standard error is the terminal drawn on. Pictures are drawn by
  // `picture_thread`, where there is one.
  TerminalHost(const StandardStreams& streams, std::string earlier_failures,
               std::unique_ptr<PictureThread> picture_thread);
  // The pictures the command line chose, before the host opens; without a choice,
  // QUIBEL_TANVOR_PICTURES's (auto when unset or unknown).
  static void Choose(std::optional<PictureChoice> pictures);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // The graphics screen is there once the terminal has said that it draws pictures.
  console::HostAbilities Abilities() const override;
  void Show(const console::Screen& screen) override;
  bool WaitForInput(console::InputEvent& event, console::Deadline deadline) override;
  [[noreturn]] void Exit(int status) override;

 private:
  void Draw();
  // The graphics screen as pictures: started, laid out anew where the terminal changed, and the
  // screen handed to the pictures' thread where it waits for one.
  void FollowPictures();
  // After a change of size or a stop: the picture laid out anew at once where TIOCGWINSZ tells
  // the pixels, else once the terminal has answered the questions for them, asked between frames.
  void FollowPictureSize();
  // Ends the pictures' thread; sizes it has asked for are then awaited like others.
  void StopPictures();
  // Reads what the keyboard sent within `timeout_ms` (-1: no limit); false when nothing came.
  bool ReadKeys(int timeout_ms);
  void GiveBack();
  // Asks the terminal whether it draws pictures, when standard input and output are that
  // terminal and it understands escape sequences; the answers are read with the keys.
  void StartProbe(const StandardStreams& streams);
  // Takes the answers the decoder found; ends the exchange at its last answer or deadline.
  void TakeAnswers();
  // Takes the answers to the sizes asked for again after a change of size.
  // Once the pictures' thread has sent the size questions queued, their answers are waited for.
  void NoteSizesAsked();
  void TakeSizeAnswers(const std::vector<TerminalAnswer>& answers);
  // Whether the graphics screen is up and shown as pictures.
  bool ShowsPictures() const;
  // The picture's place for the terminal's size now.
  PictureLayout CurrentLayout();
  // Keeps the bytes that leave the terminal for a signal handler to write; once the pictures are
  // shown, their thread keeps them.
  void NoteLeaving();
  // The bytes that leave the terminal as a shell expects it.
  std::string Leaving(const console::Screen& screen) const;

  int output_fd_;
  bool draws_;          // standard output is the terminal, which shows the text screen
  int screen_fd_ = -1;  // the terminal the screen is drawn on, text or not; -1 for none
  bool own_screen_fd_ = false;
  int key_fd_ = -1;
  bool own_key_fd_ = false;
  bool keyboard_gone_ = false;
  bool quit_asked_ = false;  // by SIGTERM, SIGINT or SIGHUP
  bool quit_reported_ = false;
  const console::Screen* screen_ = nullptr;
  // The screen before the console has shown one; on the heap, being large.
  const std::unique_ptr<const console::Screen> blank_ = std::make_unique<const console::Screen>();
  bool plain_;  // the terminal understands no escape sequences: plain lines
  VtScreen vt_;
  LineScreen lines_;
  TerminalSize size_;
  std::int64_t last_draw_ns_ = 0;
  std::int64_t last_byte_ns_ = 0;
  KeyDecoder decoder_;
  bool given_back_ = false;
  PictureChoice picture_choice_ = PictureChoice::kOff;
  PictureProbe probe_;
  bool probing_ = false;
  std::int64_t probe_deadline_ns_ = 0;
  std::deque<TerminalKey> held_keys_;    // arrived while the terminal's answer was awaited
  std::deque<TerminalKey> typed_ahead_;  // arrived before the queries went out
  PixelSizes pixel_sizes_;
  bool sizes_queued_ = false;  // to be asked for again, once no frame is being written
  bool sizes_asked_ = false;   // asked for again; frames wait for the answer
  std::int64_t sizes_deadline_ns_ = 0;
  PixelSizes sizes_answered_;  // what the terminal has answered to that so far
  bool relayout_ = false;      // the answer came: the picture is laid out anew
  std::unique_ptr<TerminalPictures> pictures_;
  bool pictures_shown_ = false;  // handed to the pictures' thread, which alone touches them
  std::unique_ptr<PictureThread> picture_thread_;
};

}  // namespace hosts
