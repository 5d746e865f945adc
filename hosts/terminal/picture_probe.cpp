#include "hosts/terminal/picture_probe.h"

#include <algorithm>

namespace hosts {

std::string PictureProbe::Queries(bool area_known) {
  // A one-pixel image given directly, only queried (a=q): a terminal that speaks the protocol
  // answers "OK" and keeps nothing.
  std::string queries =
      "\x1b_Gi=" + std::to_string(kKittyImageId) + ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
  if (!area_known) queries += "\x1b[14t";
  queries += "\x1b[16t";
  queries += "\x1b[c";
  return queries;
}

bool PictureProbe::Take(const TerminalAnswer& answer) {
  using Kind = TerminalAnswer::Kind;
  switch (answer.kind) {
    case Kind::kGraphics:
      if (answer.text.starts_with("i=" + std::to_string(kKittyImageId) + ";") &&
          answer.text.ends_with(";OK")) {
        kitty_ = true;
      }
      break;
    case Kind::kDeviceAttributes:
      // The first number is the terminal's class; the others are what it offers.
      sixel_ =
          answer.numbers.size() > 1 &&
          std::find(answer.numbers.begin() + 1, answer.numbers.end(), 4) != answer.numbers.end();
      finished_ = true;
      break;
    case Kind::kAreaPixels:
      if (answer.numbers.size() == 2 && answer.numbers[0] > 0 && answer.numbers[1] > 0) {
        sizes_.area_height = answer.numbers[0];
        sizes_.area_width = answer.numbers[1];
      }
      break;
    case Kind::kCellPixels:
      if (answer.numbers.size() == 2 && answer.numbers[0] > 0 && answer.numbers[1] > 0) {
        sizes_.cell_height = answer.numbers[0];
        sizes_.cell_width = answer.numbers[1];
      }
      break;
  }
  return finished_;
}

PictureProtocol PictureProbe::Protocol(PictureChoice choice) const {
  switch (choice) {
    case PictureChoice::kOff:
      return PictureProtocol::kNone;
    case PictureChoice::kSixel:
      return PictureProtocol::kSixel;
    case PictureChoice::kKitty:
      return PictureProtocol::kKitty;
    case PictureChoice::kAuto:
      break;
  }
  if (!finished_) return PictureProtocol::kNone;
  if (kitty_) return PictureProtocol::kKitty;
  if (sixel_) return PictureProtocol::kSixel;
  return PictureProtocol::kNone;
}

}  // namespace hosts
