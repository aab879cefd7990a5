#pragma once

#include <memory>
#include <string>

#include "home/HomeView_Function.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

namespace platform {
struct Notification;
}

namespace varsk {

// The home tab's root: the function grid, and the screen that answers the forced logout, the
// operation-confirmation message of the poll and a tapped news push, from its first appearance
// on, whichever tab is in front.
class HomeVC_first : public platform::ViewController, public HomeView_FunctionDelegate {
 public:
  static constexpr int kLoginAlertTag = 80000;

  const std::shared_ptr<platform::View>& topView() const { return topView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void optionActionWithNum(int num) override;
  void loginAction();
  void loginOutNotification(const platform::Notification& notification);
  void emergencyNotification(const platform::Notification& notification);
  void showNewsNotification(const platform::Notification& notification);
  void newsPushShowWithDic(const platform::Json& payload);

 private:
  std::shared_ptr<platform::View> topView_;
  std::shared_ptr<HomeView_Function> functionView_;
  platform::Subscription loginOutObserver_, emergencyObserver_, newsObserver_;
};

}  // namespace varsk
