#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/services/share/ShareRequest.h"

namespace platform {

// The share sheet for WeChat chats, WeChat moments, QQ and Qzone. The page presents it with a
// text, a picture and the platforms; the player picks one (or closes the sheet); the target
// application sends the message and comes back through the application's URL entry, which
// hands the URL to handleOpenURL; then the page's completion runs with the outcome.
//
// Settings: "share.installed" (array of platform ids, default all four) the target
// applications on the phone; "share.outcome" ("success", "cancel" or "failure"; default
// "success") what happens in the target application.
class ShareSheet {
 public:
  static constexpr const char* kService = "share";
  static constexpr const char* kInstalledSetting = "share.installed";
  static constexpr const char* kOutcomeSetting = "share.outcome";
  // The source application named when a target application opens this one.
  static constexpr const char* kWeChatSource = "com.tencent.xin";
  static constexpr const char* kQQSource = "com.tencent.mqq";

  static ShareSheet& shared();
  // Back to a fresh process's sheet: no keys, nothing shown or away in a target application.
  void reset() { *this = ShareSheet(); }

  void setAppKey(const std::string& appKey);
  void setQQData(const std::string& appId, const std::string& appKey, const std::string& url);
  // Whether QQ shares through a web page when QQ is not installed.
  void setQQSupportWebView(bool enabled);
  void setWeChatData(const std::string& appId, const std::string& appSecret,
                     const std::string& url);
  void hideNotInstalledPlatforms(const std::vector<std::string>& platforms);

  // Shows the sheet; a sheet already up is closed first (as cancelled).
  std::shared_ptr<ShareRequest> present(const std::string& appKey, const std::string& text,
                                        ImagePtr image, const std::vector<std::string>& platforms,
                                        ShareRequest::Completion completion);
  // A URL that a target application opened this one with; true when it was one of ours.
  bool handleOpenURL(const std::string& url);

  // The player's side.
  std::shared_ptr<ShareRequest> current() const { return current_; }
  bool isInstalled(const std::string& platform) const;
  // Picks a platform of the open sheet; false when the sheet does not offer it.
  bool choose(const std::string& platform);
  // Closes the open sheet without a choice.
  void dismiss();

  const std::string& appKey() const { return appKey_; }
  const std::string& qqAppId() const { return qqAppId_; }
  const std::string& qqUrl() const { return qqUrl_; }
  bool qqSupportsWebView() const { return qqWebView_; }
  const std::string& weChatAppId() const { return weChatAppId_; }
  const std::string& weChatAppSecret() const { return weChatAppSecret_; }
  const std::string& weChatUrl() const { return weChatUrl_; }
  const std::set<std::string>& hiddenWhenNotInstalled() const { return hideIfMissing_; }

 private:
  static void finishLater(std::shared_ptr<ShareRequest> request, ShareResponse response);
  std::string returnScheme(const std::string& platform) const;
  ShareOutcome outcomeSetting() const;

  std::string appKey_;
  std::string qqAppId_, qqUrl_;
  bool qqWebView_ = true;
  std::string weChatAppId_, weChatAppSecret_, weChatUrl_;
  std::set<std::string> hideIfMissing_;
  std::shared_ptr<ShareRequest> current_;
  // A share handed to a target application, waiting for it to come back.
  std::shared_ptr<ShareRequest> away_;
};

}  // namespace platform
