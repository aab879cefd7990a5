/*
 * Implements the console commands that act on the phone's surroundings rather than on its screen.
 * Each command takes the rest of the command line, checks it, and then calls a shared platform
 * object (camera, payment app, share sheet, pushes, application state, location, network, service
 * settings and recorder), the PC client or the IM peer. Each returns an ActionResult and prints
 * what it learned to out_. Commands that wait (PC state, an operation's answer, a share response,
 * the SMS fetch) keep the main run loop turning, so the app goes on working while they wait.
 * pcOperation_ carries the operation started by "pc confirm" over to "pc answered".
 */
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/login/SessionRecords.h"
#include "app/service/ServiceSettings.h"
#include "app/shell/AppDelegate.h"
#include "console/AppSettings.h"
#include "console/CommandLine.h"
#include "console/Completion.h"
#include "console/Console.h"
#include "console/ImPeer.h"
#include "console/PcClient.h"
#include "console/ScreenText.h"
#include "console/Signals.h"
#include "console/UnlinkedPages.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Network.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/camera/BarcodeReader.h"
#include "platform/services/camera/Camera.h"
#include "platform/services/camera/CaptureSession.h"
#include "platform/services/location/LocationManager.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/Application.h"
#include "sim/service/ServiceHost.h"

// The commands of the phone and the world around it: the camera, the PC client, the payment
// app, the share sheet, pushes, the application's state, the second IM player, the location,
// the network, the service stand-ins, text messages.

namespace console {

using platform::ActionResult;

namespace {

// How often the PC client is asked while the console waits for its state to change.
constexpr double kPcPollSeconds = 0.05;
// The state text that "pc approved" waits for; any other state keeps the poll going until the
// timeout.
constexpr const char* kApprovedState = "approved";
// The HTTP timeout of the SMS outbox request. sms waits twice this long on the run loop, so the
// client's own timeout answers before the console gives up.
constexpr double kSmsFetchSeconds = 5;

// What the console sets for the player at start, and why: not the player's doing.
struct OwnSetting {
  // The ServiceSettings key that applyOwnSettings writes.
  const char* key;
  // The value written under the key, and the value settings compares against to tell whether the
  // setting is still the console's.
  bool value;
  // Printed by settings after the value instead of " (set)", for as long as the setting still
  // holds value.
  const char* why;
};
// With the payment app's auto-answer off, an order stays pending until the pay command finishes
// it.
const OwnSetting kOwnSettings[] = {
    {platform::PaymentApp::kAutoAnswerSetting, false, " (the console's: pay answers the order)"},
};

// Gives compact one-line JSON (indent -1). Invalid UTF-8 is replaced rather than throwing, so
// recorded arguments and SMS texts always print.
std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Text printed by fetch's completion; "?" covers a value outside the three enumerators.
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

// Text printed by share for the response's outcome; "?" covers a value outside the three
// enumerators.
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

// Whether a scan's argument names a file rather than a code's text: a path, or a name ending
// as a picture's does, and no address.
bool namesPictureFile(const std::string& text) {
  // Anything holding a scheme separator is a code's text, even if it ends in a picture extension.
  if (text.find("://") != std::string::npos) return false;
  // A leading "/", "./" or "../" makes it a file whatever its ending.
  for (const char* start : {"/", "./", "../"})
    if (platform::startsWith(text, start)) return true;
  // The extension is lowercased before the lookup, so "CODE.PNG" gives ".png" and matches just as
  // "code.png" does.
  const std::string ending = lowerCase(std::filesystem::path(text).extension().string());
  const auto& endings = scannedPictureEndings();
  return std::find(endings.begin(), endings.end(), ending) != endings.end();
}

}  // namespace

// Checks run in order: the pc word; an existing path that is not a regular file; a missing name
// that looks like a picture; an existing file, shown as a picture; and otherwise text, shown to
// the camera as a code.
ActionResult Console::scan(const std::string& rest) {
  ActionResult failure;
  // When no text comes back, failure already holds the result to return.
  auto what = requiredText(rest, failure, "scan");
  if (!what) return failure;
  // "pc" in quotes is a code with that text.
  if (rest == kPcWord) return scanPcCode();
  std::error_code ec;
  // The error_code overload does not throw; a missing path gives a "not found" status, for which
  // exists is false.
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
    // Fails both when the file cannot be read and when its bytes do not decode as an image.
    if (!picture) return ActionResult::fail(*what + " is not a PNG or JPEG picture");
    // The picture only reaches a camera through a running capture session that has camera input.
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
      // The margin is a quarter of the code's larger side. A 40×20 code at (100,50) gets a margin
      // of 10 and an aimed rect of 60×40 at (90,40), clipped to the picture.
      const double margin = std::max(code.bounds.width(), code.bounds.height()) / 4;
      const platform::Rect aimed =
          platform::Rect(code.bounds.x() - margin, code.bounds.y() - margin,
                         code.bounds.width() + 2 * margin, code.bounds.height() + 2 * margin)
              .intersection(whole);
      // The first crop the box accepts ends the scan; if none is accepted, the scan fails below.
      if (auto part = picture->cropped(aimed); part && platform::Camera::showPictureInBox(part))
        return ActionResult::done();
    }
    return ActionResult::fail("the camera read no code in " + *what);
  }
  // Plain text becomes a code on the running camera; this fails only when no camera shows it.
  if (!platform::Camera::showCode(*what))
    return ActionResult::fail("no camera is running to read the code");
  return ActionResult::done();
}

