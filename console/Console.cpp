#include "console/Console.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/login/SessionRecords.h"
#include "app/service/ServiceSettings.h"
#include "console/AppSettings.h"
#include "console/CommandLine.h"
#include "console/ImPeer.h"
#include "console/LineEditor.h"
#include "console/LineReader.h"
#include "console/PcClient.h"
#include "console/ScratchCard.h"
#include "console/UnlinkedPages.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Network.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/camera/Camera.h"
#include "platform/services/location/LocationManager.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/RenderScreen.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "sim/service/ServiceHost.h"

namespace console {

using platform::ActionResult;

namespace {

constexpr const char* kUsagePrefix = "usage: ";
constexpr const char* kHiddenText = "********";
constexpr double kExpectStepSeconds = 0.1;
// After a command the app counts as settled once no reply is awaited and no timer (a screen's
// transition, a spinner's delay) falls due within this long.
constexpr double kQuietSeconds = 0.6;
constexpr const char* kNothingChanged =
    "(nothing changed: the screen and its pages are as they were)";

std::atomic<bool> interrupted{false};

constexpr const char* kPrompt = "> ";
// Above a screen that changed while the player was at the prompt.
constexpr const char* kChangedMarker = "~ meanwhile:\n";
constexpr const char* kHistoryFile = "varsk-box_history";

// The texts a player can name on screen: quoted texts, [buttons], pictures, placeholders.
std::vector<std::string> textsOnScreen(const std::string& screen) {
  std::vector<std::string> texts;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) {
    for (std::size_t at = 0; at < line.size(); ++at) {
      char open = line[at];
      if (open != '"' && open != '[') continue;
      char close = open == '"' ? '"' : ']';
      auto end = line.find(close, at + 1);
      if (end == std::string::npos) break;
      if (end > at + 1) texts.push_back(line.substr(at + 1, end - at - 1));
      at = end;
    }
    for (const char* mark : {"picture "}) {
      for (auto at = line.find(mark); at != std::string::npos; at = line.find(mark, at + 1)) {
        auto begin = at + std::string_view(mark).size();
        auto end = line.find_first_of(" |", begin);
        texts.push_back(line.substr(begin, end == std::string::npos ? end : end - begin));
      }
    }
  }
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

// The pages shown, from the window's root: each page, the stack it is in and what it presents.
void describePages(const platform::ViewController* page, std::ostringstream& out) {
  if (!page) return;
  out << static_cast<const void*>(page) << "(";
  for (const auto& child : page->childViewControllers()) describePages(child.get(), out);
  out << ")";
  if (page->presentedViewController()) {
    out << "^";
    describePages(page->presentedViewController().get(), out);
  }
}
constexpr const char* kPcWord = "pc";
constexpr const char* kApprovedState = "approved";
constexpr double kSmsFetchSeconds = 5;

std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool isDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The field `type` would reach, as far as the console can tell before typing: by placeholder or
// text, by "#id", or the one being edited.
std::shared_ptr<platform::TextField> fieldNamed(const std::string& name) {
  using platform::TextField;
  if (platform::startsWith(name, "#"))
    return std::dynamic_pointer_cast<TextField>(
        platform::findViewWithAccessibilityId(name.substr(1)));
  for (auto& field : platform::findViewsOfClass<TextField>()) {
    if (name.empty() ? field->isEditing()
                     : field->placeholder() == name || platform::textOf(*field) == name)
      return field;
  }
  return nullptr;
}

std::string fetchResultName(platform::BackgroundFetchResult result) {
  switch (result) {
    case platform::BackgroundFetchResult::NewData:
      return "new data";
    case platform::BackgroundFetchResult::NoData:
      return "no data";
    case platform::BackgroundFetchResult::Failed:
      return "failed";
  }
  return "?";
}

}  // namespace

Console::Console(std::ostream& out, double settleSeconds)
    : out_(out), settleSeconds_(settleSeconds) {}

const std::vector<Console::Command>& Console::commands() {
  static const std::vector<Command> table = {
      {"help", "help", "this list", Shows::Nothing, &Console::help},
      {"tap", "tap TEXT|#ID",
       "taps what shows TEXT (a button, label, picture name, bar button or tab), or the view "
       "with accessibility id ID",
       Shows::Screen, &Console::tap},
      {"type", "type FIELD TEXT",
       "types TEXT into the field with that placeholder or text (\"\" for the field being "
       "edited); in quotes \\n is the return key",
       Shows::Screen, &Console::type},
      {"clear", "clear FIELD",
       "empties the field with that placeholder or text (\"\" for the field being edited)",
       Shows::Screen, &Console::clear},
      {"row", "row N|S.R", "picks row N (section 0), or row R of section S, of the first list",
       Shows::Screen, &Console::row},
      {"item", "item N|S.I", "picks an item of the first collection", Shows::Screen,
       &Console::item},
      {"back", "back", "the back button of the navigation bar", Shows::Screen, &Console::back},
      {"tab", "tab N|TITLE", "switches to tab N (from 0) or to the tab with that title",
       Shows::Screen, &Console::tab},
      {"alert", "alert BUTTON", "answers the alert or sheet on top with that button", Shows::Screen,
       &Console::alert},
      {"pull", "pull", "pulls the list down to refresh it", Shows::Screen, &Console::pull},
      {"more", "more", "scrolls the list to its end to load more", Shows::Screen, &Console::more},
      {"page", "page N", "drags the paged view to page N (from 0)", Shows::Screen, &Console::page},
      {"scratch", "scratch", "wipes the scratch card on screen open", Shows::Screen,
       &Console::scratch},
      {"wait", "wait SECONDS", "lets the app run", Shows::ScreenNow, &Console::wait},
      {"expect", "expect TEXT",
       "waits up to 10 s for TEXT to show on screen (then lets the app settle), else fails",
       Shows::OnFailure, &Console::expect},
      {"screen", "screen", "shows the screen again (so does a blank line)", Shows::ScreenNow,
       &Console::showScreen},
      {"shot", "shot FILE.png", "draws the screen into a PNG file", Shows::Nothing, &Console::shot},
      {"scan", "scan TEXT|FILE|pc",
       "holds a QR code with TEXT, or the picture FILE, in front of the camera; pc: the code the "
       "PC client shows (the sim's PC login page), inside the scan box",
       Shows::Screen, &Console::scan},
      {"pc", "pc [new|approved|confirm [OPTIONS]|answered]",
       "the PC client beside the phone: its login code and whether a phone approved it; new: a "
       "fresh code; approved: waits up to 10 s for the approval; confirm: starts an operation the "
       "logged-in player must confirm (options \"title:value|...\"); answered: waits up to 10 s "
       "for the player's answer to it",
       Shows::Nothing, &Console::pc},
      {"pay", "pay STATUS",
       "the player answers the order waiting in the payment app with that resultStatus "
       "(9000: paid)",
       Shows::Screen, &Console::pay},
      {"share", "share PLATFORM|close",
       "picks wxsession, wxtimeline, qq or qzone on the open share sheet, or closes it",
       Shows::Screen, &Console::share},
      {"push", "push [tap] JSON",
       "a push with the JSON payload arrives; with tap the player opened it from the "
       "notification. The app reads push_type or display_type (\"notification\" or "
       "\"newsnotification\"), aps.alert, newsurl, and body.title and body.text",
       Shows::Screen, &Console::push},
      {"active", "active", "the app comes to the front and becomes active", Shows::Screen,
       &Console::active},
      {"background", "background", "the app goes into the background", Shows::Screen,
       &Console::background},
      {"fetch", "fetch", "the system grants a background fetch", Shows::Screen, &Console::fetch},
      {"open", "open URL", "another app opens URL in this one", Shows::Screen, &Console::open},
      {"link", "link [N|URL]",
       "follows link N (from 0) or the address URL of the web page on screen; without an "
       "argument lists the page's links",
       Shows::Screen, &Console::link},
      {"show", "show PAGE [URL]",
       "pushes a page that no screen opens: HistoryShowVC, HappyShareListVC, "
       "HappyShareDetailVC URL (or /PATH of the memoir site), WelfareAppVC, NewYearVC, "
       "MobYearVC, GetPwdVC or AccountOperationVC_setQuestion",
       Shows::Screen, &Console::show},
      {"im", "im", "logs the saved account in to IM and opens the messages screen", Shows::Screen,
       &Console::im},
      {"peer", "peer login ACCOUNT PASSWORD|ask NICKNAME|agree|refuse|say TEXT|heard|logout",
       "a second IM player: logs in, asks for friendship, answers the newest request, writes to "
       "the app's IM account, shows what it heard",
       Shows::Screen, &Console::peer},
      {"location", "location LAT,LON", "moves the phone", Shows::Screen, &Console::location},
      {"network", "network TYPE", "the data network: WIFI, 4G, 3G, 2G, none or unknown",
       Shows::Screen, &Console::network},
      {"records", "records [SERVICE]",
       "what the app asked of the outside services (analytics, push, share, payment...)",
       Shows::Nothing, &Console::records},
      {"settings", "settings",
       "the app's settings (secrets masked) and the answers of the service stand-ins",
       Shows::Nothing, &Console::settings},
      {"set", "set KEY VALUE",
       "changes an answer of a service stand-in (e.g. set push.allowed false)", Shows::Nothing,
       &Console::set},
      {"sms", "sms NUMBER [FIELD]",
       "the text messages the simulated services sent to the mobile NUMBER; with FIELD, types "
       "the newest code into that field, as the keyboard offers a code from messages",
       Shows::Nothing, &Console::sms},
      {"quit", "quit", "ends the console", Shows::Nothing, &Console::quit},
  };
  return table;
}

const Console::Command* Console::find(const std::string& name) {
  for (const auto& command : commands())
    if (name == command.name) return &command;
  return nullptr;
}

void Console::launch(std::shared_ptr<platform::ApplicationDelegate> delegate) {
  platform::Application::shared().launch(std::move(delegate));
  settle();
  shownScreen_ = screen();
  out_ << shownScreen_ << std::flush;
}

void Console::interrupt() { interrupted = true; }

bool Console::runFor(double seconds) {
  auto& loop = platform::RunLoop::main();
  if (loop.isManual()) {
    platform::waitSeconds(seconds);
    return true;
  }
  interrupted = false;
  loop.runUntil([] { return interrupted.load(); }, seconds);
  return !interrupted.exchange(false);
}

bool Console::quiet() {
  auto& loop = platform::RunLoop::main();
  if (platform::HttpClient::shared().inFlight() > 0) return false;
  // Repeating timers (a scan line's frames, the poll) never stop; they do not count.
  auto next = loop.nextOneShotDue();
  return !next || *next - loop.now() > kQuietSeconds;
}

void Console::settle() {
  auto& loop = platform::RunLoop::main();
  if (settleSeconds_ <= 0) {
    loop.drain();
    return;
  }
  platform::waitSeconds(settleSeconds_);
  if (loop.isManual()) return;
  // Then on until replies have come and transitions have ended, within a limit.
  const auto limit = std::chrono::steady_clock::now() +
                     std::chrono::duration<double>(kSettleLimitSeconds - settleSeconds_);
  while (!quiet() && std::chrono::steady_clock::now() < limit && !interrupted) {
    auto next = loop.nextOneShotDue();
    double step = next ? std::clamp(*next - loop.now(), 0.01, kQuietSeconds) : 0.05;
    loop.runUntil(&Console::quiet, step);
  }
}

std::string Console::state() const {
  std::ostringstream out;
  out << screen();
  if (auto window = platform::Window::keyWindow())
    describePages(window->rootViewController().get(), out);
  return out.str();
}

std::optional<std::string> Console::changedScreen() {
  // Half-way through a transition is no screen to show.
  if (!quiet()) return std::nullopt;
  std::string now = screen();
  if (now == shownScreen_) return std::nullopt;
  shownScreen_ = now;
  return now;
}

std::string Console::screen() const {
  std::string text = platform::describeScreen();
  if (platform::PaymentApp::shared().hasPendingOrder())
    text += "payment app: an order waits for the player (pay STATUS)\n";
  if (auto sheet = platform::ShareSheet::shared().current(); sheet && !sheet->isFinished()) {
    text += "share sheet:";
    for (const auto& platform : sheet->platforms()) text += " " + platform;
    text += " (share PLATFORM|close)\n";
  }
  switch (platform::Application::shared().applicationState()) {
    case platform::ApplicationState::Active:
      break;
    case platform::ApplicationState::Inactive:
      text += "application: inactive\n";
      break;
    case platform::ApplicationState::Background:
      text += "application: in the background (active brings it back)\n";
      break;
  }
  return text;
}

ActionResult Console::execute(const std::string& line) {
  auto text = platform::trim(line);
  if (text.empty() || text.front() == '#') return ActionResult::done();
  auto [name, rest] = splitCommand(text);
  const Command* command = find(name);
  // A tap that opens nothing looks like a tap that missed: say so.
  const bool isTap = name == "tap" || name == "row" || name == "item";
  const std::string before = isTap ? state() : std::string();
  ActionResult result =
      command ? (this->*command->handler)(rest)
              : ActionResult::fail("unknown command \"" + name + "\" (help lists the commands)");
  bool usageError = !result && platform::startsWith(result.error, kUsagePrefix);
  if (!result) out_ << (usageError ? result.error : "failed: " + result.error) << "\n";
  auto show = [this] {
    shownScreen_ = screen();
    out_ << shownScreen_;
  };
  if (command && !usageError) {
    switch (command->shows) {
      case Shows::Screen:
        if (result) settle();
        if (result && isTap && state() == before) out_ << kNothingChanged << "\n";
        show();
        break;
      case Shows::ScreenNow:
        show();
        break;
      case Shows::OnFailure:
        if (!result) show();
        break;
      case Shows::Nothing:
        break;
    }
  }
  out_ << std::flush;
  return result;
}

std::string Console::echo(const std::string& line) const {
  auto [name, rest] = splitCommand(line);
  if (name != "type") return line;
  auto args = wordAndText(rest);
  if (!args) return line;
  const std::string& fieldName = args->first;
  auto field = fieldNamed(fieldName);
  if (!field || !field->isSecureTextEntry()) return line;
  bool plain = !fieldName.empty() && fieldName.find_first_of(" \t\"") == std::string::npos;
  return "type " + (plain ? fieldName : dump(fieldName)) + " " + kHiddenText;
}

int Console::runScript(const std::filesystem::path& file, std::ostream& err) {
  std::ifstream in(file);
  if (!in) {
    err << "varsk-box: cannot read the script " << file.string() << "\n";
    return 2;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    auto text = platform::trim(line);
    if (text.empty() || text.front() == '#') continue;
    auto shown = echo(text);
    out_ << "> " << shown << "\n";
    auto result = execute(text);
    if (!result) {
      err << file.string() << ":" << number << ": " << shown << ": " << result.error << "\n";
      return 1;
    }
    if (quitting_) break;
  }
  return 0;
}

int Console::interact(int fd) {
  return ::isatty(fd) == 1 ? interactOnTerminal(fd) : interactOnPipe(fd);
}

// Commands from a pipe or a file: each echoed after a prompt, as a script's are.
int Console::interactOnPipe(int fd) {
  LineReader reader(fd);
  auto& loop = platform::RunLoop::main();
  while (!quitting_) {
    std::optional<std::string> line;
    while (!(line = reader.next()) && !reader.atEnd())
      loop.runUntil([&reader] { return reader.hasLine() || reader.atEnd(); }, 60);
    if (!line) break;
    out_ << kPrompt << echo(platform::trim(*line)) << "\n";
    if (platform::trim(*line).empty()) {
      shownScreen_ = screen();
      out_ << shownScreen_ << std::flush;
    } else {
      execute(*line);
    }
  }
  return 0;
}

// A terminal: line editing and history, and the screen shown again whenever it changes while
// the player is at the prompt.
int Console::interactOnTerminal(int fd) {
  LineEditor editor(
      fd, platform::Sandbox::library() / kHistoryFile,
      [this](const std::string& word, bool first) { return completions(word, first); });
  auto& loop = platform::RunLoop::main();
  if (shownScreen_.empty()) shownScreen_ = screen();
  while (!quitting_) {
    out_ << std::flush;
    interrupted = false;
    editor.prompt(kPrompt);
    std::optional<std::string> line;
    while (!(line = editor.next()) && !editor.atEnd()) {
      loop.runUntil([&] { return editor.hasLine() || editor.atEnd() || interrupted; }, 0.25);
      if (interrupted.exchange(false)) editor.cancelLine();
      if (auto changed = changedScreen()) editor.printAbove(kChangedMarker + *changed);
    }
    if (!line) break;
    if (platform::trim(*line).empty()) {
      shownScreen_ = screen();
      out_ << shownScreen_ << std::flush;
    } else {
      execute(*line);
    }
  }
  return 0;
}

std::vector<std::string> Console::completions(const std::string& word, bool first) const {
  std::vector<std::string> out;
  const std::string bare = !word.empty() && word.front() == '"' ? word.substr(1) : word;
  if (first) {
    for (const auto& command : commands())
      if (platform::startsWith(command.name, bare)) out.emplace_back(command.name);
    return out;
  }
  for (auto& text : textsOnScreen(screen()))
    if (platform::startsWith(text, bare))
      out.push_back(text.find(' ') == std::string::npos ? text : "\"" + text + "\"");
  return out;
}

std::string Console::help() const {
  std::size_t width = 0;
  for (const auto& command : commands())
    width = std::max(width, std::string_view(command.usage).size());
  std::string text;
  for (const auto& command : commands()) {
    std::string usage = command.usage;
    text += "  " + usage + std::string(width - usage.size() + 2, ' ') + command.summary + "\n";
  }
  text +=
      "TEXT may be \"quoted\" to keep blanks at its ends. A script line may be a command, a blank "
      "line or a # comment.\n";
  return text;
}

ActionResult Console::help(const std::string&) {
  out_ << help();
  return ActionResult::done();
}

ActionResult Console::usageOf(const std::string& name, const std::string& why) {
  const Command* command = find(name);
  std::string text = kUsagePrefix + std::string(command ? command->usage : name);
  return ActionResult::fail(why.empty() ? text : text + " (" + why + ")");
}

std::optional<std::string> Console::requiredText(const std::string& rest, ActionResult& failure,
                                                 const std::string& command) {
  auto text = textArgument(rest);
  if (!text) {
    failure = usageOf(command, text.error);
    return std::nullopt;
  }
  if (rest.empty()) {
    failure = usageOf(command);
    return std::nullopt;
  }
  return *text;
}

ActionResult Console::tap(const std::string& rest) {
  ActionResult failure;
  auto target = requiredText(rest, failure, "tap");
  return target ? platform::tap(*target) : failure;
}

ActionResult Console::type(const std::string& rest) {
  auto args = wordAndText(rest);
  if (!args) return usageOf("type", args.error);
  if (args->second.empty()) return usageOf("type");
  return platform::type(args->first, args->second);
}

ActionResult Console::clear(const std::string& rest) {
  auto name = textArgument(rest);
  if (!name) return usageOf("clear", name.error);
  auto field = fieldNamed(*name);
  if (!field) return ActionResult::fail("no field " + dump(*name) + " on screen");
  if (!field->isEditing()) {
    if (auto tapped = platform::tapView(*field); !tapped) return tapped;
  }
  // Key by key, as a player empties a field without a clear button.
  return platform::deleteBackward(static_cast<int>(field->text().size()));
}

ActionResult Console::row(const std::string& rest) {
  if (rest.empty()) return usageOf("row");
  auto path = indexPathArgument(rest);
  if (!path) return usageOf("row", path.error);
  return platform::pickRow(path->second, path->first);
}

ActionResult Console::item(const std::string& rest) {
  if (rest.empty()) return usageOf("item");
  auto path = indexPathArgument(rest);
  if (!path) return usageOf("item", path.error);
  return platform::pickItem(path->second, path->first);
}

ActionResult Console::back(const std::string&) { return platform::goBack(); }

ActionResult Console::tab(const std::string& rest) {
  ActionResult failure;
  auto target = requiredText(rest, failure, "tab");
  if (!target) return failure;
  if (isDigits(*target)) {
    auto index = indexArgument(*target);
    if (!index) return usageOf("tab", index.error);
    return platform::switchTab(*index);
  }
  return platform::switchTab(*target);
}

ActionResult Console::alert(const std::string& rest) {
  ActionResult failure;
  auto button = requiredText(rest, failure, "alert");
  return button ? platform::answerAlert(*button) : failure;
}

ActionResult Console::pull(const std::string&) { return platform::pullToRefresh(); }

ActionResult Console::more(const std::string&) { return platform::loadMore(); }

ActionResult Console::scratch(const std::string&) { return scratchCard(); }

ActionResult Console::page(const std::string& rest) {
  if (rest.empty()) return usageOf("page");
  auto index = indexArgument(rest);
  if (!index) return usageOf("page", index.error);
  return platform::page(*index);
}

ActionResult Console::wait(const std::string& rest) {
  if (rest.empty()) return usageOf("wait");
  auto seconds = secondsArgument(rest);
  if (!seconds) return usageOf("wait", seconds.error);
  if (*seconds > kLongestWaitSeconds)
    return usageOf("wait", "at most " + platform::formatShortestDouble(kLongestWaitSeconds) + " s");
  if (!runFor(*seconds)) out_ << "(wait ended early)\n";
  return ActionResult::done();
}

ActionResult Console::expect(const std::string& rest) {
  ActionResult failure;
  auto text = requiredText(rest, failure, "expect");
  if (!text) return failure;
  for (double waited = 0;; waited += kExpectStepSeconds) {
    if (screen().find(*text) != std::string::npos) {
      // What comes next acts on a screen that has finished arriving.
      settle();
      return ActionResult::done();
    }
    if (waited >= kExpectTimeoutSeconds)
      return ActionResult::fail(dump(*text) + " did not show on screen within " +
                                std::to_string(static_cast<int>(kExpectTimeoutSeconds)) + " s");
    if (!runFor(kExpectStepSeconds))
      return ActionResult::fail("expect " + dump(*text) + " was interrupted");
  }
}

ActionResult Console::showScreen(const std::string&) { return ActionResult::done(); }

ActionResult Console::shot(const std::string& rest) {
  namespace fs = std::filesystem;
  ActionResult failure;
  auto file = requiredText(rest, failure, "shot");
  if (!file) return failure;
  const fs::path path(*file);
  if (lower(path.extension().string()) != ".png")
    return usageOf("shot", "the picture is PNG: give a FILE ending in .png");
  // A new name in an existing folder, or a regular file to replace: never a link, a device or
  // a folder made on the way.
  std::error_code ec;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec))
    return ActionResult::fail("no folder " + folder.string() + " to write " + *file + " in");
  const auto status = fs::symlink_status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status))
    return ActionResult::fail(*file +
                              " is not a regular file; shot writes only a new file or "
                              "over a regular one");
  auto result = platform::renderScreen(path);
  if (result) out_ << "wrote " << *file << "\n";
  return result;
}

