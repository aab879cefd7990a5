#include "console/Console.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/login/SessionRecords.h"
#include "app/service/ServiceSettings.h"
#include "app/shell/AppDelegate.h"
#include "console/AppSettings.h"
#include "console/CommandLine.h"
#include "console/ImPeer.h"
#include "console/LineEditor.h"
#include "console/LineReader.h"
#include "console/PcClient.h"
#include "console/ScratchCard.h"
#include "console/ScreenText.h"
#include "console/Signals.h"
#include "console/UnlinkedPages.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Network.h"
#include "platform/net/TcpSocket.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/camera/BarcodeReader.h"
#include "platform/services/camera/Camera.h"
#include "platform/services/camera/CaptureSession.h"
#include "platform/services/location/LocationManager.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/RenderScreen.h"
#include "platform/testing/ScreenScan.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "sim/service/ServiceHost.h"

namespace console {

using platform::ActionResult;

namespace {

constexpr const char* kUsagePrefix = "usage: ";
constexpr const char* kHiddenText = "********";
// The longest step the manual clock (tests, --fast-clock) takes while the console waits.
constexpr double kManualStepSeconds = 0.1;
// On the manual clock, the real time each step gives what is to come from outside.
constexpr double kQuietRealSeconds = 0.02;
// How often the PC client is asked while the console waits for its state to change.
constexpr double kPcPollSeconds = 0.05;
// The terminal's live view shows no screen half-way through a transition: one that ends within
// this long.
constexpr double kLiveViewQuietSeconds = 0.6;
// A screen the app rests on this long, waiting for a timer, is one the player sees: "expect"
// finds it later; a transition's middle is not.
constexpr double kRestSeconds = 0.5;
// A picture that moved by itself this long ago still counts as moving.
constexpr double kMovingSeconds = 2;
constexpr const char* kNothingChanged =
    "(nothing changed: the app did nothing for the tap; the screen and its pages are as they "
    "were)";

std::atomic<bool> interrupted{false};

// Whether a wait ends now: Ctrl-C, or a signal that ends the console.
bool stopWaiting() { return interrupted.load() || endRequested(); }

constexpr const char* kPrompt = "> ";
// Above what changed on the screen while the player was at the prompt.
constexpr const char* kChangedMarker = "~ meanwhile:\n";
constexpr const char* kHistoryFile = "varsk-box_history";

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

constexpr const char* kNoNavigationBar = "no navigation bar on screen";

// How to leave a page shown without a navigation bar (a web page presented on its own, as
// the points mall is): by a link of the page that says it leads back, another link or a
// button.
std::string leavingHint(const std::string& screen) {
  static const std::regex link(R"re(link ([0-9]+) "([^"]*)")re");
  bool links = false;
  for (std::sregex_iterator it(screen.begin(), screen.end(), link), end; it != end; ++it) {
    links = true;
    const std::string text = (*it)[2].str();
    for (const char* word : {"返回", "关闭", "退出"})
      if (text.find(word) != std::string::npos)
        return "the page's own link \"" + text + "\" leads back (link " + (*it)[1].str() + ")";
  }
  if (links) return "the page is left by a link or button of its own (link lists the page's links)";
  return "the page is left by a button of its own, if it has one";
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

std::string shareOutcomeName(platform::ShareOutcome outcome) {
  switch (outcome) {
    case platform::ShareOutcome::Success:
      return "shared";
    case platform::ShareOutcome::Cancel:
      return "cancelled";
    case platform::ShareOutcome::Failure:
      return "failed";
  }
  return "?";
}

// A toast or a HUD with a text, as the player reads it: "toast: ..." for a message that goes by
// itself, "spinner: ..." for the spinner's label.
std::string overlayLine(const platform::Window::Overlay& overlay) {
  using Kind = platform::Window::OverlayKind;
  if (overlay.kind == Kind::Toast) {
    auto& toast = static_cast<platform::Toast&>(*overlay.view);
    return toast.text().empty() ? std::string() : "toast: " + toast.text();
  }
  if (overlay.kind != Kind::ProgressHUD) return {};
  auto& hud = static_cast<platform::ProgressHUD&>(*overlay.view);
  std::string text = hud.labelText();
  if (!hud.detailsLabelText().empty()) text += (text.empty() ? "" : " ") + hud.detailsLabelText();
  if (text.empty()) return {};
  return (hud.mode() == platform::ProgressHUDMode::Indeterminate ? "spinner: " : "toast: ") + text;
}

// Whether a page is being pushed, popped, presented or dismissed on the key window.
bool transitionUnderWay() {
  auto window = platform::Window::keyWindow();
  if (!window) return false;
  if (window->presentationTransition().isRunning()) return true;
  std::vector<const platform::ViewController*> pages{window->rootViewController().get()};
  while (!pages.empty()) {
    const auto* page = pages.back();
    pages.pop_back();
    if (!page) continue;
    if (auto* stack = dynamic_cast<const platform::NavigationController*>(page);
        stack && stack->isTransitioning())
      return true;
    for (const auto& child : page->childViewControllers()) pages.push_back(child.get());
    pages.push_back(page->presentedViewController().get());
  }
  return false;
}

// Whether a field's name reads as a password's: 密码, 新密码, 确认密码, Password, #pwd...
bool namesPassword(const std::string& field) {
  const std::string name = lower(field);
  for (const char* word : {"密码", "口令", "password", "passwd", "passcode", "pwd"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

// A failure to find what the player named, with the name on screen most likely meant: of
// `names`, else of `others`.
ActionResult suggesting(ActionResult result, const std::string& typed,
                        const std::vector<std::string>& names,
                        const std::vector<std::string>& others = {}) {
  if (result) return result;
  auto meant = nearestName(typed, names);
  if (!meant) meant = nearestName(typed, others);
  if (meant)
    result.error += "; did you mean " +
                    (meant->find_first_of(" \t\"") == std::string::npos ? *meant : dump(*meant)) +
                    "?";
  return result;
}

// The endings of the pictures scan holds up and shot writes.
const std::vector<std::string> kScanEndings = {".png", ".jpg", ".jpeg"};
const std::vector<std::string> kShotEndings = {".png"};
// The most file names a completion offers.
constexpr std::size_t kMostFileNames = 500;

// Whether a scan's argument names a file rather than a code's text: a path, or a name ending
// as a picture's does, and no address.
bool namesPictureFile(const std::string& text) {
  if (text.find("://") != std::string::npos) return false;
  for (const char* start : {"/", "./", "../"})
    if (platform::startsWith(text, start)) return true;
  const std::string ending = lower(std::filesystem::path(text).extension().string());
  return std::find(kScanEndings.begin(), kScanEndings.end(), ending) != kScanEndings.end();
}

// The folders and the files with one of `endings` whose path starts as `typed` does, a folder
// ending in "/": what completes a file's name. Hidden ones only when asked for by their dot.
std::vector<std::string> fileNames(const std::string& typed,
                                   const std::vector<std::string>& endings) {
  namespace fs = std::filesystem;
  const auto slash = typed.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
  const std::string start = typed.substr(folder.size());
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
  for (; !ec && it != end && names.size() < kMostFileNames; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!platform::startsWith(name, start) || (name.front() == '.' && !platform::startsWith(start, ".")))
      continue;
    std::error_code kind;
    if (it->is_directory(kind)) {
      names.push_back(folder + name + "/");
    } else if (it->is_regular_file(kind) &&
               std::find(endings.begin(), endings.end(), lower(it->path().extension().string())) !=
                   endings.end()) {
      names.push_back(folder + name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

Console::Console(std::ostream& out, double settleSeconds)
    : out_(out), settleSeconds_(settleSeconds) {}

const std::vector<Console::Command>& Console::commands() {
  static const std::vector<Command> table = {
      {"help", "help", "this list", Shows::Nothing, &Console::help},
      {"tap", "tap TEXT|#ID|PLACE",
       "taps what shows TEXT (a button, label or one line of it, picture name, segment, bar "
       "button or tab; a web page's field or button also by its label or name, its link by its "
       "words), the view with "
       "accessibility id ID, or a button with neither by its PLACE as the screen gives it "
       "(\"button 2\", \"button 1 of row 0.3\"); a caption beside a tile or a button taps what "
       "it names; when nothing reads TEXT whole, the one link, button or row that holds its "
       "words (of several, each is named and none tapped)",
       Shows::Screen, &Console::tap},
      {"switch", "switch [CAPTION|N]",
       "flips the switch on the row or line of CAPTION (\"消息提醒\"), switch N (from 0), or "
       "the only switch on screen",
       Shows::Screen, &Console::flip},
      {"type", "type FIELD TEXT",
       "adds TEXT to what the field holds: the field with that placeholder or text (a password "
       "field's bullets too), a web page's field by its label or name, the text view with that "
       "hint on it, #ID, or \"\" for the field being edited; in quotes \\n is the return key",
       Shows::Screen, &Console::type},
      {"clear", "clear FIELD",
       "empties the field named as for type, key by key (\"\" for the field being edited)",
       Shows::Screen, &Console::clear},
      {"row", "row N|S.R",
       "picks row N (section 0), or row R of section S, of the first list, scrolling to it; says "
       "when the tap landed on a button inside it",
       Shows::Screen, &Console::row},
      {"item", "item N|S.I", "picks an item of the first collection, scrolling to it",
       Shows::Screen, &Console::item},
      {"back", "back",
       "the back button of the navigation bar; on the messages screen im opened, leaves it; on a "
       "page without a bar, says how to leave it",
       Shows::Screen, &Console::back},
      {"close", "close", "leaves the messages screen im opened, to where the player was",
       Shows::Screen, &Console::close},
      {"tab", "tab N|TITLE", "switches to tab N (from 0) or to the tab with that title",
       Shows::Screen, &Console::tab},
      {"alert", "alert BUTTON", "answers the alert or action sheet on top with that button",
       Shows::Screen, &Console::alert},
      {"pull", "pull", "pulls the list down to refresh it", Shows::Screen, &Console::pull},
      {"more", "more", "scrolls the list to its end to load more", Shows::Screen, &Console::more},
      {"page", "page N", "drags the paged view to page N (from 0)", Shows::Screen, &Console::page},
      {"scroll", "scroll down|up|top|to TEXT",
       "scrolls what fills the screen (a web page, a list, a scroll view) a screenful down or "
       "up, back to its top, or until TEXT shows",
       Shows::Screen, &Console::scroll},
      {"scratch", "scratch", "wipes the scratch card on screen open", Shows::Screen,
       &Console::scratch},
      {"wait", "wait SECONDS", "lets the app run (600 s at most; Ctrl-C ends it)", Shows::ScreenNow,
       &Console::wait},
      {"expect", "expect TEXT",
       "waits up to 10 s for TEXT to show on screen, returning as soon as it does (a toast that "
       "came and went since the last action counts), else fails",
       Shows::OnFailure, &Console::expect},
      {"screen", "screen", "shows the screen again (so does an empty line)", Shows::ScreenNow,
       &Console::showScreen},
      {"shot", "shot FILE.png",
       "draws the screen into a PNG file: a new name in a folder that exists, or over a regular "
       "file",
       Shows::Nothing, &Console::shot},
      {"scan", "scan TEXT|FILE|pc",
       "holds a QR code with TEXT, or the picture FILE (PNG or JPEG) with one, in the camera's "
       "scan box (a path, or a name ending in .png or .jpg, is a FILE, said when missing); pc: "
       "the code the sim's PC client shows (/pc/login)",
       Shows::Screen, &Console::scan},
      {"pc", "pc [new|approved|confirm [OPTIONS]|answered]",
       "the PC client beside the phone: its login code and whether a phone approved it; new: a "
       "fresh code; approved: waits up to 10 s for the approval; confirm: starts an operation the "
       "logged-in player confirms on the phone (options \"title:value|...\") and returns at once, "
       "as the phone hears of it at its next message poll (every 15 s); answered: waits up to "
       "10 s for the player's answer to it",
       Shows::Nothing, &Console::pc},
      {"pay", "pay STATUS",
       "answers the order waiting in the payment app with that resultStatus (9000 first reports "
       "the payment to the sim, which credits the order)",
       Shows::Screen, &Console::pay},
      {"share", "share PLATFORM|close",
       "picks wxsession, wxtimeline, qq or qzone on the open share sheet and says how the share "
       "ended, or closes the sheet",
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
      {"im", "im",
       "logs the saved account in to IM and opens the messages screen, which no screen of the "
       "app opens (back or close leaves it)",
       Shows::Screen, &Console::im},
      {"peer", "peer login ACCOUNT PASSWORD|ask NICKNAME|agree|refuse|say TEXT|heard|logout",
       "a second IM player, with a sandbox and an IM store of its own: logs in (alice/alice2024, "
       "风之女王, is demo's friend; the README lists the sim's players), asks a nickname for "
       "friendship, agrees to or refuses the newest request, writes to the app's IM account, "
       "shows what it heard (requests, answers, messages), logs out; each says what came of it",
       Shows::Screen, &Console::peer},
      {"location", "location LAT,LON", "moves the phone", Shows::Screen, &Console::location},
      {"network", "network TYPE", "the data network: WIFI, 4G, 3G, 2G, none or unknown",
       Shows::Screen, &Console::network},
      {"records", "records [SERVICE]",
       "what the app asked of the outside services (analytics, push, share, payment...), or of "
       "one of them",
       Shows::Nothing, &Console::records},
      {"settings", "settings",
       "the app's settings (secrets masked) and the answers of the service stand-ins in force "
       "((set) when changed)",
       Shows::Nothing, &Console::settings},
      {"set", "set KEY VALUE",
       "changes an answer of a service stand-in (set push.allowed false; set picker.picture "
       "FILE: the picture the photo library and the camera hand over)",
       Shows::Nothing, &Console::set},
      {"sms", "sms NUMBER [FIELD]",
       "the text messages the simulated services sent to the mobile NUMBER; with FIELD, types "
       "the newest code into that field, as the keyboard offers a code from messages",
       Shows::Nothing, &Console::sms},
      {"quit", "quit", "ends the console", Shows::Nothing, &Console::quit},
  };
  return table;
}

std::vector<std::pair<std::string, std::string>> Console::helpRows() {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& command : commands()) rows.emplace_back(command.usage, command.summary);
  return rows;
}

const Console::Command* Console::find(const std::string& name) {
  for (const auto& command : commands())
    if (name == command.name) return &command;
  return nullptr;
}

void Console::launch(std::shared_ptr<platform::ApplicationDelegate> delegate) {
  platform::Application::shared().launch(std::move(delegate));
  settle();
  printScreen();
  out_ << std::flush;
}

void Console::watchServices(const std::string& host, std::uint16_t port) {
  services_.emplace(host, port);
}

void Console::interrupt() { interrupted = true; }

void Console::interruptAtTerminal(int fd) {
  interrupted = true;
  // The terminal echoes the key as "^C" while a command runs (at the prompt the line editor
  // has its echo off and says it itself): what the console says next starts a line of its own.
  termios modes{};
  if (::tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ECHO) && (modes.c_lflag & ECHOCTL))
    static_cast<void>(::write(fd, "\n", 1));
}

bool Console::busy(double until) {
  if (platform::HttpClient::shared().inFlight() > 0 || linkBusy()) return true;
  // Repeating timers (a poll, a count-down, a scan line's frames) never end; they do not count.
  auto next = platform::RunLoop::main().nextOneShotDue();
  return next && *next <= until;
}

bool Console::linkBusy() {
  return platform::TcpSocket::writesPending() > 0 || ImPeer::shared().frameOnItsWay();
}

Console::Waiting Console::waitingOn() {
  if (platform::HttpClient::shared().inFlight() > 0) return kReplies;
  return platform::RunLoop::main().nextOneShotDue() ? kTimers : kOther;
}

std::string Console::waitedReport() const {
  auto seconds = [](double value) { return platform::formatString("%.2f s", value); };
  return "waited " + seconds(waited_[kTimers]) + " for the app's timers, " +
         seconds(waited_[kReplies]) + " for replies, " + seconds(waited_[kOther]) +
         " for other events, " + seconds(waited_[kWaitCommand]) + " in wait commands";
}

void Console::settle() {
  const double until = platform::RunLoop::main().now() + settleSeconds_;
  runUntil([until] { return !busy(until); }, settleSeconds_);
}

bool Console::runUntil(const std::function<bool()>& done, double seconds) {
  auto& loop = platform::RunLoop::main();
  auto check = [&] {
    out_ << newOverlays();
    if (done()) return true;
    noteRestingScreen();
    return false;
  };
  if (!loop.isManual()) {
    interrupted = false;
    auto since = std::chrono::steady_clock::now();
    Waiting on = inWaitCommand_ ? kWaitCommand : waitingOn();
    bool met = loop.runUntil(
        [&] {
          const auto now = std::chrono::steady_clock::now();
          waited_[on] += std::chrono::duration<double>(now - since).count();
          since = now;
          on = inWaitCommand_ ? kWaitCommand : waitingOn();
          return stopWaiting() || check();
        },
        seconds);
    return met && !stopWaiting();
  }
  // Tests: the clock moves on to what falls due next; replies on loopback come in real time.
  const double end = loop.now() + seconds;
  loop.drain();
  while (!check()) {
    if (loop.now() >= end || endRequested()) return false;
    // What is to come from outside (a reply, the login host's answer, a peer's frame) has a
    // moment of real time, watched as on the real clock; what does not come within it lets
    // the clock move on, so that its time-out can.
    if (loop.awaitsReal()) {
      bool met = false;
      if (loop.runUntil([&] { return (met = check()) || !loop.awaitsReal(); }, kQuietRealSeconds)) {
        if (met) return true;
        continue;
      }
    }
    double step = std::min(kManualStepSeconds, end - loop.now());
    if (auto next = loop.nextOneShotDue()) step = std::min(step, std::max(0.0, *next - loop.now()));
    loop.advance(step);
  }
  return true;
}

void Console::terminate() {
  platform::Application::shared().terminate();
  out_ << newOverlays();
}

std::string Console::newOverlays() {
  std::string gone = services_ ? services_->check(platform::RunLoop::main().now()) : std::string();
  auto window = platform::Window::keyWindow();
  if (!window) return gone;
  std::erase_if(overlaysSeen_, [](const auto& seen) { return seen.first.expired(); });
  std::string lines;
  for (const auto& overlay : window->overlays()) {
    std::string line = overlayLine(overlay);
    if (line.empty()) continue;
    bool known = std::any_of(overlaysSeen_.begin(), overlaysSeen_.end(), [&](const auto& seen) {
      return seen.first.lock() == overlay.view && seen.second == line;
    });
    if (known) continue;
    overlaysSeen_.emplace_back(overlay.view, line);
    if (lines.empty()) transientScreens_ += screen();
    lines += unfoldLineBreaks(
        "~ " + platform::replaceAll(platform::replaceAll(line, "\r\n", "\\n"), "\n", "\\n") + "\n");
  }
  return gone + lines;
}

void Console::noteRestingScreen() {
  if (platform::HttpClient::shared().inFlight() > 0) return;
  auto& loop = platform::RunLoop::main();
  auto due = loop.nextOneShotDue();
  if (!due || *due - loop.now() < kRestSeconds || due == restedUntil_) return;
  restedUntil_ = due;
  std::string now = screen();
  if (!platform::endsWith(transientScreens_, now)) transientScreens_ += now;
}

bool Console::seen(const std::string& text) const {
  // A text with a line break matches the screen's \n.
  const std::string escaped = platform::replaceAll(text, "\n", "\\n");
  for (const std::string* where : {&transientScreens_}) {
    if (where->find(text) != std::string::npos || where->find(escaped) != std::string::npos)
      return true;
  }
  const std::string now = screen();
  return now.find(text) != std::string::npos || now.find(escaped) != std::string::npos;
}

std::string Console::state() const {
  std::ostringstream out;
  out << screen();
  if (auto window = platform::Window::keyWindow())
    describePages(window->rootViewController().get(), out);
  return out.str();
}

void Console::printScreen() {
  shownScreen_ = shownScreen();
  out_ << shownScreen_;
  noteShownPictures();
}

void Console::noteShownPictures() {
  movingPictureLines();
  saidPictures_.clear();
  for (const auto& line : platform::split(shownScreen_, "\n"))
    if (platform::startsWith(line, "picture ")) saidPictures_.insert(line);
}

std::set<std::string> Console::movingPictureLines() {
  const double now = platform::RunLoop::main().now();
  std::set<std::string> moving;
  auto window = platform::Window::keyWindow();
  std::vector<PictureFrame> frames;
  if (window) {
    for (auto& view : platform::findViews(
             [](const platform::View& v) { return dynamic_cast<const platform::ImageView*>(&v); },
             window.get(), true)) {
      PictureFrame look{view, view->convertRectToWindow(view->bounds()), std::nullopt};
      for (const auto& seen : pictureFrames_)
        if (seen.view.lock() == view) {
          look.moved = seen.frame == look.frame ? seen.moved : now;
          break;
        }
      // Still moving for a while after a step: a sweep seen twice at one spot goes on.
      if (look.moved && now - *look.moved <= kMovingSeconds)
        moving.insert(platform::ScreenScan::describe(
            {platform::ScreenElement::Kind::Picture, view, look.frame}, true));
      frames.push_back(std::move(look));
    }
  }
  pictureFrames_ = std::move(frames);
  return moving;
}

void Console::printScreenIfChanged() {
  if (shownScreen() != shownScreen_) printScreen();
}

std::optional<std::string> Console::changedScreen() {
  // Half-way through a transition is no screen to show.
  if (busy(platform::RunLoop::main().now() + kLiveViewQuietSeconds)) return std::nullopt;
  const auto moving = movingPictureLines();
  std::string now = shownScreen();
  if (now == shownScreen_) return std::nullopt;
  std::string before = std::exchange(shownScreen_, now);
  // A picture that moves by itself (a scan line sweeping its box) comes and goes as it moves:
  // it is said when it first shows, not at each pass.
  auto steady = [&](const std::string& screen, bool keepUnsaid) {
    std::string kept;
    for (const auto& line : platform::split(screen, "\n")) {
      if (line.empty()) continue;
      if (moving.count(line) && (!keepUnsaid || saidPictures_.count(line))) continue;
      kept += line + "\n";
    }
    return kept;
  };
  before = steady(before, false);
  now = steady(now, true);
  for (const auto& line : moving) saidPictures_.insert(line);
  if (now == before) return std::nullopt;
  // A count-down or a strip of pictures moving on its own is said once, not at every tick.
  if (auto ticking = tickingChange(before, now)) {
    if (ticking->steady == tickingScreen_) return std::nullopt;
    tickingScreen_ = ticking->steady;
    return "~ meanwhile: " + ticking->what + "\n";
  }
  tickingScreen_.clear();
  return kChangedMarker + describeChange(before, now);
}

std::string Console::screen() const {
  std::string text = maskTickets(platform::describeScreen(true));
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

std::string Console::shownScreen() const { return unfoldLineBreaks(withOutOfViewCounts(screen())); }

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
    settle();
    runUntil([] { return !transitionUnderWay(); }, platform::kScreenTransitionDuration);
    transientScreens_.clear();
  }
  // A tap that opens nothing looks like a tap that missed: say so.
  const bool isTap = name == "tap" || name == "row" || name == "item" || name == "switch";
  const std::string before = isTap ? state() : std::string();
  ActionResult result = command ? (this->*command->handler)(rest) : unknownCommand(name);
  bool usageError = !result && platform::startsWith(result.error, kUsagePrefix);
  if (command && !usageError) {
    switch (command->shows) {
      case Shows::Screen:
        if (result) {
          if (!result.reached.empty()) out_ << "(the tap landed on " << result.reached << ")\n";
          settle();
          if (isTap && transientScreens_.empty() && state() == before)
            out_ << kNothingChanged << "\n";
          printScreen();
        } else {
          printScreenIfChanged();
        }
        break;
      case Shows::ScreenNow:
        printScreen();
        break;
      case Shows::OnFailure:
        if (!result) printScreenIfChanged();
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

std::string Console::echo(const std::string& line) const {
  if (!carriesSecret(line)) return withBadBytesShown(line);
  if (auto [name, rest] = splitCommand(line); name == "peer") {
    auto account = splitCommand(splitCommand(rest).rest);
    return "peer login " + account.name +
           (account.rest.empty() ? "" : std::string(" ") + kHiddenText);
  }
  auto args = wordAndText(splitCommand(line).rest);
  const std::string& fieldName = args->first;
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
      err << file.string() << ":" << number << ": " << shortenedTyped(shown) << ": "
          << withQuotesShortened(result.error) << "\n";
      return 1;
    }
    if (quitting_ || endRequested()) break;
  }
  return 0;
}

int Console::interact(int fd) {
  return ::isatty(fd) == 1 ? interactOnTerminal(fd) : interactOnPipe(fd);
}

// Commands from a pipe or a file: each echoed after a prompt, as a script's are. What comes and
// goes on screen between two lines is printed as it shows.
int Console::interactOnPipe(int fd) {
  LineReader reader(fd);
  auto& loop = platform::RunLoop::main();
  while (!quitting_ && !endRequested()) {
    std::optional<std::string> line;
    while (!(line = reader.next()) && !reader.atEnd() && !endRequested())
      loop.runUntil(
          [&] {
            out_ << newOverlays() << std::flush;
            return reader.hasLine() || reader.atEnd() || endRequested();
          },
          60);
    if (!line) break;
    out_ << kPrompt << echo(platform::trim(*line)) << "\n";
    if (platform::trim(*line).empty()) {
      printScreen();
      out_ << std::flush;
    } else {
      execute(*line);
    }
  }
  return 0;
}

// A terminal: line editing and history, and what changes on the screen while the player is at
// the prompt shown above the line being typed.
int Console::interactOnTerminal(int fd) {
  LineEditor editor(
      fd, platform::Sandbox::library() / kHistoryFile,
      [this](const std::string& before, const std::string& word) {
        return completions(before, word);
      },
      [this](const std::string& line) { return !carriesSecret(line); });
  auto& loop = platform::RunLoop::main();
  if (shownScreen_.empty()) shownScreen_ = shownScreen();
  while (!quitting_ && !endRequested()) {
    out_ << std::flush;
    interrupted = false;
    editor.prompt(kPrompt);
    std::optional<std::string> line;
    while (!(line = editor.next()) && !editor.atEnd() && !endRequested()) {
      loop.runUntil([&] { return editor.hasLine() || editor.atEnd() || stopWaiting(); }, 0.25);
      if (interrupted.exchange(false)) editor.cancelLine();
      if (auto toasts = newOverlays(); !toasts.empty()) editor.printAbove(toasts);
      if (auto changed = changedScreen()) editor.printAbove(*changed);
    }
    if (!line) break;
    if (platform::trim(*line).empty()) {
      printScreen();
      out_ << std::flush;
    } else {
      execute(*line);
    }
  }
  if (endRequested()) editor.leaveLine();
  return 0;
}

std::vector<std::string> Console::completions(const std::string& before,
                                              const std::string& word) const {
  std::vector<std::string> out;
  const std::string bare = !word.empty() && word.front() == '"' ? word.substr(1) : word;
  auto [name, arguments] = splitCommand(before);
  if (name.empty()) {
    for (const auto& command : commands())
      if (platform::startsWith(command.name, bare)) out.emplace_back(command.name);
    return out;
  }
  for (auto& text : argumentNames(name, arguments))
    if (platform::startsWith(text, bare))
      out.push_back(text.find_first_of(" \t") == std::string::npos ? text : dump(text));
  if ((name == "scan" || name == "shot") && arguments.empty())
    for (auto& file : fileNames(bare, name == "scan" ? kScanEndings : kShotEndings))
      out.push_back(file.find_first_of(" \t\"") == std::string::npos ? file : dump(file));
  return out;
}

std::vector<std::string> Console::argumentNames(const std::string& command,
                                                const std::string& before) {
  using Names = std::vector<std::string>;
  // The word being completed is the command's first argument when nothing comes before it.
  const bool first = before.empty();
  if (command == "tap" || command == "expect") return namesOnScreen();
  if (command == "scroll") return first ? Names{"down", "up", "top", "to"} : namesOnScreen();
  if (command == "type" || command == "clear") return first ? fieldNamesOnScreen() : Names{};
  if (!first) return {};
  if (command == "tab") return tabTitles();
  if (command == "row") return rowPlaces();
  if (command == "item") return itemPlaces();
  if (command == "page") return pageNumbers();
  if (command == "switch") return switchNames();
  if (command == "link") return linkNumbers();
  if (command == "alert") return alertButtons();
  if (command == "network") return {"WIFI", "4G", "3G", "2G", "none", "unknown"};
  if (command == "pc") return {"new", "approved", "confirm", "answered"};
  if (command == "peer") return {"login", "ask", "agree", "refuse", "say", "heard", "logout"};
  if (command == "scan") return {kPcWord};
  if (command == "show") return unlinkedPageNames();
  if (command == "set") return platform::ServiceSettings::knownKeys();
  if (command == "share") {
    Names out{"close"};
    if (auto sheet = platform::ShareSheet::shared().current(); sheet && !sheet->isFinished())
      for (const auto& target : sheet->platforms()) out.push_back(target);
    return out;
  }
  if (command == "records") {
    std::set<std::string> services;
    for (const auto& call : platform::ServiceRecorder::shared().calls())
      services.insert(call.service);
    return {services.begin(), services.end()};
  }
  return {};
}

std::string Console::help() const {
  return helpTable(helpRows()) +
         wrapText(
             "TEXT may be \"quoted\" to keep blanks at its ends. A script line may be a "
             "command, a blank line or a # comment. After each action the app runs until "
             "it is idle (--settle bounds it); toasts that come and go print as \"~ toast:\". "
             "At the prompt, what changes on screen prints under \"~ meanwhile:\" (a "
             "count-down or a strip of pictures moving by itself once); Ctrl-C drops the line "
             "or ends a wait.",
             0);
}

ActionResult Console::help(const std::string&) {
  out_ << help();
  return ActionResult::done();
}

ActionResult Console::unknownCommand(const std::string& name) {
  std::vector<std::string> names;
  for (const auto& command : commands()) names.emplace_back(command.name);
  std::string error = "unknown command " + dump(name);
  if (auto meant = nearestName(name, names))
    return ActionResult::fail(error + "; did you mean " + *meant + "?");
  return ActionResult::fail(error + " (help lists the commands)");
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
  if (!target) return failure;
  auto result = platform::tapNamed(*target);
  // What a tap reaches is the likelier meaning than a title or a caption of nothing.
  if (!result && platform::startsWith(result.error, "nothing with the text"))
    return suggesting(result, *target, tappableNamesOnScreen(), namesOnScreen());
  return result;
}

ActionResult Console::flip(const std::string& rest) {
  auto caption = textArgument(rest);
  if (!caption) return usageOf("switch", caption.error);
  if (isDigits(rest)) {
    auto index = indexArgument(rest);
    if (!index) return usageOf("switch", index.error);
    return platform::flipSwitch(*index);
  }
  return platform::flipSwitch(*caption);
}

ActionResult Console::type(const std::string& rest) {
  auto args = wordAndText(rest);
  if (!args) return usageOf("type", args.error);
  if (args->second.empty()) return usageOf("type");
  auto result = platform::type(args->first, args->second);
  if (!result && platform::startsWith(result.error, "no field"))
    return suggesting(result, args->first, fieldNamesOnScreen());
  return result;
}

ActionResult Console::clear(const std::string& rest) {
  auto name = textArgument(rest);
  if (!name) return usageOf("clear", name.error);
  auto field = platform::fieldNamed(*name);
  if (auto* bar = dynamic_cast<platform::SearchBar*>(field.get())) field = bar->textField();
  std::size_t held = 0;
  if (auto* f = dynamic_cast<platform::TextField*>(field.get()))
    held = f->text().size();
  else if (auto* t = dynamic_cast<platform::TextView*>(field.get()))
    held = t->text().size();
  else
    return suggesting(ActionResult::fail("no field " + dump(*name) + " on screen"), *name,
                      fieldNamesOnScreen());
  if (!field->isFirstResponder()) {
    if (auto tapped = platform::tapView(*field); !tapped) return tapped;
  }
  // Key by key, as a player empties a field without a clear button.
  return platform::deleteBackward(static_cast<int>(held));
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

ActionResult Console::back(const std::string&) {
  if (imHomeOnTop()) return closeImHome();
  auto result = platform::goBack();
  if (result || result.error != kNoNavigationBar) return result;
  result.error += ": " + leavingHint(screen());
  return result;
}

ActionResult Console::close(const std::string&) { return closeImHome(); }

ActionResult Console::tab(const std::string& rest) {
  ActionResult failure;
  auto target = requiredText(rest, failure, "tab");
  if (!target) return failure;
  if (isDigits(*target)) {
    auto index = indexArgument(*target);
    if (!index) return usageOf("tab", index.error);
    return platform::switchTab(*index);
  }
  return suggesting(platform::switchTab(*target), *target, tabTitles());
}

ActionResult Console::alert(const std::string& rest) {
  ActionResult failure;
  auto button = requiredText(rest, failure, "alert");
  return button ? platform::answerAlert(*button) : failure;
}

ActionResult Console::pull(const std::string&) { return platform::pullToRefresh(); }

ActionResult Console::more(const std::string&) {
  auto result = platform::loadMore();
  if (result || result.error != "nothing on screen loads more") return result;
  // A list without a load-more footer still has rows out of view: say how to reach them.
  if (auto hidden = rowsOutOfViewHint(); !hidden.empty()) result.error += " (" + hidden + ")";
  return result;
}

ActionResult Console::scratch(const std::string&) { return scratchCard(); }

ActionResult Console::page(const std::string& rest) {
  if (rest.empty()) return usageOf("page");
  auto index = indexArgument(rest);
  if (!index) return usageOf("page", index.error);
  return platform::page(*index);
}

ActionResult Console::scroll(const std::string& rest) {
  auto [move, text] = splitCommand(rest);
  if (move == "to") {
    auto wanted = textArgument(text);
    if (!wanted) return usageOf("scroll", wanted.error);
    if (wanted->empty()) return usageOf("scroll");
    return platform::scrollToText(*wanted);
  }
  if (!text.empty()) return usageOf("scroll");
  if (move == "down") return platform::scrollScreen(platform::ScrollMove::Down);
  if (move == "up") return platform::scrollScreen(platform::ScrollMove::Up);
  if (move == "top") return platform::scrollScreen(platform::ScrollMove::Top);
  return usageOf("scroll");
}

ActionResult Console::wait(const std::string& rest) {
  if (rest.empty()) return usageOf("wait");
  auto seconds = secondsArgument(rest);
  if (!seconds) return usageOf("wait", seconds.error);
  if (*seconds > kLongestWaitSeconds)
    return usageOf("wait", "at most " + platform::formatShortestDouble(kLongestWaitSeconds) + " s");
  inWaitCommand_ = true;
  runUntil([] { return false; }, *seconds);
  inWaitCommand_ = false;
  if (interrupted.exchange(false)) out_ << "(wait ended early)\n";
  return ActionResult::done();
}

ActionResult Console::expect(const std::string& rest) {
  ActionResult failure;
  auto text = requiredText(rest, failure, "expect");
  if (!text) return failure;
  const std::string wanted = *text;
  if (runUntil([this, &wanted] { return seen(wanted); }, kExpectTimeoutSeconds))
    return ActionResult::done();
  if (interrupted.exchange(false))
    return ActionResult::fail("expect " + dump(wanted) + " was interrupted");
  return ActionResult::fail(dump(wanted) + " did not show on screen within " +
                            std::to_string(static_cast<int>(kExpectTimeoutSeconds)) + " s");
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
  const auto status = std::filesystem::status(*what, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return ActionResult::fail(*what + " is " +
                              (std::filesystem::is_directory(status) ? "a folder" : "no file") +
                              ", not a picture");
  // What reads as a file's name is one: a code's text is never looked for in it.
  if (!std::filesystem::exists(status) && namesPictureFile(*what))
    return ActionResult::fail("there is no file " + *what +
                              " (scan FILE holds the picture in a file up to the camera; scan "
                              "TEXT a code with that text)");
  if (std::filesystem::is_regular_file(status)) {
    auto bytes = platform::readFile(*what);
    auto picture = bytes ? platform::Image::fromData(*bytes) : nullptr;
    if (!picture) return ActionResult::fail(*what + " is not a PNG or JPEG picture");
    const auto sessions = platform::CaptureSession::runningSessions();
    if (std::none_of(sessions.begin(), sessions.end(),
                     [](const auto& session) { return session->hasCameraInput(); }))
      return ActionResult::fail("no camera is running to read the code in " + *what);
    // Held in the scan box as a player holds a code up to it; in a photo with the code
    // somewhere in it the player aims the box at the code.
    if (platform::Camera::showPictureInBox(picture)) return ActionResult::done();
    const auto& pixels = picture->pixels();
    const platform::Rect whole(0, 0, pixels.width, pixels.height);
    for (const auto& code : platform::BarcodeReader::read(pixels)) {
      const double margin = std::max(code.bounds.width(), code.bounds.height()) / 4;
      const platform::Rect aimed =
          platform::Rect(code.bounds.x() - margin, code.bounds.y() - margin,
                         code.bounds.width() + 2 * margin, code.bounds.height() + 2 * margin)
              .intersection(whole);
      if (auto part = picture->cropped(aimed); part && platform::Camera::showPictureInBox(part))
        return ActionResult::done();
    }
    return ActionResult::fail("the camera read no code in " + *what);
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

bool Console::pollPcClient(const std::function<bool()>& answered) {
  auto& loop = platform::RunLoop::main();
  const double end = loop.now() + kExpectTimeoutSeconds;
  while (!answered()) {
    if (loop.now() >= end || stopWaiting()) return false;
    // The phone goes on meanwhile: its poll, its toasts.
    runUntil([] { return false; }, kPcPollSeconds);
  }
  return true;
}

ActionResult Console::showPcState(bool waitForApproval) {
  std::string error;
  std::optional<platform::Json> state;
  auto asked = [&] {
    state = PcClient::object(PcClient::state(), error);
    return !state || !waitForApproval || platform::jsonText(*state, "state") == kApprovedState;
  };
  const bool answered = pollPcClient(asked);
  if (!state) return ActionResult::fail(error);
  const std::string name = platform::jsonText(*state, "state");
  if (!answered && interrupted.exchange(false))
    return ActionResult::fail("the wait for the approval of the PC client's code " +
                              platform::jsonText(*state, "key") + " was interrupted (it is " +
                              name + ")");
  if (!answered)
    return ActionResult::fail(
        "the PC client's code " + platform::jsonText(*state, "key") + " was not approved within " +
        std::to_string(static_cast<int>(kExpectTimeoutSeconds)) + " s (it is " + name + ")");
  out_ << "PC client: code " << platform::jsonText(*state, "text") << " (" << name;
  if (state->contains("account")) out_ << " for " << platform::jsonText(*state, "account");
  out_ << ")\n";
  return ActionResult::done();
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
       << " to confirm it; the phone hears of it at its next message poll (every "
       << platform::formatShortestDouble(varsk::AppDelegate::kPollInterval) << " s)\n";
  return ActionResult::done();
}

ActionResult Console::showPcOperation() {
  if (!pcOperation_) return ActionResult::fail("no operation was started with pc confirm");
  const auto& [uid, optid] = *pcOperation_;
  std::string error;
  std::optional<platform::Json> answer;
  auto asked = [&] {
    answer = PcClient::object(PcClient::operation(uid, optid), error);
    return !answer || answer->value("answered", false);
  };
  const bool answered = pollPcClient(asked);
  if (!answer) return ActionResult::fail(error);
  if (!answered && interrupted.exchange(false))
    return ActionResult::fail("the wait for the answer to operation " + std::to_string(optid) +
                              " was interrupted");
  if (!answered)
    return ActionResult::fail("operation " + std::to_string(optid) + " was not answered within " +
                              std::to_string(static_cast<int>(kExpectTimeoutSeconds)) + " s");
  out_ << "PC client: operation " << optid << " answered " << platform::jsonText(*answer, "optrst")
       << "\n";
  return ActionResult::done();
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
    out_ << "share sheet closed\n";
    return ActionResult::done();
  }
  if (!sheet.choose(*choice)) {
    std::string offered;
    for (const auto& platform : request->platforms()) offered += " " + platform;
    return ActionResult::fail("the share sheet does not offer " + *choice + " (it offers" +
                              offered + ")");
  }
  // The target app answers on a later turn of the loop, through the app when it was away.
  runUntil([&request] { return request->isFinished(); }, settleSeconds_);
  out_ << "share to " << *choice << ": ";
  if (const auto& response = request->response())
    out_ << shareOutcomeName(response->outcome);
  else
    out_ << "no answer yet";
  if (const auto* content = request->contentIfSet(*choice); content && !content->title.empty())
    out_ << " (\"" << content->title << "\" " << maskTickets(content->url) << ")";
  out_ << "\n";
  return ActionResult::done();
}

ActionResult Console::push(const std::string& rest) {
  if (rest.empty()) return usageOf("push");
  auto [first, after] = splitCommand(rest);
  bool byTap = first == "tap";
  const std::string text = byTap ? after : rest;
  if (!platform::jsonDepthWithin(text)) return usageOf("push", platform::jsonTooDeepReason());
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
    for (std::size_t i = 0; i < links.size(); ++i)
      out_ << i << " " << maskTickets(links[i]) << "\n";
    return ActionResult::done();
  }
  if (!isDigits(rest)) return platform::followLink(rest);
  auto index = indexArgument(rest);
  if (!index) return usageOf("link", index.error);
  return platform::followLink(static_cast<std::size_t>(*index));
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
  if (action == "heard") {
    std::vector<std::string> heard;
    if (auto result = peer.heard(heard); !result) return result;
    if (heard.empty()) out_ << "(the peer heard nothing new)\n";
    for (const auto& line : heard) out_ << unfoldLineBreaks("peer heard: " + line + "\n");
    return ActionResult::done();
  }
  std::string said;
  ActionResult result = usageOf("peer");
  if (action == "login") {
    auto [account, password] = splitCommand(argument);
    if (account.empty() || password.empty()) return usageOf("peer");
    result = peer.login(account, password, said);
  } else if (action == "ask" && !argument.empty()) {
    result = peer.ask(argument, said);
  } else if (action == "agree" || action == "refuse") {
    result = peer.answer(action == "agree", said);
  } else if (action == "say" && !argument.empty()) {
    result = peer.say(argument, said);
  } else if (action == "logout") {
    result = peer.logout(said);
  }
  if (result && !said.empty()) out_ << said << "\n";
  return result;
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
    if (!call.args.empty()) out_ << " " << maskTickets(dump(call.args));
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
    const bool set = !settings.value(key).is_null();
    out_ << "  " << key << " = " << dump(settings.valueInForce(key)) << (set ? " (set)" : "")
         << "\n";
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
  if (!platform::jsonDepthWithin(value)) return usageOf("set", platform::jsonTooDeepReason());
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
  settle();
  auto typed = platform::type(field, platform::jsonText(messages->back(), "code"));
  if (typed) {
    settle();
    printScreen();
  }
  return typed;
}

ActionResult Console::quit(const std::string&) {
  quitting_ = true;
  return ActionResult::done();
}

}  // namespace console
