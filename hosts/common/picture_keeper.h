// Keeps the pictures the user asks for on the machine: each written on a thread of its own, so
// that the drawing never waits for the file, into the user's pictures folder. Where it went, or
// why it could not, goes to standard error; a window's title can name the file for a moment.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/host.h"
#include "hosts/common/picture_file.h"

namespace hosts {

class PictureKeeper {
 public:
  // How long the note naming the file last saved stands.
  static constexpr std::chrono::seconds kNoteShown{4};
  // Told " — saved NAME" once a picture is saved, and "" when the note has stood its time (not
  // when Finish cut it short).
  using NoteShower = std::function<void(const std::string& note)>;

  // Messages go to `error_fd`. The folder is looked up for each picture: the user may make one.
  PictureKeeper(Environment environment, NoteShower show_note, int error_fd = 2)
      : environment_(std::move(environment)),
        show_note_(std::move(show_note)),
        error_fd_(error_fd) {}
  ~PictureKeeper() { Finish(); }
  PictureKeeper(const PictureKeeper&) = delete;
  PictureKeeper& operator=(const PictureKeeper&) = delete;

  // Takes a copy of `screen` and returns; the file is written meanwhile.
  void Keep(const console::Screen& screen, const console::PictureFacts& facts);

  // Waits for the pictures still being written, cutting their notes short.
  void Finish();

 private:
  void Write(const console::Screen& screen, const console::PictureFacts& facts);

  Environment environment_;
  NoteShower show_note_;
  int error_fd_;
  std::vector<std::thread> writers_;
  std::mutex mutex_;
  std::condition_variable finishing_;
  bool finished_ = false;        // under mutex_
  std::uint64_t last_note_ = 0;  // the latest note's number, under mutex_
};

}  // namespace hosts
