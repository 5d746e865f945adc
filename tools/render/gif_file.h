// The graphics screen as an animated GIF, frame by frame, written as the frames come. The 16
// palette colours make it lossless; each frame keeps only the rectangle that changed, with the
// pixels that did not change left transparent over the frame before.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/screen.h"

struct GifFileType;

namespace render {

class GifAnimation {
 public:
  // Writes to `file`, which stays open and the caller's.
  explicit GifAnimation(std::FILE* file);
  ~GifAnimation();
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // The next frame: `pixels` (the graphics screen's colour indexes) shown for `centiseconds`. A
  // frame equal to the one before lengthens that one instead.
  void Add(const std::uint8_t* pixels, int centiseconds);

  // Writes what is still held and the file's end; empty, or why not. Nothing is added after.
  std::string Finish();

 private:
  struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
  };

  void Begin();
  void WritePending();
  void WriteFrame(const Box& box, int centiseconds);
  void Failed(int gif_error);

  std::FILE* file_;
  GifFileType* gif_ = nullptr;
  std::string failure_;
  bool begun_ = false;
  bool finished_ = false;
  // The screen as the frames written so far leave it, and the frame waiting for its length.
  std::vector<std::uint8_t> shown_;
  std::vector<std::uint8_t> pending_;
  bool have_shown_ = false;
  bool have_pending_ = false;
  int pending_centiseconds_ = 0;
  std::vector<std::uint8_t> row_;
};

}  // namespace render
