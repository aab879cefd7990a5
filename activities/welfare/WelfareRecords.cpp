#include "activities/welfare/WelfareRecords.h"

#include "activities/welfare/WelfareSettings.h"
#include "app/database/FMDBTool.h"
#include "app/kit/ReviewAccount.h"
#include "app/login/SessionRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Toast.h"

namespace varsk {

namespace {

std::string baseInfoText(const char* field) {
  const auto info = platform::UserDefaults::standard().dictionary(SessionRecords::kBaseInfo);
  return info.is_object() && info.contains(field) ? platform::jsonText(info, field) : "";
}

}  // namespace

std::string WelfareRecords::userIdText() { return baseInfoText("UserId"); }

std::string WelfareRecords::userNameText() { return baseInfoText("UserName"); }

bool WelfareRecords::isReviewMode() {
  const std::string review = Config::shared().string(kReviewAccount);
  return !review.empty() && userNameText() == review;
}

bool WelfareRecords::isClaimed(const std::string& myId, const std::string& type) {
  return FMDBTool::instance().queryStatus(myId, type) == 1;
}

void WelfareRecords::markClaimed(const std::string& myId, const std::string& type) {
  FMDBTool::instance().updateWelfare(myId, type);
}

void WelfareRecords::showToast(const std::string& text, platform::View& view) {
  ToolForCoding::showHUD(text, view);
}

void WelfareRecords::showSuccess(const std::string& text) {
  if (auto toast = platform::Toast::showSuccess(text); toast && toast->imageView())
    toast->imageView()->setImage(nullptr);
}

std::optional<long long> WelfareRecords::integerField(const platform::Json& content,
                                                      const char* key) {
  if (!content.is_object() || !content.contains(key)) return std::nullopt;
  return platform::jsonInteger(content[key]);
}

}  // namespace varsk
