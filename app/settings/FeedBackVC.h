/*
 * Declares the feedback page, which is its own text-view and action-sheet delegate and overrides
 * the base controller's right-button action to open the phone choice. The text view and hint label
 * are exposed read-only. The spinner and the login-expired subscription are private state set up
 * by the page itself.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "app/kit/PageSpinner.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

namespace varsk {

// The feedback form: the player's text goes to the service interface; the telephone button
// offers the customer-service number.
class FeedBackVC : public BaseNavigationViewController,
                   public platform::TextViewDelegate,
                   public platform::ActionSheetDelegate {
 public:
  static constexpr const char* kHintText = "亲爱的用户，如您有任何意见\r和期望都可以告诉我们。";
  static constexpr const char* kSendingText = "正在提交...";
  static constexpr const char* kSentText = "提交成功！";
  // This message is shown when the service answers but reports failure.
  static constexpr const char* kRefusedText = "提交失败，请稍后重试!";
  // This message is shown when the request itself fails.
  static constexpr const char* kFailedText = "请求失败，请稍后重试!";

  const std::shared_ptr<platform::TextView>& textView() const { return textView_; }
  const std::shared_ptr<platform::Label>& lab_top() const { return lab_top_; }

  void viewDidLoad() override;
  void addSubViews();
  void touchesBegan(const std::vector<platform::Touch>& touches) override;

  bool textViewShouldBeginEditing(platform::TextView& textView) override;
  bool textViewShouldChangeText(platform::TextView& textView, platform::TextRange range,
                                const std::string& text) override;

  void upBtnClickAction(platform::Control& sender);
  void loginAction();
  void upFeedBack();

  void rightBtnAction(platform::BarButtonItem& sender) override;
  void addActionSheetOrAlertVC();
  void actionSheetClickedButton(platform::ActionSheet& sheet, int index) override;

 private:
  std::shared_ptr<platform::TextView> textView_;
  std::shared_ptr<platform::Label> lab_top_;
  // The spinner shows while feedback is sent. Either request handler or the login-expired
  // notification hides it.
  PageSpinner spinner_;
  // This holds the login-expired observer registered in viewDidLoad.
  platform::Subscription logoutObserver_;
};

}  // namespace varsk