// Asks the PC client for its state first, for the code text to print, and then for the picture. A
// failed request or undecodable bytes stops the scan before the camera is touched.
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

// With no word, shows the state once. "new" asks for a new code and then shows it. "approved"
// waits for approval, "confirm" starts an operation with optional quoted options, and "answered"
// waits for that operation's answer.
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
    // A bare "confirm" passes empty options; a malformed quoted text gives the usage with its
    // error.
    auto options = after.empty() ? Parsed<std::string>::ok("") : textArgument(after);
    if (!options) return usageOf("pc", options.error);
    return startPcOperation(*options);
  }
  if (word == "answered") return showPcOperation();
  return usageOf("pc");
}

// Calls answered until it is true, until kExpectTimeoutSeconds pass on the main loop's clock, or
// until stopWaiting; the last two return false. Between calls report_ runs the loop for
// kPcPollSeconds with a condition that is never met, so each pause is a full slice.
bool Console::pollPcClient(const std::function<bool()>& answered) {
  auto& loop = platform::RunLoop::main();
  const double end = loop.now() + kExpectTimeoutSeconds;
  while (!answered()) {
    if (loop.now() >= end || stopWaiting()) return false;
    // The phone goes on meanwhile: its poll, its toasts.
    report_.runUntil([] { return false; }, kPcPollSeconds);
  }
  return true;
}

ActionResult Console::showPcState(bool waitForApproval) {
  std::string error;
  std::optional<platform::Json> state;
  auto asked = [&] {
    state = PcClient::object(PcClient::state(), error);
    // A failed request also ends the poll, so its error is reported rather than waited out.
    // Without waitForApproval, the first answer is enough.
    return !state || !waitForApproval || platform::jsonText(*state, "state") == kApprovedState;
  };
  const bool answered = pollPcClient(asked);
  if (!state) return ActionResult::fail(error);
  const std::string name = platform::jsonText(*state, "state");
  // takeInterrupt tells a stop by interrupt apart from a timeout, so the two get different
  // messages.
  if (!answered && takeInterrupt())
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
  // The logged-in player's id comes from the app's session record; an empty id means no one is
  // logged in.
  auto session = platform::UserDefaults::standard().dictionary(varsk::SessionRecords::kAppSession);
  std::string uid = platform::jsonText(session, "id");
  if (uid.empty()) return ActionResult::fail("no player is logged in on the phone");
  std::string error;
  auto queued = PcClient::object(PcClient::startOperation(uid, options), error);
  if (!queued) return ActionResult::fail(error);
  // An answer without optid gives 0.
  long long optid = platform::jsonInteger(*queued, "optid").value_or(0);
  // Remembered for "pc answered"; each later confirm replaces it.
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
  // An alert on the phone waits for the player, not for time.
  std::string alert;
  // Stops once the request fails, the operation is answered, or an alert is on the phone's screen,
  // since waiting longer would not answer the alert.
  auto asked = [&] {
    answer = PcClient::object(PcClient::operation(uid, optid), error);
    if (!answer || answer->value("answered", false)) return true;
    alert = alertOnScreen(report_.screen());
    return !alert.empty();
  };
  const bool answered = pollPcClient(asked);
  if (!answer) return ActionResult::fail(error);
  // An alert is reported before the timeout check, so an alert found at the last poll still names
  // the alert.
  if (!alert.empty())
    return ActionResult::fail("operation " + std::to_string(optid) +
                              " is not answered: the phone shows " + alert +
                              " (alert BUTTON answers it)");
  if (!answered && takeInterrupt())
    return ActionResult::fail("the wait for the answer to operation " + std::to_string(optid) +
                              " was interrupted");
  if (!answered)
    return ActionResult::fail("operation " + std::to_string(optid) + " was not answered within " +
                              std::to_string(static_cast<int>(kExpectTimeoutSeconds)) + " s");
  out_ << "PC client: operation " << optid << " answered " << platform::jsonText(*answer, "optrst")
       << "\n";
  return ActionResult::done();
}