ActionResult Console::scan(const std::string& rest) {
  ActionResult failure;
  auto what = requiredText(rest, failure, "scan");
  if (!what) return failure;
  // "pc" in quotes is a code with that text.
  if (rest == kPcWord) return scanPcCode();
  std::error_code ec;
  if (std::filesystem::is_regular_file(*what, ec)) {
    if (!platform::Camera::showPictureFile(*what))
      return ActionResult::fail("no running camera read a code in " + *what);
    return ActionResult::done();
  }
  if (!platform::Camera::showCode(*what))
    return ActionResult::fail("no camera is running to read the code");
  return ActionResult::done();
}

ActionResult Console::scanPcCode() {
  std::string error;
  auto state = PcClient::object(PcClient::state(), error);
  if (!state) return ActionResult::fail(error);
  auto picture = PcClient::codePicture();
  if (!picture) return ActionResult::fail(picture.error);
  auto image = platform::Image::fromData(*picture.body);
  if (!image) return ActionResult::fail("the PC client's code is not a picture");
  out_ << "PC client's code: " << platform::jsonText(*state, "text") << "\n";
  if (!platform::Camera::showPictureInBox(image))
    return ActionResult::fail("no running camera read the PC client's code");
  return ActionResult::done();
}

ActionResult Console::pc(const std::string& rest) {
  auto [word, after] = splitCommand(rest);
  if (word.empty()) return showPcState(false);
  if (word == "new") {
    std::string error;
    if (!PcClient::object(PcClient::newCode(), error)) return ActionResult::fail(error);
    return showPcState(false);
  }
  if (word == "approved") return showPcState(true);
  if (word == "confirm") {
    auto options = after.empty() ? Parsed<std::string>::ok("") : textArgument(after);
    if (!options) return usageOf("pc", options.error);
    return startPcOperation(*options);
  }
  if (word == "answered") return showPcOperation();
  return usageOf("pc");
}

