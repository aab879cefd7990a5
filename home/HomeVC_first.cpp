#include "home/HomeVC_first.h"

#include "account/mall/StoreVC.h"
#include "account/qr/EmergencyVC.h"
#include "account/qr/QRCodeVC.h"
#include "activities/activity/ActivityListVC.h"
#include "activities/welfare/WelfareListVC.h"
#include "app/kit/AppState.h"
#include "app/kit/Navigation.h"
#include "app/kit/Notifications.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "home/NewsShowVC.h"
#include "home/mine/RecordDetailVC.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/NavigationController.h"

namespace varsk {

namespace {

using platform::Json;

}  // namespace

void HomeVC_first::viewDidLoad() {
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  view()->setBackgroundColor(platform::Color::rgb(238, 238, 238));
  topView_ = platform::make<platform::View>(platform::Rect(0, 0, 320, 280));
  topView_->setBackgroundColor(platform::Color::clear());
  topView_->setClipsToBounds(true);
  view()->addSubview(topView_);
  functionView_ =
      platform::make<HomeView_Function>(platform::Rect(0, 64, 320, 216), "HomeView_Function");
  functionView_->setDelegate(sharedAs<HomeVC_first>());
  topView_->addSubview(functionView_);
}

void HomeVC_first::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, animated);
  // Registering again replaces the subscriptions, so each posting is handled once.
  auto& center = platform::NotificationCenter::defaultCenter();
  auto self = sharedAs<HomeVC_first>();
  loginOutObserver_ = center.addObserver(
      notifications::kLoginOutFirst, platform::weakCall(self, &HomeVC_first::loginOutNotification));
  emergencyObserver_ = center.addObserver(
      notifications::kEmergency, platform::weakCall(self, &HomeVC_first::emergencyNotification));
  newsObserver_ = center.addObserver(notifications::kNews,
                                     platform::weakCall(self, &HomeVC_first::showNewsNotification));
}

void HomeVC_first::optionActionWithNum(int num) {
  if (!SessionRecords::hasUserInfo()) {
    loginAction();
    return;
  }
  switch (num) {
    case 1:
      pushPage(*this, platform::make<QRCodeVC>());
      break;
    case 2:
      // TODO(RechargeVC_first): push a new RechargeVC_first, bottom bar hidden, animated.
      break;
    case 3:
      pushPage(*this, platform::make<RecordDetailVC>());
      break;
    case 4:
      pushPage(*this, platform::make<ActivityListVC>());
      break;
    case 5: {
      auto store = platform::make<StoreVC>();
      store->setModalTransitionStyle(platform::ModalTransitionStyle::FlipHorizontal);
      presentViewController(store, true);
      break;
    }
    case 6:
      pushPage(*this, platform::make<WelfareListVC>());
      break;
    default:
      break;
  }
}

void HomeVC_first::loginAction() { promptLogin(*this, kLoginAlertTag); }

void HomeVC_first::loginOutNotification(const platform::Notification&) {
  // TODO(HomeView_User): the user bar brings back its login button here.
}

void HomeVC_first::emergencyNotification(const platform::Notification& notification) {
  if (AppState::shared().isOpenNotification) return;
  auto sheet = platform::make<EmergencyVC>();
  sheet->setMsgDic(notification.object);
  sheet->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
  sheet->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  presentViewController(sheet, true);
}

void HomeVC_first::showNewsNotification(const platform::Notification& notification) {
  newsPushShowWithDic(notification.object);
}

void HomeVC_first::newsPushShowWithDic(const Json& payload) {
  if (!payload.is_object() || !payload.contains("push_type") ||
      platform::jsonText(payload, "push_type") != "newsnotification")
    return;
  std::string url = platform::jsonText(payload, "newsurl");
  if (!NewsShowVC::isWebAddress(url)) return;
  auto page = platform::make<NewsShowVC>();
  page->setTitleStr(platform::jsonText(payload.value("aps", Json::object()), "alert"));
  page->setUrlStr(url);
  page->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  presentViewController(page, true);
}

}  // namespace varsk