// STATUS must be non-empty text; an empty quoted text gives the usage listing the statuses.
ActionResult Console::pay(const std::string& rest) {
  auto status = textArgument(rest);
  if (!status || status->empty())
    return usageOf("pay", status ? "STATUS is " + paymentStatusesSaid() : status.error);
  auto& payment = platform::PaymentApp::shared();
  if (!payment.hasPendingOrder()) return ActionResult::fail("no order waits in the payment app");
  payment.finish(*status);
  // Still handed over: the app's answer to it, nothing, is the player's to see.
  if (!platform::PaymentApp::givesResultStatus(*status))
    out_ << withQuotesShortened("(the app ignores resultStatus " + quotedText(*status) +
                                ": the payment app gives " + paymentStatusesSaid() + ")")
         << "\n";
  return ActionResult::done();
}

ActionResult Console::share(const std::string& rest) {
  ActionResult failure;
  auto choice = requiredText(rest, failure, "share");
  if (!choice) return failure;
  auto& sheet = platform::ShareSheet::shared();
  auto request = sheet.current();
  // A request that has already finished counts as no open sheet.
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
  report_.runUntil([&request] { return request->isFinished(); }, report_.settleSeconds());
  out_ << "share to " << *choice << ": ";
  if (const auto& response = request->response())
    out_ << shareOutcomeName(response->outcome);
  else
    out_ << "no answer yet";
  // The content set for the chosen platform is printed only when it has a title; its URL passes
  // through maskTickets.
  if (const auto* content = request->contentIfSet(*choice); content && !content->title.empty())
    out_ << " (\"" << content->title << "\"" << (content->url.empty() ? "" : " ")
         << maskTickets(content->url) << ")";
  out_ << "\n";
  return ActionResult::done();
}

ActionResult Console::push(const std::string& rest) {
  if (rest.empty()) return usageOf("push");
  auto [first, after] = splitCommand(rest);
  // A first word "tap" delivers the rest as a push the player tapped; otherwise the whole line is
  // the payload.
  bool byTap = first == "tap";
  const std::string text = byTap ? after : rest;
  // Depth is checked before parsing, so a too-deep payload is refused with its own reason.
  if (!platform::jsonDepthWithin(text)) return usageOf("push", platform::jsonTooDeepReason());
  auto payload = platform::parseJson(text);
  if (!payload || !payload->is_object())
    return usageOf("push", "the payload must be a JSON object");
  platform::RemoteNotifications::shared().deliver(*payload, byTap);
  return ActionResult::done();
}

ActionResult Console::active(const std::string&) {
  auto& app = platform::Application::shared();
  // Moves the app one step towards active: background enters the foreground, and inactive becomes
  // active.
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
  // The completion may come after this command returns. It prints only while alive_ still has an
  // owner, and it writes through a raw stream pointer that is used only in that case.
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
  // The app's YES or NO is printed, and the command succeeds either way.
  bool handled = platform::Application::shared().openURLFromApplication(*url);
  out_ << "the app answered " << (handled ? "YES" : "NO") << "\n";
  return ActionResult::done();
}

ActionResult Console::peer(const std::string& rest) {
  auto [action, argument] = splitCommand(rest);
  auto& peer = ImPeer::shared();
  if (action == "heard") {
    // What the peer heard leaves the phone as it was: its screen only when it changed.
    showsThisTime_ = Shows::IfChanged;
    std::vector<std::string> heard;
    if (auto result = peer.heard(heard); !result) return result;
    if (heard.empty()) out_ << "(the peer heard nothing new)\n";
    for (const auto& line : heard) out_ << unfoldLineBreaks("peer heard: " + line + "\n");
    return ActionResult::done();
  }
  std::string said;
  // Starts as the usage, so an unknown action or "ask"/"say" without text returns the usage.
  ActionResult result = usageOf("peer");
  if (action == "login") {
    auto [account, password] = splitCommand(argument);
    // login needs both an account and a password word.
    if (account.empty() || password.empty()) return usageOf("peer");
    result = peer.login(account, password, said);
  } else if ((action == "ask" || action == "say") && !argument.empty()) {
    // A quoted text keeps its blanks and its line breaks, and loses its quotes.
    auto text = textArgument(argument);
    if (!text) return usageOf("peer", text.error);
    if (text->empty()) return usageOf("peer");
    // ask goes by nickname; say goes to the app's own IM account.
    result = action == "ask" ? peer.ask(*text, said) : peer.say(*text, said);
  } else if (action == "agree" || action == "refuse") {
    result = peer.answer(action == "agree", said);
  } else if (action == "logout") {
    result = peer.logout(said);
  }
  // The peer's words are printed only on success.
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
  auto name = lowerCase(*type);
  std::optional<std::string_view> value;
  if (name == "wifi") value = Network::kWifi;
  if (name == "4g") value = Network::k4G;
  if (name == "3g") value = Network::k3G;
  if (name == "2g") value = Network::k2G;
  // Besides "none" in any case, the exact spelling of Network::kNone is accepted.
  if (name == "none" || *type == Network::kNone) value = Network::kNone;
  if (name == "unknown") value = Network::kUnknown;
  // An unknown name and a type that setType refuses both give the same usage.
  if (!value || !Network::setType(*value))
    return usageOf("network", "WIFI, 4G, 3G, 2G, none or unknown");
  return ActionResult::done();
}

