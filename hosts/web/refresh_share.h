// How much of each display refresh the drawing keeps on the page's thread: it draws from an
// animation frame's start until a share of the refresh period later, and then yields to the
// browser, which shows the frame in the rest.
#pragma once

#include <algorithm>

namespace hosts::web {

class RefreshShare {
 public:
  // A refresh missed gives the browser more at once; each one on time gives the drawing back
  // some, up to a share that leaves the browser at least a twentieth. A miss is most often a
  // passing hitch (a layout, a collection of garbage): the share comes back quickly to a little
  // below where the miss came, and only slowly past that.
  static constexpr double kLeast = 0.5;
  static constexpr double kMost = 0.95;
  static constexpr double kFirst = 0.9;
  static constexpr double kGivenOnMiss = 0.05;
  static constexpr double kMarginBelowMiss = 0.02;
  static constexpr double kRegainedQuickly = 0.01;
  static constexpr double kRegainedSlowly = 0.001;

  // An animation frame began at `frame` (milliseconds). With `following`, the drawing went on
  // since the last frame without a wait, so that the time between the two says whether it
  // kept the browser from a refresh.
  void FrameBegan(double frame, bool following) {
    if (following) {
      const double since_last = frame - last_frame_;
      if (since_last < 1.5 * refresh_period_) {
        refresh_period_ += (since_last - refresh_period_) / 8;
        const bool well_below_miss = share_ < share_at_miss_ - kMarginBelowMiss;
        share_ = std::min(kMost, share_ + (well_below_miss ? kRegainedQuickly : kRegainedSlowly));
      } else {
        share_at_miss_ = share_;
        share_ = std::max(kLeast, share_ - kGivenOnMiss);
      }
    }
    last_frame_ = frame;
  }

  // When the drawing yields to the browser.
  double YieldAt() const { return last_frame_ + share_ * refresh_period_; }
  double share() const { return share_; }
  double refresh_period() const { return refresh_period_; }

 private:
  double last_frame_ = 0;
  double refresh_period_ = 1000.0 / 60;
  double share_ = kFirst;
  double share_at_miss_ = 1;  // none missed yet: the share comes back quickly up to the most
};

}  // namespace hosts::web
