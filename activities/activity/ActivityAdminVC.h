#pragma once

#include <memory>

#include "activities/activity/ActivityStatusListVC.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace varsk {

// "个人空间": the activities one creator has made, by status, under the creator's head picture
// and name. Given the `ActInfo` record of an activity before it is pushed; loads page 1 once.
class ActivityAdminVC : public ActivityStatusListVC {
 public:
  static constexpr const char* kTitle = "个人空间";
  static constexpr const char* kPlaceholderHead = "userHead.png";
  static constexpr int kDetailActType = 2;

  void setActInfo(const platform::Json& actInfo) { ActInfo_ = actInfo; }
  const platform::Json& ActInfo() const { return ActInfo_; }

  void viewDidLoad() override;
  void createTableViewHeadView();

  const std::shared_ptr<platform::ImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<platform::Label>& nameLabel() const { return nameLabel_; }

 protected:
  std::string pageTitle() const override { return kTitle; }
  int detailActType() const override { return kDetailActType; }
  void requestPage(int page, int as, AFNetWorkTool::SuccessBlock success,
                   AFNetWorkTool::FailureBlock failure) override;

 private:
  platform::Json ActInfo_ = platform::Json::object();
  std::shared_ptr<platform::ImageView> headImageView_;
  std::shared_ptr<platform::Label> nameLabel_;
};

}  // namespace varsk