ActionResult Console::records(const std::string& rest) {
  // rest is handed to the recorder as a filter and is named in the empty message.
  auto calls = platform::ServiceRecorder::shared().calls(rest);
  if (calls.empty()) out_ << "(nothing recorded" << (rest.empty() ? "" : " for " + rest) << ")\n";
  for (const auto& call : calls) {
    out_ << call.service << "." << call.call;
    if (!call.args.empty()) out_ << " " << maskTickets(dump(call.args));
    out_ << "\n";
  }
  return ActionResult::done();
}

void Console::applyOwnSettings() {
  // Writes every entry of kOwnSettings into the shared service settings.
  for (const auto& own : kOwnSettings) platform::ServiceSettings::shared().set(own.key, own.value);
}

ActionResult Console::settings(const std::string&) {
  out_ << describeAppSettings();
  out_ << "network = " << platform::Network::type() << "\n";
  out_ << "the service stand-ins' answers (set KEY VALUE changes one):\n";
  const auto& settings = platform::ServiceSettings::shared();
  for (const auto& key : platform::ServiceSettings::knownKeys()) {
    const auto& value = settings.value(key);
    // A null value means the key was never set; the value printed is then valueInForce.
    const char* why = value.is_null() ? "" : " (set)";
    for (const auto& own : kOwnSettings)
      if (key == own.key && value == nlohmann::json(own.value)) why = own.why;
    out_ << "  " << key << " = " << dump(settings.valueInForce(key)) << why << "\n";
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
  // Text that does not parse is stored as a JSON string: "set k abc" stores "abc", while "set k
  // true" stores the boolean.
  auto parsed = platform::parseJson(value);
  auto setting = parsed ? *parsed : nlohmann::json(value);
  platform::ServiceSettings::shared().set(key, setting);
  out_ << key << " = " << dump(setting) << "\n";
  return ActionResult::done();
}

ActionResult Console::sms(const std::string& rest) {
  // A number and an optional field; with a field, the last SMS's code is typed into it.
  auto args = wordAndText(rest);
  if (!args) return usageOf("sms", args.error);
  const auto& [number, field] = *args;
  if (number.empty()) return usageOf("sms");

  // The phone of that number is the sim's: its service host keeps what it sent.
  platform::HttpRequest request;
  // The sim's service host serves its SMS outbox at this path under the configured service base
  // URL.
  request.url =
      varsk::Config::shared().string(varsk::kServiceBaseUrl) + sim::ServiceHost::kSmsOutboxPath;
  request.params = {{"mobile", number}};
  request.timeoutSeconds = kSmsFetchSeconds;
  // Shared, so a reply arriving after the wait still writes into live storage.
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
    // No messages is success when only listing, and failure when a code was to be typed.
    return field.empty() ? ActionResult::done()
                         : ActionResult::fail("no SMS code was sent to " + number);
  }
  for (const auto& message : *messages)
    out_ << "sms " << number << ": " << dump(message["text"]) << "\n";
  if (field.empty()) return ActionResult::done();
  report_.settle();
  // Types the "code" of the last message; the screen settles before typing, and after a successful
  // typing it settles again and is printed.
  auto typed = platform::type(field, platform::jsonText(messages->back(), "code"));
  if (typed) {
    report_.settle();
    report_.printScreen();
  }
  return typed;
}

ActionResult Console::quit(const std::string&) {
  // Only sets quitting_; nothing else is done here.
  quitting_ = true;
  return ActionResult::done();
}

}  // namespace console
