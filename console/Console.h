#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "console/ServiceWatch.h"
#include "platform/graphics/Geometry.h"
#include "platform/testing/ActionResult.h"

namespace platform {
class ApplicationDelegate;
class View;
}  // namespace platform

namespace console {

// The device console: one command a line, each a thin layer over a player action or an event
// of the phone (platform/testing, the application object, the service stand-ins). After a
// command that acts, the app runs on until it is idle and its screen is shown as text; a
// command that cannot be done says why.
class Console {
 public:
  // The longest the app runs on after a command to become idle before its screen is shown
  // anyway (--settle).
  static constexpr double kDefaultSettleSeconds = 10;
  // How long "expect" waits for its text to come on screen.
  static constexpr double kExpectTimeoutSeconds = 10;
  // The longest "wait" there is.
  static constexpr double kLongestWaitSeconds = 600;

  explicit Console(std::ostream& out, double settleSeconds = kDefaultSettleSeconds);

  // Launches the app with the delegate, lets it settle and shows the screen.
  void launch(std::shared_ptr<platform::ApplicationDelegate> delegate);
  // The app ends; what it says on its way out (messages it could not keep) is printed.
  void terminate();
  // From now on, says at once when the services on host:port stop answering.
  void watchServices(const std::string& host, std::uint16_t port);

  // Runs one line as typed. Blank lines and lines starting with "#" do nothing.
  platform::ActionResult execute(const std::string& line);
  bool quitting() const { return quitting_; }

  // Runs the commands of a file, each echoed before what came of it. Returns 0 when every
  // command was done (or "quit" came), 1 at the first one that could not be, which is reported
  // on `err` with its line number, and 2 when the file cannot be read.
  int runScript(const std::filesystem::path& file, std::ostream& err);
  // Takes commands from a descriptor until "quit" or the end of the input, while the app keeps
  // running; a blank line shows the screen again. A terminal gets a prompt.
  int interact(int fd);

  std::string help() const;
  // The rows of help, usage and what it does; the README's table of commands has the same.
  static std::vector<std::pair<std::string, std::string>> helpRows();
  // A wait or an expect in progress ends early, or the line being typed is dropped (Ctrl-C on a
  // terminal). Safe in a signal handler.
  static void interrupt();
  // The same for Ctrl-C on the terminal `fd`, which echoes it while a command runs. Safe in a
  // signal handler.
  static void interruptAtTerminal(int fd);
  // The words `word` may complete to, after `before` (the line up to it): command names first
  // on a line, else what that command takes: for tap and expect what the player can name on
  // screen (texts, pictures, tab titles, switch captions, #ids), for tab the tabs' titles, for
  // row the rows' numbers, for link the links', for type the fields...
  std::vector<std::string> completions(const std::string& before, const std::string& word) const;
  // The screen as text, and what waits for the player outside it (the payment app, the share
  // sheet), and the application's state when it is not in front. Line breaks in texts show as
  // \n: this is what "expect" matches.
  std::string screen() const;
  // The screen as it is printed: line breaks in texts as line breaks, indented under their
  // element, and each list or strip says how many of its rows or items are out of view.
  std::string shownScreen() const;
  // Whether a typed line carries a secret, text for a secure field, a field whose name reads as
  // a password's, or a peer's password (and so never goes to the history).
  bool carriesSecret(const std::string& line) const;
  // Where the time the console waited went: for the app's timers (transitions, toasts, delayed
  // steps), for replies, for anything else (a poll, the IM server), and in "wait" commands.
  std::string waitedReport() const;

 private:
  // What follows a command: the screen once the app has settled, the screen at once, the
  // screen only when the command could not be done, or nothing.
  enum class Shows { Screen, ScreenNow, OnFailure, Nothing };
  using Handler = platform::ActionResult (Console::*)(const std::string& rest);
  struct Command {
    const char* name;
    const char* usage;
    const char* summary;
    Shows shows;
    Handler handler;
  };
  static const std::vector<Command>& commands();
  static const Command* find(const std::string& name);
  static platform::ActionResult usageOf(const std::string& name, const std::string& why = {});
  // An unknown command, with the one it most likely meant.
  static platform::ActionResult unknownCommand(const std::string& name);
  // The text argument of a command that needs one, or (in `failure`) why there is none.
  static std::optional<std::string> requiredText(const std::string& rest,
                                                 platform::ActionResult& failure,
                                                 const std::string& command);
  // What the argument after `before` of the command may name.
  static std::vector<std::string> argumentNames(const std::string& command,
                                                const std::string& before);
  // The line as it is echoed: typing into a secure field and a password show no characters.
  std::string echo(const std::string& line) const;

  int interactOnTerminal(int fd);
  int interactOnPipe(int fd);

