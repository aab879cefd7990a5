/*
 * Sends the app's commands over HTTP and turns each reply into a success or failure callback. A
 * Form collects a command's fields from arguments and from the session records that sessionRecords
 * caches. post, get and postOrCached hand those params, with the interface URL, to send. send sets
 * the spinner on the main queue, builds the request and, when the HttpClient completes, passes the
 * result to finish, which checks the status, content type and body. readEnvelope then reads the
 * reply's "code" to choose what success receives or to start forcedLogout. Spinner and toast
 * events go to a bounded log that tests read.
 */
#include "app/service/AFNetWorkTool.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "app/kit/AppState.h"
#include "app/kit/Notifications.h"
#include "app/login/SessionRecords.h"
#include "app/service/ServiceSettings.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Network.h"
#include "platform/ui/Application.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"
#include "shared/Config.h"

namespace varsk {

namespace {

using platform::Json;

// Appended to the service base URL from Config by interfaceUrl.
constexpr const char* kInterfacePath = "/APPMobileZRInterface/";

// Each failure text starts with the prefix for its transport; JsonGet and RawGet share the GET
// one.
constexpr const char* kGetFailure = "GET请求失败的原因:";
constexpr const char* kPostFailure = "POST请求失败的原因:";
constexpr const char* kUploadFailure = "POST上传图片失败的原因:";
// What a phone's URL loading says of a body it cannot decode.
constexpr const char* kUnreadableData =
    "The data couldn’t be read because it isn’t in the correct format.";

constexpr const char* kUploadPartName = "uploadFile";

// Codes a JSON POST hands back: the whole reply, or the code as text. Nothing is shown.
constexpr int kWholeReplyCodes[] = {7007, 3101, 1702, 1705, 3507, 3510, 1109};
constexpr int kCodeAsTextCodes[] = {2612, 2613, 2616};

// A linear search through a fixed array of codes.
bool isIn(int code, const auto& codes) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// A value read the way the app reads numbers out of texts: leading blanks, an optional sign,
// then digits up to the first other character, clamped to 32 bits; 0 when there are none.
int int32Value(const Json& value) {
  // Values outside int range become INT_MAX or INT_MIN; in-range floats are cut toward zero, so
  // 3.9 gives 3.
  auto clamp = [](long double n) {
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
  };
  if (value.is_number_integer()) return clamp(static_cast<long double>(value.get<long long>()));
  if (value.is_number_unsigned())
    return clamp(static_cast<long double>(value.get<unsigned long long>()));
  if (value.is_number_float()) return clamp(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  // Arrays, objects and null give 0.
  if (!value.is_string()) return 0;
  const auto& text = value.get_ref<const std::string&>();
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + (text[i] - '0');
    // Stopping once past INT_MAX + 1 keeps n far from overflow, while "-2147483648" (n = INT_MAX +
    // 1) still reaches INT_MIN. "99999999999" stops early and clamps to INT_MAX.
    if (n > static_cast<long long>(INT_MAX) + 1) break;
  }
  return clamp(negative ? -static_cast<long double>(n) : static_cast<long double>(n));
}

// A present, non-null member of a dictionary.
const Json* member(const Json& dict, const char* key) {
  // A null member counts as absent, so a stored null field is treated like no field by every Form
  // call.
  if (!dict.is_object()) return nullptr;
  auto it = dict.find(key);
  if (it == dict.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string statusFailure(long status) {
  static const std::map<long, const char*> phrases = {
      {400, "bad request"},       {401, "unauthorized"},       {403, "forbidden"},
      {404, "not found"},         {405, "method not allowed"}, {408, "request timed out"},
      {413, "request too large"}, {429, "too many requests"},  {500, "internal server error"},
      {501, "unimplemented"},     {502, "bad gateway"},        {503, "service unavailable"},
      {504, "gateway timed out"},
  };
  auto it = phrases.find(status);
  // Codes not in the table fall into a class: 418 gives "Request failed: client error (418)". Only
  // non-2xx codes reach here, so "informational" covers the 1xx codes.
  std::string phrase = it != phrases.end() ? it->second
                       : status >= 500     ? "server error"
                       : status >= 400     ? "client error"
                       : status >= 300     ? "redirected"
                                           : "informational";
  return "Request failed: " + phrase + " (" + std::to_string(status) + ")";
}

bool acceptableType(bool rawGet, const std::string& type) {
  static const char* const kJsonTypes[] = {"application/json", "text/json", "text/javascript",
                                           "text/html",        "text/css",  "text/plain"};
  static const char* const kScriptTypes[] = {"application/x-javascript", "application/javascript"};
  // The whole content type must match exactly, so a value carrying parameters after the type
  // matches no entry.
  for (const char* accepted : kJsonTypes)
    if (type == accepted) return true;
  // Only a RawGet also accepts the two JavaScript types.
  if (rawGet)
    for (const char* accepted : kScriptTypes)
      if (type == accepted) return true;
  return false;
}

std::string mimeTypeForFile(const std::filesystem::path& path) {
  static const std::map<std::string, const char*> types = {
      {".png", "image/png"},         {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},       {".gif", "image/gif"},
      {".txt", "text/plain"},        {".html", "text/html"},
      {".json", "application/json"}, {".js", "application/javascript"},
  };
  // The extension is lowered first, so ".PNG" gives image/png; an unknown or missing extension
  // gives application/octet-stream.
  auto it = types.find(Tools::changeToLow(path.extension().string()));
  return it != types.end() ? it->second : "application/octet-stream";
}

// What the client asked of the window, for tests beside the window itself.
struct WindowLog {
  // The latest events only: a long session must not grow it without end. A request with a
  // spinner records two, so the oldest goes without moving the rest.
  static constexpr std::size_t kKept = 256;
  // Held in the order they happened, oldest first.
  std::deque<AFNetWorkTool::WindowEvent> events;
  // What windowEvents() last handed out, made again only after a change.
  std::vector<AFNetWorkTool::WindowEvent> read;
  bool changed = false;

  void record(AFNetWorkTool::WindowEvent::Kind kind, std::string text = {}) {
    // When full, the oldest event goes before the new one is added, so the log never holds more
    // than kKept.
    if (events.size() >= kKept) events.pop_front();
    events.push_back({kind, std::move(text)});
    changed = true;
  }
};

// The spinners on the window: HUDs in spinner mode, still showing. Toasts (text HUDs) keep
// their own time, so a request's end never cuts a message short.
std::vector<std::shared_ptr<platform::ProgressHUD>> windowSpinners() {
  std::vector<std::shared_ptr<platform::ProgressHUD>> spinners;
  // Only the key window's direct subviews are searched; without a key window the list is empty.
  auto window = platform::Application::shared().keyWindow();
  if (!window) return spinners;
  for (const auto& view : window->subviews()) {
    auto hud = std::dynamic_pointer_cast<platform::ProgressHUD>(view);
    // Text-mode HUDs and HUDs already hiding are skipped.
    if (hud && hud->isShowing() && hud->mode() == platform::ProgressHUDMode::Indeterminate)
      spinners.push_back(hud);
  }
  return spinners;
}

WindowLog& windowLog() {
  // A single log lives for the whole run, shared by all calls.
  static WindowLog log;
  return log;
}

}  // namespace

AFNetWorkTool& AFNetWorkTool::sharedClient() {
  // A single client for the whole run.
  static AFNetWorkTool client;
  return client;
}

const std::string& AFNetWorkTool::interfaceUrl() {
  static std::optional<std::uint64_t> readAt;
  static std::string url;
  // readAt starts empty, so the first call always builds the URL; later calls rebuild it only
  // after Config's generation changes.
  if (readAt != Config::generation()) {
    url = Config::shared().string(kServiceBaseUrl) + kInterfacePath;
    // The generation after the read: reading may have made the settings.
    readAt = Config::generation();
  }
  return url;
}

std::shared_ptr<const AFNetWorkTool::SessionRecordsRead> AFNetWorkTool::sessionRecords() {
  static std::optional<std::uint64_t> readAt;
  static std::shared_ptr<const SessionRecordsRead> records;
  auto& defaults = platform::UserDefaults::standard();
  // Read again only when UserDefaults' generation has moved. A Form keeps the shared pointer it
  // took, so its session and base-info stay the ones it started with.
  if (readAt != platform::UserDefaults::generation()) {
    records = std::make_shared<const SessionRecordsRead>(
        SessionRecordsRead{defaults.dictionary(SessionRecords::kAppSession),
                           defaults.dictionary(SessionRecords::kBaseInfo)});
    readAt = platform::UserDefaults::generation();
  }
  return records;
}

void AFNetWorkTool::getHTTPReqWithUrlStr(const std::string& urlStr, const Json& paramDic,
                                         SuccessBlock success, FailureBlock failure,
                                         bool showProgress) {
  // The four entry points differ only in the Transport they pass, and only the file upload passes
  // a path.
  send(Transport::RawGet, urlStr, paramDic, std::nullopt, std::move(success), std::move(failure),
       showProgress);
}

void AFNetWorkTool::getReqWithUrlStr(const std::string& urlStr, const Json& paramDic,
                                     SuccessBlock success, FailureBlock failure,
                                     bool showProgress) {
  send(Transport::JsonGet, urlStr, paramDic, std::nullopt, std::move(success), std::move(failure),
       showProgress);
}

void AFNetWorkTool::postReqWithUrlStr(const std::string& urlStr, const Json& paramDic,
                                      SuccessBlock success, FailureBlock failure,
                                      bool showProgress) {
  send(Transport::JsonPost, urlStr, paramDic, std::nullopt, std::move(success), std::move(failure),
       showProgress);
}

void AFNetWorkTool::postReqWithUrlStr(const std::string& urlStr, const std::string& filePath,
                                      const Json& paramDic, SuccessBlock success,
                                      FailureBlock failure, bool showProgress) {
  send(Transport::Multipart, urlStr, paramDic, filePath, std::move(success), std::move(failure),
       showProgress);
}

void AFNetWorkTool::send(Transport transport, const std::string& urlStr, const Json& paramDic,
                         std::optional<std::string> filePath, SuccessBlock success,
                         FailureBlock failure, bool showProgress) {
  // Runs later on the main queue, not before send returns. An existing spinner is always removed
  // first, so at most one request spinner is added.
  platform::dispatchMain([showProgress] {
    removeWindowSpinner();
    if (showProgress) showWindowSpinner();
  });

  platform::HttpRequest request;
  request.url = urlStr;
  request.timeoutSeconds = kRequestTimeout;
  // Every request carries the OS and app version headers.
  request.headers = {{"OS", "iOS"}, {"Ver", platform::Device::appShortVersion()}};
  // Each parameter is sent as its jsonText; a non-object paramDic adds no parameters.
  if (paramDic.is_object())
    for (const auto& [name, value] : paramDic.items())
      request.params.emplace_back(name, platform::jsonText(value));
  switch (transport) {
    case Transport::RawGet:
    case Transport::JsonGet:
      request.method = platform::HttpRequest::Method::Get;
      break;
    case Transport::JsonPost:
      request.method = platform::HttpRequest::Method::Post;
      break;
    case Transport::Multipart: {
      request.method = platform::HttpRequest::Method::Multipart;
      // Only the multipart overload passes a path, so filePath is present here.
      std::filesystem::path path(*filePath);
      auto bytes = ToolForCoding::readFileDataFromPath(*filePath);
      if (!bytes) {
        // Reported like a transfer that failed, on a later turn as every reply is.
        std::string error = std::string(kUploadFailure) + "The file “" + path.filename().string() +
                            "” couldn’t be opened because there is no such file.";
        // finish never runs for this request, so the spinner is removed here too before failure is
        // called.
        platform::dispatchMain([failure = std::move(failure), error] {
          removeWindowSpinner();
          if (failure) failure(error);
        });
        return;
      }
      // The file goes twice: under its own name, and under the time of sending.
      std::string stamp =
          platform::DateFormatter("yyyy-MM-dd HH:mm:ss").format(platform::RunLoop::main().now());
      // Both parts use the name "uploadFile". The first carries the file's name and a type taken
      // from its extension.
      request.files.push_back(
          {kUploadPartName, path.filename().string(), mimeTypeForFile(path), *bytes});
      // The second part is named by the send time in the "yyyy-MM-dd HH:mm:ss" form and always
      // typed as octet-stream.
      request.files.push_back(
          {kUploadPartName, stamp, "application/octet-stream", std::move(*bytes)});
      break;
    }
  }

  // The handlers move into the completion, which calls finish with them once the transfer ends.
  platform::HttpClient::shared().send(
      std::move(request),
      [this, transport, success = std::move(success), failure = std::move(failure)](
          const platform::HttpResult& result) { finish(transport, result, success, failure); });
}

void AFNetWorkTool::finish(Transport transport, const platform::HttpResult& result,
                           const SuccessBlock& success, const FailureBlock& failure) {
  // Queued first, so the spinner goes once the handler below has run.
  platform::dispatchMain(removeWindowSpinner);

  const char* prefix = transport == Transport::JsonPost    ? kPostFailure
                       : transport == Transport::Multipart ? kUploadFailure
                                                           : kGetFailure;
  auto fail = [&](const std::string& reason) {
    if (failure) failure(prefix + reason);
  };
  // A transfer that never got a response fails with the client's error text.
  if (!result.ok()) return fail(result.error);
  const auto& response = *result.response;
  // Only 2xx passes; 404 fails with "Request failed: not found (404)".
  if (response.status < 200 || response.status > 299) return fail(statusFailure(response.status));
  // A missing content type is tolerated only with an empty body. Such a reply goes on: a RawGet
  // gets an empty string as success, and a JSON transport then fails to parse.
  if (!acceptableType(transport == Transport::RawGet, response.contentType) &&
      !(response.contentType.empty() && response.body.empty()))
    return fail("Request failed: unacceptable content-type: " +
                (response.contentType.empty() ? std::string("(null)") : response.contentType));

  if (transport == Transport::RawGet) {
    // Text that is not UTF-8 is no script: a failure, never an empty success.
    if (!platform::isValidUtf8(response.body)) return fail(kUnreadableData);
    // The body goes to success as a JSON string with ok true.
    if (success) success(Json(response.body), true);
    return;
  }
  // Only an object can be an envelope; anything else is a reply we cannot read.
  auto reply = platform::parseJson(response.body);
  // An array or scalar reply fails like unparsable text.
  if (!reply || !reply->is_object()) return fail(kUnreadableData);
  readEnvelope(transport, *reply, success);
}

void AFNetWorkTool::readEnvelope(Transport transport, const Json& reply,
                                 const SuccessBlock& success) {
  auto handOver = [&](const Json& content, bool ok) {
    if (success) success(content, ok);
  };
  const Json* codeValue = member(reply, "code");
  // A missing or null code counts as kCodeOk, so a reply without "code" is a success. A code of
  // "12x" reads as 12.
  const int code = codeValue ? int32Value(*codeValue) : kCodeOk;

  // Uploads get the whole reply on success, and null with ok false on any other code, with no
  // toast and no logout.
  if (transport == Transport::Multipart)
    return code == kCodeOk ? handOver(reply, true) : handOver(nullptr, false);

  if (code == kCodeOk) {
    // Handed over in place: the reply lives until the handler returns.
    if (const Json* content = member(reply, "content")) return handOver(*content, true);
    // Success without "content" gives null with ok true.
    return handOver(Json(nullptr), true);
  }
  // An expired login calls neither success nor failure; only forcedLogout runs.
  if (code == kCodeLoginExpired) return forcedLogout();
  if (transport == Transport::JsonPost) {
    if (isIn(code, kWholeReplyCodes)) return handOver(reply, false);
    if (isIn(code, kCodeAsTextCodes)) return handOver(Json(std::to_string(code)), false);
  }
  // Every remaining code shows the reply's "msg" as a toast and gives success null with ok false.
  showInfoToast(platform::jsonText(reply, "msg"));
  handOver(nullptr, false);
}

void AFNetWorkTool::forcedLogout() {
  // Replies that expire while the logout's toast shows join it: one toast, one session clear,
  // one pair of notifications.
  if (forcedLogoutUnderWay_) return;
  // Cleared either in the toast's completion or by the deleter when the completion's last copy of
  // underWay is destroyed unrun.
  forcedLogoutUnderWay_ = true;
  // Under way for as long as the toast may still end: a toast thrown away unfinished (its window
  // or its run loop gone) must not leave every later expiry ignored.
  std::shared_ptr<void> underWay(nullptr, [this](void*) { forcedLogoutUnderWay_ = false; });
  showTimedToast(kLoginExpiredText, [this, underWay] {
    SessionRecords::endSession();
    // Cleared before the notification, so an expiry seen by its listeners can start a new logout.
    forcedLogoutUnderWay_ = false;
    notifications::postLoginOut();
  });
}

// The network type as the platform reports it.
std::string AFNetWorkTool::getNetWorkStates() const { return platform::Network::type(); }

std::string AFNetWorkTool::objectToJsonStr(const Json& object) const {
  return ToolForCoding::objectToJsonStr(object);
}

std::optional<Json> AFNetWorkTool::jsonStrToObject(std::string_view text) const {
  // Starts as the too-deep reason, which is logged when the depth check fails.
  std::string reason = platform::jsonTooDeepReason();
  if (platform::jsonDepthWithin(text)) {
    try {
      auto parsed = Json::parse(text);
      // A scalar such as "3" parses but is refused.
      if (parsed.is_object() || parsed.is_array()) return parsed;
      reason = "JSON text did not start with array or object";
    } catch (const Json::exception& error) {
      reason = error.what();
    }
  }
  // Every failure is logged with its reason before nullopt is returned.
  platform::log(platform::formatString("%s [Line %d] JSON字符串转换成对象出错了-->\n%s", __func__,
                                       __LINE__, reason.c_str()));
  return std::nullopt;
}

std::string AFNetWorkTool::md5EncryptWithContent(std::string_view content) const {
  return Tools::MD5Encrypt(content);
}

std::string AFNetWorkTool::changDicToStr(const Json& dic) const {
  std::string out;
  // Values go as their jsonText, without any URL encoding.
  if (dic.is_object())
    for (const auto& [key, value] : dic.items()) out += key + "=" + platform::jsonText(value) + "&";
  // Drops the trailing "&", so {"a":1,"b":"x"} gives "a=1&b=x"; an empty or non-object value gives
  // "".
  if (!out.empty()) out.pop_back();
  return out;
}

// Command forms.

AFNetWorkTool::Form::Form(std::string command)
    : command_(std::move(command)),
      records_(sessionRecords()),
      sso_(records_->sso),
      baseInfo_(records_->baseInfo) {}

AFNetWorkTool::Form& AFNetWorkTool::Form::text(const char* name, std::optional<std::string> value) {
  // An absent value adds nothing. A present one replaces an earlier field of the same name, so the
  // last call for a name wins.
  if (value) fields_[name] = std::move(*value);
  return *this;
}

AFNetWorkTool::Form& AFNetWorkTool::Form::integer(const char* name, long long value) {
  fields_[name] = value;
  return *this;
}

AFNetWorkTool::Form& AFNetWorkTool::Form::number(const char* name, float value) {
  // The shortest text of the single-precision value, kept as the double it spells, so that
  // 9.9f goes out as "9.9" and 10.0f as "10".
  char buffer[32];
  // When to_chars fails, the float's exact double value is kept.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  double spelled = value;
  // Reading the text back gives the double 9.9 rather than 9.899999618…, which the float widened
  // directly would give.
  if (error == std::errc()) std::from_chars(buffer, end, spelled);
  fields_[name] = spelled;
  return *this;
}

AFNetWorkTool::Form& AFNetWorkTool::Form::session(std::initializer_list<const char*> fields) {
  for (const char* field : fields)
    if (const Json* value = member(sso_, field)) fields_[field] = *value;
  return *this;
}

AFNetWorkTool::Form& AFNetWorkTool::Form::wholeSession() {
  if (sso_.is_object())
    for (const auto& [key, value] : sso_.items())
      if (!value.is_null()) fields_[key] = value;
  return *this;
}

AFNetWorkTool::Form& AFNetWorkTool::Form::sessionIdText(const char* name) {
  // Adds nothing without an id; sessionIdInteger below always adds its field.
  if (const Json* id = member(sso_, "id")) fields_[name] = platform::jsonText(*id);
  return *this;
}

AFNetWorkTool::Form& AFNetWorkTool::Form::sessionIdInteger(const char* name) {
  const Json* id = member(sso_, "id");
  // A missing id gives 0, and a text id goes through int32Value, so "42" gives 42.
  fields_[name] = id ? int32Value(*id) : 0;
  return *this;
}

AFNetWorkTool::Form& AFNetWorkTool::Form::baseInfoText(const char* name, const char* field) {
  if (const Json* value = member(baseInfo_, field)) fields_[name] = platform::jsonText(*value);
  return *this;
}

AFNetWorkTool::Form& AFNetWorkTool::Form::boundMobile() {
  const Json* bound = member(baseInfo_, "IsBindMobile");
  // "1" or 1 adds the base-info "Mobile" as text under "linkAddr"; "0", a missing flag or a
  // missing Mobile adds nothing.
  if (bound && int32Value(*bound) != 0) baseInfoText("linkAddr", "Mobile");
  return *this;
}

Json AFNetWorkTool::Form::params() const {
  Json params = fields_;
  // Set last, so it replaces any field also named "command".
  params["command"] = command_;
  return params;
}

void AFNetWorkTool::post(const Form& form, SuccessBlock success, FailureBlock failure,
                         bool showProgress) {
  postReqWithUrlStr(interfaceUrl(), form.params(), std::move(success), std::move(failure),
                    showProgress);
}

void AFNetWorkTool::get(const Form& form, SuccessBlock success, FailureBlock failure,
                        bool showProgress) {
  getReqWithUrlStr(interfaceUrl(), form.params(), std::move(success), std::move(failure),
                   showProgress);
}

void AFNetWorkTool::postOrCached(const Form& form, std::string_view folder, const std::string& file,
                                 SuccessBlock success, FailureBlock failure, bool showProgress) {
  const std::string path = ToolForCoding::createFileBasePathNum(2, folder, file);
  // Without a cache file the form is posted. The reply is not written to the cache here.
  if (!ToolForCoding::checkFileWithPath(path)) {
    post(form, std::move(success), std::move(failure), showProgress);
    return;
  }
  // A cached file answers at once; one that cannot be read or is not JSON is a failure.
  std::optional<Json> cached;
  // The file must be valid UTF-8 and parse as a JSON array or object to count as cached.
  if (auto data = ToolForCoding::readFileDataFromPath(path); data && platform::isValidUtf8(*data))
    cached = ToolForCoding::jsonStrToObject(*data);
  if (cached) {
    // Answered on the caller's thread before this returns, with no spinner.
    if (success) success(*cached, true);
  } else if (failure) {
    failure(std::string(kPostFailure) + kUnreadableData);
  }
}

// Window feedback.

const std::vector<AFNetWorkTool::WindowEvent>& AFNetWorkTool::windowEvents() {
  auto& log = windowLog();
  // The returned vector is rebuilt only after a record since the last read, and it changes on the
  // first call after a change.
  if (log.changed) {
    log.read.assign(log.events.begin(), log.events.end());
    log.changed = false;
  }
  return log.read;
}

bool AFNetWorkTool::windowHasSpinner() { return !windowSpinners().empty(); }

// Drops the events, the handed-out copy and the change flag together.
void AFNetWorkTool::clearWindowEvents() { windowLog() = {}; }

void AFNetWorkTool::removeWindowSpinner() {
  auto spinners = windowSpinners();
  // Nothing is recorded when no spinner shows, so the log holds only actual removals.
  if (spinners.empty()) return;
  for (const auto& hud : spinners) hud->hide(true);
  windowLog().record(WindowEvent::Kind::SpinnerRemoved);
}

void AFNetWorkTool::showWindowSpinner() {
  auto window = platform::Application::shared().keyWindow();
  if (!window) return;
  // The spinner goes on the key window, and nothing is recorded when there is none.
  platform::ProgressHUD::showAddedTo(*window, true);
  windowLog().record(WindowEvent::Kind::SpinnerShown);
}

void AFNetWorkTool::showInfoToast(const std::string& text) {
  platform::Toast::showInfo(text);
  // Recorded with its text, so tests can see which message showed.
  windowLog().record(WindowEvent::Kind::InfoToast, text);
}

void AFNetWorkTool::showTimedToast(const std::string& text, std::function<void()> completion) {
  // TimedToast is recorded when the toast starts, and TimedToastEnded just before the completion
  // runs.
  windowLog().record(WindowEvent::Kind::TimedToast, text);
  auto ended = [text, completion = std::move(completion)] {
    windowLog().record(WindowEvent::Kind::TimedToastEnded, text);
    if (completion) completion();
  };
  if (auto window = platform::Application::shared().keyWindow()) {
    ToolForCoding::showHUD(text, *window, std::move(ended));
  } else {
    // Nothing to show it on, yet what follows the message must still happen.
    platform::dispatchAfter(2, std::move(ended));
  }
}

// Empty when AppState holds no token, and callers then leave out the "token" field.
std::optional<std::string> AFNetWorkTool::deviceToken() { return AppState::shared().device_token; }

}  // namespace varsk