ActionResult Console::showPcState(bool waitForApproval) {
  for (double waited = 0;; waited += kExpectStepSeconds) {
    std::string error;
    auto state = PcClient::object(PcClient::state(), error);
    if (!state) return ActionResult::fail(error);
    std::string name = platform::jsonText(*state, "state");
    if (!waitForApproval || name == kApprovedState) {
      out_ << "PC client: code " << platform::jsonText(*state, "text") << " (" << name;
      if (state->contains("account")) out_ << " for " << platform::jsonText(*state, "account");
      out_ << ")\n";
      return ActionResult::done();
    }
    if (waited >= kExpectTimeoutSeconds)
      return ActionResult::fail("the PC client's code " + platform::jsonText(*state, "key") +
                                " was not approved within " +
                                std::to_string(static_cast<int>(kExpectTimeoutSeconds)) +
                                " s (it is " + name + ")");
    platform::waitSeconds(kExpectStepSeconds);
  }
}

ActionResult Console::startPcOperation(const std::string& options) {
  auto session = platform::UserDefaults::standard().dictionary(varsk::SessionRecords::kAppSession);
  std::string uid = platform::jsonText(session, "id");
  if (uid.empty()) return ActionResult::fail("no player is logged in on the phone");
  std::string error;
  auto queued = PcClient::object(PcClient::startOperation(uid, options), error);
  if (!queued) return ActionResult::fail(error);
  long long optid = platform::jsonInteger(*queued, "optid").value_or(0);
  pcOperation_ = {uid, optid};
  out_ << "PC client: operation " << optid << " (" << platform::jsonText(*queued, "opttitle")
       << ", options " << platform::jsonText(*queued, "options") << ") waits for player " << uid
       << " to confirm it\n";
  return ActionResult::done();
}