  platform::ActionResult help(const std::string& rest);
  platform::ActionResult tap(const std::string& rest);
  platform::ActionResult flip(const std::string& rest);
  platform::ActionResult type(const std::string& rest);
  platform::ActionResult clear(const std::string& rest);
  platform::ActionResult row(const std::string& rest);
  platform::ActionResult item(const std::string& rest);
  platform::ActionResult back(const std::string& rest);
  platform::ActionResult close(const std::string& rest);
  platform::ActionResult tab(const std::string& rest);
  platform::ActionResult alert(const std::string& rest);
  platform::ActionResult pull(const std::string& rest);
  platform::ActionResult more(const std::string& rest);
  platform::ActionResult scratch(const std::string& rest);
  platform::ActionResult page(const std::string& rest);
  platform::ActionResult scroll(const std::string& rest);
  platform::ActionResult wait(const std::string& rest);
  platform::ActionResult expect(const std::string& rest);
  platform::ActionResult showScreen(const std::string& rest);
  platform::ActionResult shot(const std::string& rest);
  platform::ActionResult scan(const std::string& rest);
  platform::ActionResult pc(const std::string& rest);
  platform::ActionResult pay(const std::string& rest);
  platform::ActionResult share(const std::string& rest);
  platform::ActionResult push(const std::string& rest);
  platform::ActionResult active(const std::string& rest);
  platform::ActionResult background(const std::string& rest);
  platform::ActionResult fetch(const std::string& rest);
  platform::ActionResult open(const std::string& rest);
  platform::ActionResult link(const std::string& rest);
  platform::ActionResult show(const std::string& rest);
  platform::ActionResult im(const std::string& rest);
  platform::ActionResult peer(const std::string& rest);
  platform::ActionResult location(const std::string& rest);
  platform::ActionResult network(const std::string& rest);
  platform::ActionResult records(const std::string& rest);
  platform::ActionResult settings(const std::string& rest);
  platform::ActionResult set(const std::string& rest);
  platform::ActionResult sms(const std::string& rest);
  platform::ActionResult quit(const std::string& rest);

  // Runs the app until it is idle: no reply is awaited, nothing is on its way over the IM link,
  // and nothing that ends by itself (a transition, an animation, a toast, a delayed step) falls
  // due within the bound (settleSeconds_ from now). Timers further off, and repeating ones (a
  // poll, a count-down), do not hold it. Toasts and HUDs that show meanwhile are printed as
  // they come.
  void settle();
  // Whether the app still has something under way that ends by `until` (loop clock).
  static bool busy(double until);
  // Whether a link of the app has something on its way: a write not yet gone out, or a frame
  // the peer sent to the app not yet read.
  static bool linkBusy();
  // Runs the app until `done` holds, for `seconds` at most (ending early on an interrupt);
  // false when it did not come to hold. Toasts and HUDs that show meanwhile are printed.
  bool runUntil(const std::function<bool()>& done, double seconds);
  // The toasts and HUDs with a text that came on screen since they were last looked at, as
  // "~ toast: ..." lines; the screen they showed on is kept for "expect". Also the line that
  // says the watched services stopped, when they just did.
  std::string newOverlays();
  // Keeps the screen for "expect" when the app rests on it, waiting for a timer some time away
  // (a page that closes itself later, a toast's time).
  void noteRestingScreen();
  // Whether `text` is on screen now, or was on it (a page the app rested on, a toast or HUD)
  // since the last command that acted.
  bool seen(const std::string& text) const;
  // What tells whether a command changed anything: the screen and the stack of pages.
  std::string state() const;
  // What changed on the screen since it was shown last, under "~ meanwhile:", for the
  // terminal's live view; a count-down or a strip paging by itself is said only once.
  std::optional<std::string> changedScreen();
  void printScreen();
  // The screen, unless it is as it was shown last.
  void printScreenIfChanged();
  // The lines of the picture views that moved since they were last looked at (their frames are
  // noted at every look), as the screen gives them: a picture moving by itself.
  std::set<std::string> movingPictureLines();
  // Notes the pictures of the screen just shown as said, and where each picture view is.
  void noteShownPictures();
  // The PC client's code held up to the camera; the sim's word on the code, operations.
  platform::ActionResult scanPcCode();
  platform::ActionResult showPcState(bool waitForApproval);
  platform::ActionResult startPcOperation(const std::string& options);
  platform::ActionResult showPcOperation();
  // Asks the PC client every step until `answered` takes its reply, for kExpectTimeoutSeconds.
  bool pollPcClient(const std::function<bool()>& answered);

  // What the app was waiting on, for waitedReport().
  enum Waiting { kTimers, kReplies, kOther, kWaitCommand, kWaitingKinds };
  static Waiting waitingOn();

  std::ostream& out_;
  double settleSeconds_;
  double waited_[kWaitingKinds] = {};
  bool inWaitCommand_ = false;
  bool quitting_ = false;
  // The screen as shown last (the printed form).
  std::string shownScreen_;
  // The screen, what moves on it masked, whose ticks were last said to be running.
  std::string tickingScreen_;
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
  // Completions the app may call after the console is gone look here first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The operation "pc confirm" started last: the player's user id and its optid.
  std::optional<std::pair<std::string, long long>> pcOperation_;
  std::optional<ServiceWatch> services_;
};

}  // namespace console
