/*
 * Runs the feedback form. viewDidLoad lays out a hint label over a text view and a send button,
 * and it watches for the login-expired notification. Sending checks for text and a stored user and
 * opens the login prompt when there is none. Otherwise it posts the text through the shared
 * service client while a spinner shows. The telephone button offers the configured
 * customer-service number. From system version 8 it uses an alert controller sheet, and below that
 * the older action sheet, whose delegate answer places the call.
 */
#include "app/settings/FeedBackVC.h"

#include <cstdlib>
#include <utility>

#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/kit/Notifications.h"
#include "app/kit/Skin.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/settings/SettingsPageSettings.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "shared/Config.h"

namespace varsk {

using platform::Json;

namespace {

// A system version at or above this value gets the alert controller, and anything below it gets
// the older action sheet.
constexpr double kAlertControllerSystemVersion = 8;

// The number is read on each use, so both the sheet and the delegate callback take the currently
// configured number.
std::string customerServicePhone() { return Config::shared().string(kCustomerServicePhone); }

}  // namespace

void FeedBackVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle("意见反馈");
  setLeftBtnWithImgName("back.png");
  setRightBtnWithImgName("call.png");
  addSubViews();

  // An expired login ends a request without calling its handlers; the spinner must not stay.
  logoutObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      notifications::kLoginOutFourth,
      [weak = std::weak_ptr<FeedBackVC>(sharedAs<FeedBackVC>())](const platform::Notification&) {
        // The observer holds only a weak reference, so it does not keep the page alive, and once
        // the page is gone the notification does nothing.
        if (auto self = weak.lock()) self->spinner_.hide();
      });
}

void FeedBackVC::addSubViews() {
  auto panel = platform::make<platform::View>(platform::Rect(0, 0, 320, 200));
  panel->setBackgroundColor(platform::Color::whiteColor());
  view()->addSubview(panel);

  // The hint lies over the text view's area. textViewShouldBeginEditing hides it, and nothing here
  // shows it again.
  lab_top_ = platform::make<platform::Label>(platform::Rect(40, 10, 240, 50));
  ToolForCoding::initWihtLabel(*lab_top_, platform::Color::lightGray(), 16, 2,
                               platform::TextAlignment::Left);
  lab_top_->setFont(platform::Font::boldSystem(16));
  lab_top_->setText(kHintText);
  panel->addSubview(lab_top_);

  textView_ = platform::make<platform::TextView>(platform::Rect(0, 0, 320, 200));
  ToolForCoding::initWithTextView(*textView_, 17, platform::Color::black());
  textView_->setDelegate(sharedAs<FeedBackVC>());
  panel->addSubview(textView_);

  auto send = platform::make<platform::Button>(platform::Rect(30, 215, 260, 38));
  send->setBackgroundColor(Skin::accent());
  send->layer().setCornerRadius(2);
  send->setShowsTouchWhenHighlighted(true);
  send->setTitle(std::string("发送"));
  send->setTitleColor(platform::Color::whiteColor());
  send->titleLabel()->setFont(platform::Font::boldSystem(17));
  send->addTarget(platform::kControlEventTouchUpInside,
                  platform::weakCall(sharedAs<FeedBackVC>(), &FeedBackVC::upBtnClickAction));
  view()->addSubview(send);
}

void FeedBackVC::touchesBegan(const std::vector<platform::Touch>& touches) {
  // A touch outside the text view ends editing, which closes the keyboard, before the base class
  // handles the touch.
  view()->endEditing(true);
  BaseNavigationViewController::touchesBegan(touches);
}

bool FeedBackVC::textViewShouldBeginEditing(platform::TextView&) {
  lab_top_->setHidden(true);
  return true;
}

bool FeedBackVC::textViewShouldChangeText(platform::TextView& textView, platform::TextRange,
                                          const std::string& text) {
  // Only a lone newline or carriage return, as the return key sends, is refused and closes the
  // keyboard. Pasted text that contains line breaks still goes in.
  if (text == "\n" || text == "\r") {
    textView.resignFirstResponder();
    return false;
  }
  return true;
}

void FeedBackVC::upBtnClickAction(platform::Control&) {
  trackEvent("dravFeedback", "意见反馈");
  textView_->resignFirstResponder();
  // The check runs after editing ends, so the text is final. Text made only of spaces is not empty
  // and is sent.
  if (textView_->text().empty()) {
    ToolForCoding::addAlert("提示", "内容不能为空", "知道了");
    return;
  }
  // With no stored user, the text stays in the view and the login prompt opens instead of a send.
  if (!SessionRecords::hasUserInfo()) {
    loginAction();
    return;
  }
  upFeedBack();
}

void FeedBackVC::loginAction() { promptLogin(*this); }

void FeedBackVC::upFeedBack() {
  spinner_.show(kSendingText, *view());
  // Both handlers capture a strong pointer, so the page stays alive until the request answers even
  // if it has been popped meanwhile.
  auto self = sharedAs<FeedBackVC>();
  AFNetWorkTool::sharedClient().upFeedBackWithContent(
      textView_->text(),
      [self](const Json&, bool ok) {
        self->spinner_.hide();
        // The request succeeded, but the service reported that the feedback was not accepted, so
        // the page stays with its text.
        if (!ok) return ToolForCoding::showHUD(kRefusedText, *self->view());
        ToolForCoding::showHUD(kSentText, *self->view(), [self] {
          // Only an accepted text pops the page, and it does so after its HUD finishes.
          if (auto* navigation = self->navigationController()) navigation->popViewController(true);
        });
      },
      [self](const std::string&) {
        self->spinner_.hide();
        // This is the transport-failure handler, and it shows a different message from a refusal.
        ToolForCoding::showHUD(kFailedText, *self->view());
      },
      false);
}

void FeedBackVC::rightBtnAction(platform::BarButtonItem&) { addActionSheetOrAlertVC(); }

void FeedBackVC::addActionSheetOrAlertVC() {
  const std::string number = customerServicePhone();
  // strtod reads the leading number, so "8.1" gives 8.1, and an unreadable version gives 0, which
  // takes the older branch.
  const double system = std::strtod(platform::Device::systemVersion().c_str(), nullptr);
  if (system >= kAlertControllerSystemVersion) {
    auto sheet = std::make_shared<platform::AlertController>(
        std::nullopt, std::nullopt, platform::AlertControllerStyle::ActionSheet);
    sheet->addAction({"取消", platform::AlertActionStyle::Cancel, {}});
    sheet->addAction(
        {number, platform::AlertActionStyle::Default, [number](const platform::AlertAction&) {
           ToolForCoding::callWithPhoneNum(number, nullptr);
         }});
    presentViewController(sheet, true);
    return;
  }
  auto sheet = std::make_shared<platform::ActionSheet>(
      std::nullopt, sharedAs<FeedBackVC>(), "取消", std::nullopt, std::vector<std::string>{number});
  sheet->showInView(*view());
}

void FeedBackVC::actionSheetClickedButton(platform::ActionSheet&, int index) {
  // The number is read again from configuration rather than taken from the sheet's button title.
  if (index == 0) ToolForCoding::callWithPhoneNum(customerServicePhone(), nullptr);
}

}  // namespace varsk
