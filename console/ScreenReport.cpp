#include "console/ScreenReport.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include "console/ImPeer.h"
#include "console/ScreenText.h"
#include "console/Signals.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TcpSocket.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/ScreenScan.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Toast.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace console {

namespace {

// The longest step the manual clock (tests, --fast-clock) takes while the console waits.
constexpr double kManualStepSeconds = 0.1;
// On the manual clock, the real time each step gives what is to come from outside.
constexpr double kQuietRealSeconds = 0.02;
// The terminal's live view shows no screen half-way through a transition: one that ends within
// this long.
constexpr double kLiveViewQuietSeconds = 0.6;
// A screen the app rests on this long, waiting for a timer, is one the player sees: "expect"
// finds it later; a transition's middle is not.
constexpr double kRestSeconds = 0.5;
// How many things ticking on a page are remembered as said.
constexpr std::size_t kSaidTickingLines = 64;
// A picture that moved by itself this long ago still counts as moving.
constexpr double kMovingSeconds = 2;
// Above what changed on the screen while the player was at the prompt.
constexpr const char* kChangedMarker = "~ meanwhile:\n";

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

}  // namespace

ScreenReport::ScreenReport(std::ostream& out, double settleSeconds)
    : out_(out), settleSeconds_(settleSeconds) {}

void ScreenReport::watchServices(const std::string& host, std::uint16_t port) {
  services_.emplace(host, port);
}

bool ScreenReport::transitionUnderWay() {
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

bool ScreenReport::busy(double until) {
  if (platform::HttpClient::shared().inFlight() > 0 || linkBusy()) return true;
  // Repeating timers (a poll, a count-down, a scan line's frames) never end; they do not count.
  auto next = platform::RunLoop::main().nextOneShotDue();
  return next && *next <= until;
}

bool ScreenReport::linkBusy() {
  return platform::TcpSocket::writesPending() > 0 || ImPeer::shared().frameOnItsWay();
}

ScreenReport::Waiting ScreenReport::waitingOn() {
  if (platform::HttpClient::shared().inFlight() > 0) return kReplies;
  return platform::RunLoop::main().nextOneShotDue() ? kTimers : kOther;
}

std::string ScreenReport::waitedReport() const {
  auto seconds = [](double value) { return platform::formatString("%.2f s", value); };
  return "waited " + seconds(waited_[kTimers]) + " for the app's timers, " +
         seconds(waited_[kReplies]) + " for replies, " + seconds(waited_[kOther]) +
         " for other events, " + seconds(waited_[kWaitCommand]) + " in wait commands";
}

void ScreenReport::settle() {
  const double until = platform::RunLoop::main().now() + settleSeconds_;
  runUntil([until] { return !busy(until); }, settleSeconds_);
}

bool ScreenReport::runUntil(const std::function<bool()>& done, double seconds) {
  auto& loop = platform::RunLoop::main();
  auto check = [&] {
    out_ << newOverlays();
    if (done()) return true;
    noteRestingScreen();
    return false;
  };
  if (!loop.isManual()) {
    forgetInterrupt();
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

std::string ScreenReport::newOverlays() {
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

void ScreenReport::noteRestingScreen() {
  if (platform::HttpClient::shared().inFlight() > 0) return;
  auto& loop = platform::RunLoop::main();
  auto due = loop.nextOneShotDue();
  if (!due || *due - loop.now() < kRestSeconds || due == restedUntil_) return;
  restedUntil_ = due;
  std::string now = screen();
  if (!platform::endsWith(transientScreens_, now)) transientScreens_ += now;
}

bool ScreenReport::seen(const std::string& text) const {
  // A text with a line break matches the screen's \n.
  const std::string escaped = platform::replaceAll(text, "\n", "\\n");
  for (const std::string* where : {&transientScreens_}) {
    if (where->find(text) != std::string::npos || where->find(escaped) != std::string::npos)
      return true;
  }
  const std::string now = screen();
  return now.find(text) != std::string::npos || now.find(escaped) != std::string::npos;
}

std::string ScreenReport::state() const { return screen() + pagesShown(); }

std::string ScreenReport::pagesShown() {
  std::ostringstream out;
  if (auto window = platform::Window::keyWindow())
    describePages(window->rootViewController().get(), out);
  return out.str();
}

void ScreenReport::printScreen() {
  shownScreen_ = shownScreen();
  out_ << shownScreen_;
  noteShownPictures();
}

void ScreenReport::noteShownPictures() {
  movingPictureLines();
  saidPictures_.clear();
  for (const auto& line : platform::split(shownScreen_, "\n"))
    if (platform::startsWith(line, "picture ")) saidPictures_.insert(line);
}

std::set<std::string> ScreenReport::movingPictureLines() {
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

void ScreenReport::printScreenIfChanged() {
  if (shownScreen() != shownScreen_) printScreen();
}

std::optional<std::string> ScreenReport::changedScreen() {
  // Half-way through a transition is no screen to show.
  if (busy(platform::RunLoop::main().now() + kLiveViewQuietSeconds)) return std::nullopt;
  const auto moving = movingPictureLines();
  std::string now = shownScreen();
  if (now == shownScreen_) return std::nullopt;
  std::string before = std::exchange(shownScreen_, now);
  for (const auto& line : moving) saidPictures_.insert(line);
  // A count-down or a strip paging on its own (its pictures move with it) is said once for the
  // page it ticks on, not at every tick, nor again after the player's commands.
  auto sayOnce = [this](const Ticking& ticking) -> std::optional<std::string> {
    const std::string pages = pagesShown();
    bool said = true;
    for (const auto& line : ticking.moving) {
      const std::string key = pages + "\n" + line;
      if (std::find(saidTicking_.begin(), saidTicking_.end(), key) != saidTicking_.end()) continue;
      said = false;
      saidTicking_.push_back(key);
      if (saidTicking_.size() > kSaidTickingLines) saidTicking_.erase(saidTicking_.begin());
    }
    if (said) return std::nullopt;
    return "~ meanwhile: " + ticking.what + "\n";
  };
  if (auto ticking = tickingChange(before, now)) return sayOnce(*ticking);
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
  if (now == before) return std::nullopt;
  if (auto ticking = tickingChange(before, now)) return sayOnce(*ticking);
  return kChangedMarker + describeChange(before, now);
}

std::string ScreenReport::screen() const {
  std::string text = maskTickets(platform::describeScreen(true));
  if (platform::PaymentApp::shared().hasPendingOrder())
    text += "payment app: an order waits for the player (pay " + paymentStatusesSaid() + ")\n";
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

std::string ScreenReport::shownScreen() const {
  return unfoldLineBreaks(withOutOfViewCounts(screen()));
}

void ScreenReport::takeAsShown() {
  if (!shownScreen_.empty()) return;
  shownScreen_ = shownScreen();
  noteShownPictures();
}

}  // namespace console
