#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/ScreenReport.h"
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
// command that cannot be done says why. The commands' table is CommandTable.cpp, those that
// act on the screen ScreenCommands.cpp, those of the phone and the world around it
// DeviceCommands.cpp; what the screen says and when is ScreenReport, the script and the
// terminal ScriptMode and TerminalMode, suggestions and completion Completion.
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

  // The service stand-ins' answers the console sets for the player: the payment app waits for
  // "pay". "settings" tells them apart from what the player set.
  static void applyOwnSettings();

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
  std::string screen() const { return report_.screen(); }
  // The screen as it is printed: line breaks in texts as line breaks, indented under their
  // element, and each list or strip says how many of its rows or items are out of view.
  std::string shownScreen() const { return report_.shownScreen(); }
  // The line as it is echoed: typing into a secure field and a password show no characters.
  std::string echoed(const std::string& line) const;
  // Whether a typed line carries a secret, text for a secure field, a field whose name reads as
  // a password's, or a peer's password (and so never goes to the history).
  bool carriesSecret(const std::string& line) const;
  // Whether a line starts with a command's name: a mistyped one ("login demo demo1234") goes
  // to no history file.
  static bool isCommand(const std::string& line);
  // Where the time the console waited went: for the app's timers (transitions, toasts, delayed
  // steps), for replies, for anything else (a poll, the IM server), and in "wait" commands.
  std::string waitedReport() const { return report_.waitedReport(); }

  std::ostream& out() { return out_; }
  ScreenReport& report() { return report_; }

 private:
  // What follows a command: the screen once the app has settled, the screen at once, the
  // screen only when the command could not be done, the screen only when it changed since it was
  // shown, or nothing.
  enum class Shows { Screen, ScreenNow, OnFailure, IfChanged, Nothing };
  static constexpr const char* kUsagePrefix = "usage: ";
  using Handler = platform::ActionResult (Console::*)(const std::string& rest);
  struct Command {
    const char* name;
    const char* usage;
    const char* summary;
    Shows shows;
    Handler handler;
  };
  static const std::vector<Command>& commands();
  static std::vector<std::string> commandNames();
  static const Command* find(const std::string& name);
  static platform::ActionResult usageOf(const std::string& name, const std::string& why = {});
  // The text argument of a command that needs one, or (in `failure`) why there is none.
  static std::optional<std::string> requiredText(const std::string& rest,
                                                 platform::ActionResult& failure,
                                                 const std::string& command);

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

  // The PC client's code held up to the camera; the sim's word on the code, operations.
  platform::ActionResult scanPcCode();
  platform::ActionResult showPcState(bool waitForApproval);
  platform::ActionResult startPcOperation(const std::string& options);
  platform::ActionResult showPcOperation();
  // Asks the PC client every step until `answered` takes its reply, for kExpectTimeoutSeconds.
  bool pollPcClient(const std::function<bool()>& answered);

  std::ostream& out_;
  ScreenReport report_;
  bool quitting_ = false;
  // Set by a command that, this once, shows less of the screen than it does otherwise: link
  // listing the links shows none of it, peer heard only a change.
  std::optional<Shows> showsThisTime_;
  // Completions the app may call after the console is gone look here first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The operation "pc confirm" started last: the player's user id and its optid.
  std::optional<std::pair<std::string, long long>> pcOperation_;
};

}  // namespace console
