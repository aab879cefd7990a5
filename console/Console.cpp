#include "console/Console.h"

#include <termios.h>
#include <unistd.h>

#include <string>

#include "console/CommandLine.h"
#include "console/Completion.h"
#include "console/ScriptMode.h"
#include "console/Signals.h"
#include "console/TerminalMode.h"
#include "platform/foundation/Text.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace console {

using platform::ActionResult;

namespace {

constexpr const char* kHiddenText = "********";
constexpr const char* kNothingChanged =
    "(nothing changed: the app did nothing for the tap; the screen and its pages are as they "
    "were)";

// Whether a field's name reads as a password's: 密码, 新密码, 确认密码, Password, #pwd...
bool namesPassword(const std::string& field) {
  const std::string name = lowerCase(field);
  for (const char* word : {"密码", "口令", "password", "passwd", "passcode", "pwd"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

Console::Console(std::ostream& out, double settleSeconds)
    : out_(out), report_(out, settleSeconds) {}

void Console::launch(std::shared_ptr<platform::ApplicationDelegate> delegate) {
  platform::Application::shared().launch(std::move(delegate));
  report_.settle();
  report_.printScreen();
  out_ << std::flush;
}

void Console::terminate() {
  platform::Application::shared().terminate();
  out_ << report_.newOverlays();
}

void Console::watchServices(const std::string& host, std::uint16_t port) {
  report_.watchServices(host, port);
}

void Console::interrupt() { noteInterrupt(); }

void Console::interruptAtTerminal(int fd) {
  noteInterrupt();
  // The terminal echoes the key as "^C" while a command runs (at the prompt the line editor
  // has its echo off and says it itself): what the console says next starts a line of its own.
  termios modes{};
  if (::tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ECHO) && (modes.c_lflag & ECHOCTL))
    static_cast<void>(::write(fd, "\n", 1));
}

ActionResult Console::execute(const std::string& line) {
  auto text = platform::trim(line);
  if (text.empty() || text.front() == '#') return ActionResult::done();
  if (auto bad = notUtf8At(line)) {
    // Said, never quoted: the bytes would garble the terminal.
    auto result = ActionResult::fail("the line is not UTF-8 at byte " + std::to_string(*bad + 1));
    out_ << "failed: " << result.error << "\n" << std::flush;
    return result;
  }
  auto [name, rest] = splitCommand(text);
  const Command* command = find(name);
  const bool acts = command && command->shows == Shows::Screen;
  if (acts) {
    // What the last command left going (a toast over the screen, a transition an expect did
    // not wait for) ends before the player acts again; a transition under way ends however
    // short the settle bound is, or the tap would land on the page it covers.
    report_.settle();
    report_.runUntil([] { return !ScreenReport::transitionUnderWay(); },
                     platform::kScreenTransitionDuration);
    report_.forgetPassingScreens();
  }
  // A tap that opens nothing looks like a tap that missed: say so.
  const bool isTap = name == "tap" || name == "row" || name == "item" || name == "switch";
  const std::string before = isTap ? report_.state() : std::string();
  showsThisTime_.reset();
  ActionResult result =
      command ? (this->*command->handler)(rest) : unknownCommand(name, commandNames());
  bool usageError = !result && platform::startsWith(result.error, kUsagePrefix);
  // What lies under an alert is reached by answering it.
  if (!result && platform::endsWith(result.error, " is covered by the alert"))
    result.error += " (alert BUTTON answers it)";
  if (command && !usageError) {
    switch (showsThisTime_.value_or(command->shows)) {
      case Shows::Screen:
        if (result) {
          if (!result.reached.empty()) out_ << "(the tap landed on " << result.reached << ")\n";
          report_.settle();
          if (isTap && !report_.sawPassingScreens() && report_.state() == before)
            out_ << kNothingChanged << "\n";
          report_.printScreen();
        } else {
          report_.printScreenIfChanged();
        }
        break;
      case Shows::ScreenNow:
        report_.printScreen();
        break;
      case Shows::OnFailure:
        if (!result) report_.printScreenIfChanged();
        break;
      case Shows::IfChanged:
        report_.printScreenIfChanged();
        break;
      case Shows::Nothing:
        break;
    }
  }
  // Why it could not be done comes last, where the player reads on: never above a screen that
  // scrolls it away.
  if (!result)
    out_ << withQuotesShortened(usageError ? result.error : "failed: " + result.error) << "\n";
  out_ << std::flush;
  return result;
}

bool Console::carriesSecret(const std::string& line) const {
  auto [name, rest] = splitCommand(line);
  if (name == "peer") return splitCommand(rest).name == "login";
  if (name != "type") return false;
  auto args = wordAndText(rest);
  if (!args) return false;
  auto field = std::dynamic_pointer_cast<platform::TextField>(platform::fieldNamed(args->first));
  // A field that is not on screen (yet) is known by its name alone.
  return (field && field->isSecureTextEntry()) || namesPassword(args->first);
}

std::string Console::echoed(const std::string& line) const {
  if (!carriesSecret(line)) return withBadBytesShown(line);
  if (auto [name, rest] = splitCommand(line); name == "peer") {
    auto account = splitCommand(splitCommand(rest).rest);
    return "peer login " + account.name +
           (account.rest.empty() ? "" : std::string(" ") + kHiddenText);
  }
  auto args = wordAndText(splitCommand(line).rest);
  const std::string& fieldName = args->first;
  bool plain = !fieldName.empty() && fieldName.find_first_of(" \t\"") == std::string::npos;
  return "type " + (plain ? fieldName : quotedText(fieldName)) + " " + kHiddenText;
}

int Console::runScript(const std::filesystem::path& file, std::ostream& err) {
  return console::runScript(*this, file, err);
}

int Console::interact(int fd) {
  return ::isatty(fd) == 1 ? readTerminal(*this, fd) : readPipe(*this, fd);
}

std::vector<std::string> Console::completions(const std::string& before,
                                              const std::string& word) const {
  return console::completions(commandNames(), before, word);
}

}  // namespace console
