#include "hosts/common/picture_keeper.h"

#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "console/screen.h"
#include "hosts/common/standard_streams.h"
#include "hosts/picture/frame.h"

namespace hosts {

void PictureKeeper::Keep(const console::Screen& screen, const console::PictureFacts& facts) {
  // Pictures come seconds apart: the ones before are written by now, their notes cut short.
  Finish();
  // The copy is all the drawing waits for.
  auto copy = std::make_shared<const console::Screen>(screen);
  try {
    writers_.emplace_back([this, copy, facts] { Write(*copy, facts); });
  } catch (const std::system_error&) {
    // No thread to be had: the picture is written here, the drawing waiting for it once.
    Write(*copy, facts);
  }
}

void PictureKeeper::Write(const console::Screen& screen, const console::PictureFacts& facts) {
  const std::filesystem::path folder = PicturesFolder(environment_);
  const SavedPicture saved =
      SavePicture(folder, picture::ComposeIndexed(screen), facts, std::time(nullptr));
  if (!saved.error.empty()) {
    WriteAll(error_fd_, "quibel-tanvor: cannot save the screen in '" + folder.string() +
                            "': " + saved.error + "\n");
    return;
  }
  WriteAll(error_fd_, "quibel-tanvor: saved the screen as " + saved.path + "\n");
  std::unique_lock lock(mutex_);
  const std::uint64_t note = ++last_note_;
  show_note_(" \u2014 saved " + std::filesystem::path(saved.path).filename().string());
  // Cut short, the note stays: a new one follows at once, or the window goes.
  if (!finishing_.wait_for(lock, kNoteShown, [this] { return finished_; }) && note == last_note_) {
    show_note_("");
  }
}

void PictureKeeper::Finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  finishing_.notify_all();
  for (std::thread& writer : writers_) writer.join();
  writers_.clear();
  std::lock_guard lock(mutex_);
  finished_ = false;
}

}  // namespace hosts