ActionResult Console::showPcOperation() {
  if (!pcOperation_) return ActionResult::fail("no operation was started with pc confirm");
  const auto& [uid, optid] = *pcOperation_;
  for (double waited = 0;; waited += kExpectStepSeconds) {
    std::string error;
    auto answer = PcClient::object(PcClient::operation(uid, optid), error);
    if (!answer) return ActionResult::fail(error);
    if (answer->value("answered", false)) {
      out_ << "PC client: operation " << optid << " answered "
           << platform::jsonText(*answer, "optrst") << "\n";
      return ActionResult::done();
    }
    if (waited >= kExpectTimeoutSeconds)
      return ActionResult::fail("operation " + std::to_string(optid) + " was not answered within " +
                                std::to_string(static_cast<int>(kExpectTimeoutSeconds)) + " s");
    platform::waitSeconds(kExpectStepSeconds);
  }
}

ActionResult Console::pay(const std::string& rest) {
  ActionResult failure;
  auto status = requiredText(rest, failure, "pay");
  if (!status) return failure;
  auto& payment = platform::PaymentApp::shared();
  if (!payment.hasPendingOrder()) return ActionResult::fail("no order waits in the payment app");
  payment.finish(*status);
  return ActionResult::done();
}

ActionResult Console::share(const std::string& rest) {
  ActionResult failure;
  auto choice = requiredText(rest, failure, "share");
  if (!choice) return failure;
  auto& sheet = platform::ShareSheet::shared();
  auto request = sheet.current();
  if (!request || request->isFinished()) return ActionResult::fail("no share sheet is open");
  if (*choice == "close") {
    sheet.dismiss();
    return ActionResult::done();
  }
  if (!sheet.choose(*choice)) {
    std::string offered;
    for (const auto& platform : request->platforms()) offered += " " + platform;
    return ActionResult::fail("the share sheet does not offer " + *choice + " (it offers" +
                              offered + ")");
  }
  return ActionResult::done();
}

