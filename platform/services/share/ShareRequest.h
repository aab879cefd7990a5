#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform {

// Platform identifiers of the share sheet.
inline constexpr const char* kShareWeChatSession = "wxsession";
inline constexpr const char* kShareWeChatTimeline = "wxtimeline";
inline constexpr const char* kShareQQ = "qq";
inline constexpr const char* kShareQzone = "qzone";

// Message kinds a platform sends: 0 the platform's default (a link card for QQ), 2 a picture,
// 4 a web-page link card with the picture as thumbnail.
inline constexpr int kShareMessageDefault = 0;
inline constexpr int kShareMessageText = 1;
inline constexpr int kShareMessageImage = 2;
inline constexpr int kShareMessageWebPage = 4;

enum class ShareOutcome { Success, Cancel, Failure };

struct ShareResponse {
  ShareOutcome outcome = ShareOutcome::Cancel;
  std::string platform;  // empty when the sheet was closed without a choice
};

// What one platform sends, set by the page after the sheet is up.
struct SharePlatformContent {
  std::string title;
  std::string url;
  std::optional<int> messageKind;  // unset: the platform's default
};

// One presented share sheet: the text and picture for every platform, the platforms offered,
// and per platform its title, link and message kind, which the page may change until the
// player picks a platform.
class ShareRequest {
 public:
  using Completion = std::function<void(const ShareResponse&)>;

  ShareRequest(std::string text, ImagePtr image, std::vector<std::string> requested,
               std::vector<std::string> offered, Completion completion);

  const std::string& text() const { return text_; }
  const ImagePtr& image() const { return image_; }
  const std::vector<std::string>& requestedPlatforms() const { return requested_; }
  // The requested platforms, in their order, less those hidden as not installed.
  const std::vector<std::string>& platforms() const { return offered_; }
  bool offers(const std::string& platform) const;

  SharePlatformContent& content(const std::string& platform) { return contents_[platform]; }
  const SharePlatformContent* contentIfSet(const std::string& platform) const;

  const std::optional<std::string>& chosenPlatform() const { return chosen_; }
  bool isFinished() const { return finished_; }
  // How the share ended, once it has.
  const std::optional<ShareResponse>& response() const { return response_; }

 private:
  friend class ShareSheet;
  void finish(const ShareResponse& response);

  std::string text_;
  ImagePtr image_;
  std::vector<std::string> requested_;
  std::vector<std::string> offered_;
  std::map<std::string, SharePlatformContent> contents_;
  Completion completion_;
  std::optional<std::string> chosen_;
  bool finished_ = false;
  std::optional<ShareResponse> response_;
};

}  // namespace platform
