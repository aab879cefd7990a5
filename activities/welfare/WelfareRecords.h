#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonFwd.h"

namespace platform {
class View;
}

namespace varsk {

// What the welfare pages share: the gift type keys, the player's keys of the local welfare
// rows (`baseInfo`, read afresh at every call), the review account, the two toasts and the
// reading of the welfare replies. Class operations only; main loop only.
class WelfareRecords {
 public:
  WelfareRecords() = delete;

  static constexpr const char* kHufu = "hufu";
  static constexpr const char* kTenYear = "tenyear";
  static constexpr const char* kDailyHb = "dailyhb";
  static constexpr const char* kH5Url = "h5url";
  static constexpr const char* k100Lucky = "100lucky";
  static constexpr const char* kSaferForcePhone = "saferforcephone";
  // The local row of the one-yuan purchase; the service never sends it.
  static constexpr const char* kOneYuanApp = "OneYuanApp";

  static constexpr const char* kRequestFailedText = "请求失败，请稍后重试!";

  // `UserId` and `UserName` of `baseInfo` as text.
  static std::string userIdText();
  static std::string userNameText();
  // Whether the player is the review account (kReviewAccount).
  static bool isReviewMode();

  // Today's row of the user and type: claimed (a missing row is not), and marked claimed (a
  // missing row stays missing).
  static bool isClaimed(const std::string& myId, const std::string& type);
  static void markClaimed(const std::string& myId, const std::string& type);

  // The two-second toast over the page.
  static void showToast(const std::string& text, platform::View& view);
  // A success toast without its picture.
  static void showSuccess(const std::string& text);

  // An integer field of a reply object; nothing when the content is no object or lacks it.
  static std::optional<long long> integerField(const platform::Json& content, const char* key);
};

}  // namespace varsk