ActionResult Console::push(const std::string& rest) {
  if (rest.empty()) return usageOf("push");
  auto [first, after] = splitCommand(rest);
  bool byTap = first == "tap";
  const std::string text = byTap ? after : rest;
  if (!platform::jsonDepthWithin(text))
    return usageOf("push", platform::jsonTooDeepReason());
  auto payload = platform::parseJson(text);
  if (!payload || !payload->is_object())
    return usageOf("push", "the payload must be a JSON object");
  platform::RemoteNotifications::shared().deliver(*payload, byTap);
  return ActionResult::done();
}

ActionResult Console::active(const std::string&) {
  auto& app = platform::Application::shared();
  switch (app.applicationState()) {
    case platform::ApplicationState::Background:
      app.enterForeground();
      break;
    case platform::ApplicationState::Active:
      // Back from the system's own screens over the app: it still hears of becoming active.
      app.resignActive();
      app.becomeActive();
      break;
    case platform::ApplicationState::Inactive:
      app.becomeActive();
      break;
  }
  return ActionResult::done();
}

ActionResult Console::background(const std::string&) {
  platform::Application::shared().enterBackground();
  return ActionResult::done();
}

ActionResult Console::fetch(const std::string&) {
  std::weak_ptr<bool> alive = alive_;
  std::ostream* out = &out_;
  platform::Application::shared().performBackgroundFetch(
      [alive, out](platform::BackgroundFetchResult result) {
        if (alive.lock()) *out << "fetch finished: " << fetchResultName(result) << "\n";
      });
  return ActionResult::done();
}

