/*
 * Runs the shared share sheet: present builds a ShareRequest from the requested platforms, less
 * hidden uninstalled ones, and makes it current. choose records what is sent and either finishes
 * the request at once or parks it in away_ and opens a return URL built from the settings;
 * handleOpenURL matches that URL and finishes the parked request. Every finish goes through
 * finishLater, so completions run on a later main-loop turn, not inside the call that ended the
 * share. Installed applications and the target's outcome are read from ServiceSettings on each
 * use, and each setup call is recorded with keys and secrets hidden.
 */
#include "platform/services/share/ShareSheet.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/services/ApplicationLink.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"

namespace platform {

namespace {
// Default for the installed setting: every platform counts as installed until the setting says
// otherwise.
const std::vector<std::string> kAllPlatforms = {kShareWeChatSession, kShareWeChatTimeline, kShareQQ,
                                                kShareQzone};

bool isWeChat(const std::string& platform) {
  return platform == kShareWeChatSession || platform == kShareWeChatTimeline;
}
bool isQQ(const std::string& platform) { return platform == kShareQQ || platform == kShareQzone; }

// Gives the result value of the return URL, which handleOpenURL reads back by its ending; the
// return after the switch covers values outside the enum.
const char* outcomeName(ShareOutcome outcome) {
  switch (outcome) {
    case ShareOutcome::Success:
      return "success";
    case ShareOutcome::Cancel:
      return "cancel";
    case ShareOutcome::Failure:
      return "failure";
  }
  return "failure";
}

// Null for no picture; otherwise only its size and name go into the record, not its pixels.
nlohmann::json imageJson(const ImagePtr& image) {
  if (!image) return nullptr;
  return {{"width", image->pixels().width},
          {"height", image->pixels().height},
          {"name", image->name()}};
}
}  // namespace

// The lambda holds its own shared_ptr, so the request lives until the main loop runs it even after
// current_ or away_ has let go.
void ShareSheet::finishLater(std::shared_ptr<ShareRequest> request, ShareResponse response) {
  dispatchMain([request = std::move(request), response] { request->finish(response); });
}

ShareSheet& ShareSheet::shared() {
  static ShareSheet sheet;
  return sheet;
}

void ShareSheet::setAppKey(const std::string& appKey) {
  appKey_ = appKey;
  ServiceRecorder::shared().record(kService, "setAppKey",
                                   {{"appKey", ServiceRecorder::hidden(appKey)}});
}

void ShareSheet::setQQData(const std::string& appId, const std::string& appKey,
                           const std::string& url) {
  qqAppId_ = appId;
  qqUrl_ = url;
  ServiceRecorder::shared().record(
      kService, "setQQData",
      {{"appId", appId}, {"appKey", ServiceRecorder::hidden(appKey)}, {"url", url}});
}

void ShareSheet::setQQSupportWebView(bool enabled) {
  qqWebView_ = enabled;
  ServiceRecorder::shared().record(kService, "setQQSupportWebView", {{"enabled", enabled}});
}

void ShareSheet::setWeChatData(const std::string& appId, const std::string& appSecret,
                               const std::string& url) {
  weChatAppId_ = appId;
  weChatAppSecret_ = appSecret;
  weChatUrl_ = url;
  ServiceRecorder::shared().record(
      kService, "setWeChatData",
      {{"appId", appId}, {"appSecret", ServiceRecorder::hidden(appSecret)}, {"url", url}});
}

// Adds to the set: earlier calls are kept and a platform named twice is held once.
void ShareSheet::hideNotInstalledPlatforms(const std::vector<std::string>& platforms) {
  hideIfMissing_.insert(platforms.begin(), platforms.end());
  ServiceRecorder::shared().record(kService, "hideNotInstalledPlatforms",
                                   {{"platforms", platforms}});
}

// Read on every call, so a test can change it between steps; a setting that is not an array counts
// as nothing installed.
bool ShareSheet::isInstalled(const std::string& platform) const {
  auto installed = ServiceSettings::shared().value(kInstalledSetting, kAllPlatforms);
  if (!installed.is_array()) return false;
  return std::find(installed.begin(), installed.end(), platform) != installed.end();
}

std::shared_ptr<ShareRequest> ShareSheet::present(const std::string& appKey,
                                                  const std::string& text, ImagePtr image,
                                                  const std::vector<std::string>& platforms,
                                                  ShareRequest::Completion completion) {
  // The earlier open sheet ends as cancelled with no platform; a request already parked in away_
  // is not current_ and is left alone.
  if (current_ && !current_->isFinished()) finishLater(current_, {ShareOutcome::Cancel, ""});
  std::vector<std::string> offered;
  for (const auto& platform : platforms) {
    // A platform is dropped only when it was named for hiding and is not installed: hidden {qq},
    // installed [wxsession], requested [qq, qzone] offers [qzone].
    if (hideIfMissing_.count(platform) && !isInstalled(platform)) continue;
    offered.push_back(platform);
  }
  ServiceRecorder::shared().record(kService, "present",
                                   {{"appKey", ServiceRecorder::hidden(appKey)},
                                    {"text", text},
                                    {"image", imageJson(image)},
                                    {"platforms", platforms},
                                    {"offered", offered}});
  current_ = std::make_shared<ShareRequest>(text, std::move(image), platforms, std::move(offered),
                                            std::move(completion));
  return current_;
}

// The scheme a target application comes back with: the WeChat app id as it stands for both WeChat
// platforms, the QQ app id with a fixed prefix for QQ and Qzone, else empty.
std::string ShareSheet::returnScheme(const std::string& platform) const {
  if (isWeChat(platform)) return weChatAppId_;
  if (isQQ(platform) && !qqAppId_.empty()) return "tencent" + qqAppId_;
  return "";
}

// Anything other than "cancel" or "failure", including a missing setting, counts as success.
ShareOutcome ShareSheet::outcomeSetting() const {
  auto outcome = ServiceSettings::shared().text(kOutcomeSetting, "success");
  if (outcome == "cancel") return ShareOutcome::Cancel;
  if (outcome == "failure") return ShareOutcome::Failure;
  return ShareOutcome::Success;
}

bool ShareSheet::choose(const std::string& platform) {
  // False leaves everything as it was; otherwise current_ is moved out, so the sheet shows nothing
  // and a later present or dismiss has nothing to cancel.
  if (!current_ || current_->isFinished() || !current_->offers(platform)) return false;
  auto request = std::move(current_);
  request->chosen_ = platform;
  // Content the page never set sends an empty title and link and a null message kind.
  const SharePlatformContent* content = request->contentIfSet(platform);
  nlohmann::json sent = {
      {"platform", platform},
      {"text", request->text()},
      {"image", imageJson(request->image())},
      {"title", content ? content->title : ""},
      {"url", content ? content->url : ""},
      {"messageKind", content && content->messageKind ? nlohmann::json(*content->messageKind)
                                                      : nlohmann::json(nullptr)}};
  ServiceRecorder::shared().record(kService, "share", sent);

  auto scheme = returnScheme(platform);
  if (scheme.empty()) {
    // No handler was configured for this platform: the sheet cannot send anything.
    finishLater(request, {ShareOutcome::Failure, platform});
    return true;
  }
  // Checked only once a scheme exists, so a platform with no configured app id fails even when
  // installed.
  if (!isInstalled(platform)) {
    if (isQQ(platform) && qqWebView_) {
      // QQ's web page shares inside this application; nothing comes back through a URL.
      finishLater(request, {outcomeSetting(), platform});
    } else {
      finishLater(request, {ShareOutcome::Failure, platform});
    }
    return true;
  }

  // Only this path parks the request; it ends when the return URL arrives, and it replaces any
  // request parked before.
  away_ = request;
  auto url = scheme + "://share?result=" + outcomeName(outcomeSetting());
  auto source = isWeChat(platform) ? kWeChatSource : kQQSource;
  // Dispatched so the return reaches the sheet after choose has returned; the lambda captures
  // this, the process-wide shared sheet.
  dispatchMain([this, url, source] {
    if (auto app = ApplicationLink::current()) {
      app->openURL(url, source);
    } else {
      // No application object to route the URL: the sheet takes it as the app would.
      handleOpenURL(url);
    }
  });
  return true;
}

void ShareSheet::dismiss() {
  // Nothing happens when no sheet is open or it has ended; after choose, current_ is already
  // empty.
  if (!current_ || current_->isFinished()) return;
  ServiceRecorder::shared().record(kService, "dismiss");
  finishLater(std::move(current_), {ShareOutcome::Cancel, ""});
}

bool ShareSheet::handleOpenURL(const std::string& url) {
  // Only a parked request with a chosen platform can match; any other URL returns false so the
  // caller can pass it on.
  if (!away_ || !away_->chosenPlatform()) return false;
  const auto& platform = *away_->chosenPlatform();
  auto scheme = returnScheme(platform);
  // The scheme is worked out again from the current app ids, so changing them while a share is
  // away makes its URL stop matching.
  if (scheme.empty() || !startsWith(url, scheme + "://")) return false;
  ServiceRecorder::shared().record(kService, "handleOpenURL", {{"url", url}});
  ShareOutcome outcome = ShareOutcome::Failure;
  // Only the URL's ending counts: "result=success" gives success, "result=cancel" cancel, and
  // anything else, a missing result included, failure.
  if (endsWith(url, "result=success"))
    outcome = ShareOutcome::Success;
  else if (endsWith(url, "result=cancel"))
    outcome = ShareOutcome::Cancel;
  // away_ is emptied, so the same URL arriving again returns false.
  finishLater(std::move(away_), {outcome, platform});
  return true;
}

}  // namespace platform
