#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "console/ServiceWatch.h"
#include "platform/graphics/Geometry.h"

namespace platform {
class View;
}

namespace console {

// What the screen says and when: the app runs until it is idle before its screen is printed;
// toasts and HUDs are printed as they show; what changes while the player is at the prompt is
// printed as a change, a count-down or a strip paging by itself once; what a screen showed on
// the way is kept for "expect".
class ScreenReport {
 public:
  ScreenReport(std::ostream& out, double settleSeconds);

  // From now on, says at once when the services on host:port stop answering.
  void watchServices(const std::string& host, std::uint16_t port);

  // Runs the app until it is idle: no reply is awaited, nothing is on its way over the IM link,
  // and nothing that ends by itself (a transition, an animation, a toast, a delayed step) falls
  // due within the bound (the settle time from now). Timers further off, and repeating ones (a
  // poll, a count-down), do not hold it. Toasts and HUDs that show meanwhile are printed as
  // they come.
  void settle();
  // Runs the app until `done` holds, for `seconds` at most (ending early on an interrupt);
  // false when it did not come to hold. Toasts and HUDs that show meanwhile are printed.
  bool runUntil(const std::function<bool()>& done, double seconds);
  double settleSeconds() const { return settleSeconds_; }
  // Time spent from now on counts as time in "wait" commands, until it is set back.
  void setInWaitCommand(bool waiting) { inWaitCommand_ = waiting; }
  // Whether the app still has something under way that ends by `until` (loop clock).
  static bool busy(double until);
  // Whether a page is being pushed, popped, presented or dismissed on the key window.
  static bool transitionUnderWay();

  // The toasts and HUDs with a text that came on screen since they were last looked at, as
  // "~ toast: ..." lines; the screen they showed on is kept for "expect". Also the line that
  // says the watched services stopped, when they just did.
  std::string newOverlays();
  // Whether `text` is on screen now, or was on it (a page the app rested on, a toast or HUD)
  // since the last command that acted.
  bool seen(const std::string& text) const;
  // A command that acts starts: what showed on the way before it no longer counts.
  void forgetPassingScreens() { transientScreens_.clear(); }
  // Whether a toast, a HUD or a resting screen showed since the command started.
  bool sawPassingScreens() const { return !transientScreens_.empty(); }
  // What tells whether a command changed anything: the screen and the stack of pages.
  std::string state() const;
  // The pages shown, from the window's root: each page, the stack it is in, what it presents.
  static std::string pagesShown();

  // The screen as text, and what waits for the player outside it (the payment app, the share
  // sheet), and the application's state when it is not in front. Line breaks in texts show as
  // \n: this is what "expect" matches.
  std::string screen() const;
  // The screen as it is printed: line breaks in texts as line breaks, indented under their
  // element, and each list or strip says how many of its rows or items are out of view.
  std::string shownScreen() const;
  void printScreen();
  // The screen, unless it is as it was shown last.
  void printScreenIfChanged();
  // Takes the screen as shown, when nothing was shown yet (the live view starts from it).
  void takeAsShown();
  // What changed on the screen since it was shown last, under "~ meanwhile:", for the
  // terminal's live view; a count-down or a strip paging by itself is said only once.
  std::optional<std::string> changedScreen();

  // Where the time the console waited went: for the app's timers (transitions, toasts, delayed
  // steps), for replies, for anything else (a poll, the IM server), and in "wait" commands.
  std::string waitedReport() const;

 private:
  // Whether a link of the app has something on its way: a write not yet gone out, or a frame
  // the peer sent to the app not yet read.
  static bool linkBusy();
  // Keeps the screen for "expect" when the app rests on it, waiting for a timer some time away
  // (a page that closes itself later, a toast's time).
  void noteRestingScreen();
  // The lines of the picture views that moved since they were last looked at (their frames are
  // noted at every look), as the screen gives them: a picture moving by itself.
  std::set<std::string> movingPictureLines();
  // Notes the pictures of the screen just shown as said, and where each picture view is.
  void noteShownPictures();

  // What the app was waiting on, for waitedReport().
  enum Waiting { kTimers, kReplies, kOther, kWaitCommand, kWaitingKinds };
  static Waiting waitingOn();

  std::ostream& out_;
  double settleSeconds_;
  double waited_[kWaitingKinds] = {};
  bool inWaitCommand_ = false;
  // The screen as shown last (the printed form).
  std::string shownScreen_;
  // What was said to tick by itself, each line with its numbers or place masked after the pages
  // it showed on: each is said once for its page.
  std::vector<std::string> saidTicking_;
  // Where each picture view was at the last look, and the picture lines the player was shown
  // since the screen was last printed.
  struct PictureFrame {
    std::weak_ptr<platform::View> view;
    platform::Rect frame;
    std::optional<double> moved;  // when it was last seen to move (loop clock)
  };
  std::vector<PictureFrame> pictureFrames_;
  std::set<std::string> saidPictures_;
  // The toasts and HUDs seen so far, by view and text, and the screens they showed on since the
  // last command that acted.
  std::vector<std::pair<std::weak_ptr<platform::View>, std::string>> overlaysSeen_;
  std::string transientScreens_;
  std::optional<double> restedUntil_;
  std::optional<ServiceWatch> services_;
};

}  // namespace console