ActionResult Console::open(const std::string& rest) {
  ActionResult failure;
  auto url = requiredText(rest, failure, "open");
  if (!url) return failure;
  bool handled = platform::Application::shared().openURLFromApplication(*url);
  out_ << "the app answered " << (handled ? "YES" : "NO") << "\n";
  return ActionResult::done();
}

ActionResult Console::link(const std::string& rest) {
  auto pages = platform::findViewsOfClass<platform::WebView>();
  if (pages.empty()) return ActionResult::fail("no web page on screen");
  const auto links = pages.front()->pageLinks();
  if (rest.empty()) {
    if (links.empty()) out_ << "(the page has no links)\n";
    for (std::size_t i = 0; i < links.size(); ++i) out_ << i << " " << links[i] << "\n";
    return ActionResult::done();
  }
  if (!isDigits(rest)) return platform::followLink(rest);
  auto index = indexArgument(rest);
  if (!index) return usageOf("link", index.error);
  if (static_cast<std::size_t>(*index) >= links.size())
    return ActionResult::fail("the page has " + std::to_string(links.size()) + " links");
  return platform::followLink(links[static_cast<std::size_t>(*index)]);
}

ActionResult Console::show(const std::string& rest) {
  auto [name, address] = splitCommand(rest);
  if (name.empty()) return usageOf("show");
  return openUnlinkedPage(name, address);
}

