#pragma once

#include <memory>

#include "activities/activity/ActivityStatusListVC.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

namespace varsk {

// "我的活动": the activities the logged-in player has joined, by status. Page 1 is asked for
// again whenever the page comes on screen; a player who has joined none is invited to the city's
// activity list.
class MyActivityListVC : public ActivityStatusListVC {
 public:
  static constexpr const char* kTitle = "我的活动";
  static constexpr const char* kNothingJoinedText = "您还未参加任何活动";
  static constexpr const char* kLookButtonTitle = "去看看活动吧";
  static constexpr int kDetailActType = 3;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Builds the hidden empty view.
  void gotoLookActovity();
  void gotoLookActAction();

  const std::shared_ptr<platform::View>& middleView() const { return middleView_; }

 protected:
  std::string pageTitle() const override { return kTitle; }
  int detailActType() const override { return kDetailActType; }
  void requestPage(int page, int as, AFNetWorkTool::SuccessBlock success,
                   AFNetWorkTool::FailureBlock failure) override;
  void listDidChange() override;

 private:
  std::shared_ptr<platform::View> middleView_;
};

}  // namespace varsk
