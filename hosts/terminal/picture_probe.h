// Whether the terminal draws pictures, and how: asked with the kitty graphics protocol's query and
// the primary device attributes (whose 4 is sixel), the device attributes last, since every
// VT-compatible terminal answers them: their answer ends the exchange.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/common/picture_choice.h"
#include "hosts/terminal/key_decoder.h"

namespace hosts {

enum class PictureProtocol : std::uint8_t { kNone, kSixel, kKitty };

// The image id this program gives the kitty protocol, in its query and its frames.
inline constexpr int kKittyImageId = 31;

// How long after the first queries went out their answers are waited for: a slow SSH round
// trip, or a terminal busy starting up. It passes during the title's pause of about 2 s.
inline constexpr std::int64_t kProbeWaitNs = 1'000'000'000;

// How long frames wait for the sizes asked again after a change of size: shorter, since the
// figures stand still meanwhile.
inline constexpr std::int64_t kSizesWaitNs = 400'000'000;

// The sizes of the text area and of one cell in pixels, 0 where not known.
struct PixelSizes {
  int area_width = 0;
  int area_height = 0;
  int cell_width = 0;
  int cell_height = 0;
};

class PictureProbe {
 public:
  // The queries to write to the terminal; the area's size in pixels is asked for unless
  // `area_known` (from TIOCGWINSZ).
  static std::string Queries(bool area_known);

  // Takes one answer; true once the exchange is over (the device attributes came).
  bool Take(const TerminalAnswer& answer);
  bool Finished() const { return finished_; }

  // The protocol to draw with, for the user's choice: kitty where both are spoken.
  PictureProtocol Protocol(PictureChoice choice) const;
  // The answers' sizes in pixels, where they came.
  const PixelSizes& Sizes() const { return sizes_; }

 private:
  bool finished_ = false;
  bool kitty_ = false;
  bool sixel_ = false;
  PixelSizes sizes_;
};

}  // namespace hosts