ActionResult Console::im(const std::string&) { return openImHome(); }

ActionResult Console::peer(const std::string& rest) {
  auto [action, argument] = splitCommand(rest);
  auto& peer = ImPeer::shared();
  if (action == "login") {
    auto [account, password] = splitCommand(argument);
    if (account.empty() || password.empty()) return usageOf("peer");
    return peer.login(account, password);
  }
  if (action == "ask" && !argument.empty()) return peer.ask(argument);
  if (action == "agree") return peer.answer(true);
  if (action == "refuse") return peer.answer(false);
  if (action == "say" && !argument.empty()) return peer.say(argument);
  if (action == "logout") return peer.logout();
  if (action == "heard") {
    auto heard = peer.takeHeard();
    if (heard.empty()) out_ << "(the peer heard nothing new)\n";
    for (const auto& line : heard) out_ << "peer heard " << line << "\n";
    return ActionResult::done();
  }
  return usageOf("peer");
}

ActionResult Console::location(const std::string& rest) {
  if (rest.empty()) return usageOf("location");
  auto coordinate = coordinateArgument(rest);
  if (!coordinate) return usageOf("location", coordinate.error);
  platform::LocationManager::moveDevice({coordinate->first, coordinate->second});
  return ActionResult::done();
}

ActionResult Console::network(const std::string& rest) {
  using platform::Network;
  ActionResult failure;
  auto type = requiredText(rest, failure, "network");
  if (!type) return failure;
  auto name = lower(*type);
  std::optional<std::string_view> value;
  if (name == "wifi") value = Network::kWifi;
  if (name == "4g") value = Network::k4G;
  if (name == "3g") value = Network::k3G;
  if (name == "2g") value = Network::k2G;
  if (name == "none" || *type == Network::kNone) value = Network::kNone;
  if (name == "unknown") value = Network::kUnknown;
  if (!value || !Network::setType(*value))
    return usageOf("network", "WIFI, 4G, 3G, 2G, none or unknown");
  return ActionResult::done();
}

ActionResult Console::records(const std::string& rest) {
  auto calls = platform::ServiceRecorder::shared().calls(rest);
  if (calls.empty()) out_ << "(nothing recorded" << (rest.empty() ? "" : " for " + rest) << ")\n";
  for (const auto& call : calls) {
    out_ << call.service << "." << call.call;
    if (!call.args.empty()) out_ << " " << dump(call.args);
    out_ << "\n";
  }
  return ActionResult::done();
}

ActionResult Console::settings(const std::string&) {
  out_ << describeAppSettings();
  out_ << "network = " << platform::Network::type() << "\n";
  out_ << "the service stand-ins' answers (set KEY VALUE changes one):\n";
  const auto& settings = platform::ServiceSettings::shared();
  for (const auto& key : platform::ServiceSettings::knownKeys()) {
    auto value = settings.value(key);
    out_ << "  " << key << " = " << (value.is_null() ? "(default)" : dump(value)) << "\n";
  }
  return ActionResult::done();
}

ActionResult Console::set(const std::string& rest) {
  auto [key, value] = splitCommand(rest);
  if (key.empty() || value.empty()) return usageOf("set");
  if (!platform::ServiceSettings::isKnown(key)) {
    std::string keys;
    for (const auto& known : platform::ServiceSettings::knownKeys()) keys += " " + known;
    return ActionResult::fail("no setting \"" + key + "\"; set takes:" + keys);
  }
  // Text that is not JSON is set as a text, but JSON nested too deep is no setting at all.
  if (!platform::jsonDepthWithin(value))
    return usageOf("set", platform::jsonTooDeepReason());
  auto parsed = platform::parseJson(value);
  auto setting = parsed ? *parsed : nlohmann::json(value);
  platform::ServiceSettings::shared().set(key, setting);
  out_ << key << " = " << dump(setting) << "\n";
  return ActionResult::done();
}

ActionResult Console::sms(const std::string& rest) {
  auto args = wordAndText(rest);
  if (!args) return usageOf("sms", args.error);
  const auto& [number, field] = *args;
  if (number.empty()) return usageOf("sms");

  // The phone of that number is the sim's: its service host keeps what it sent.
  platform::HttpRequest request;
  request.url =
      varsk::Config::shared().string(varsk::kServiceBaseUrl) + sim::ServiceHost::kSmsOutboxPath;
  request.params = {{"mobile", number}};
  request.timeoutSeconds = kSmsFetchSeconds;
  auto result = std::make_shared<std::optional<platform::HttpResult>>();
  platform::HttpClient::shared().send(request,
                                      [result](const platform::HttpResult& r) { *result = r; });
  platform::RunLoop::main().runUntil([result] { return result->has_value(); },
                                     kSmsFetchSeconds * 2);
  if (!result->has_value() || !(*result)->ok())
    return ActionResult::fail("the simulated services cannot be reached at " + request.url);
  auto reply = platform::parseJson((*result)->response->body);
  if (!reply || !reply->is_object() || !reply->contains("messages") ||
      !reply->at("messages").is_array())
    return ActionResult::fail("the simulated services sent no SMS list for " + number);
  const nlohmann::json* messages = &reply->at("messages");
  if (messages->empty()) {
    out_ << "(no SMS sent to " << number << ")\n";
    return field.empty() ? ActionResult::done()
                         : ActionResult::fail("no SMS code was sent to " + number);
  }
  for (const auto& message : *messages)
    out_ << "sms " << number << ": " << dump(message["text"]) << "\n";
  if (field.empty()) return ActionResult::done();
  auto typed = platform::type(field, platform::jsonText(messages->back(), "code"));
  if (typed) {
    settle();
    out_ << screen();
  }
  return typed;
}

ActionResult Console::quit(const std::string&) {
  quitting_ = true;
  return ActionResult::done();
}

}  // namespace console
