#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "app/kit/PageSpinner.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

namespace varsk {

// Binds a mobile number: the number, a code sent to it, submit. It serves a first binding
// (from the account menu, an activity or the welfare list) and the new number of a change
// (after AccountOperationVC_mob_old); the two differ only in their analytics.
class AccountOperationVC_mob : public BaseNavigationViewController,
                               public platform::TextFieldDelegate {
 public:
  static constexpr const char* kTitle = "绑定手机号";
  static constexpr const char* kSubmitTitle = "提交";
  static constexpr const char* kMobilePlaceholder = "请输入你的手机号码";
  static constexpr const char* kCodePlaceholder = "短信验证码";

  // 1 for a first binding, 0 for the new number of a change; set before the page shows.
  int isFirstBandMob() const { return isFirstBandMob_; }
  void setIsFirstBandMob(int isFirstBandMob) { isFirstBandMob_ = isFirstBandMob; }
  const std::shared_ptr<platform::TextField>& mobileNumField() const { return mobileNumField_; }
  const std::shared_ptr<platform::TextField>& smsField() const { return smsField_; }
  // The binding id of the last good code request; 0 until one.
  int bid() const { return bid_; }

  void viewDidLoad() override;
  void addSubViews();
  void smsBtnClickAction(platform::Control& sender);
  void getSMSFromServerWithBtn(const std::shared_ptr<platform::Button>& button);
  void upBtnClickAction(platform::Control& sender);
  void bindMobile();
  // Back to the page that opened the binding, past the pages of a change.
  void leftBtnAction(platform::BarButtonItem& sender) override;

  bool textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                       const std::string& replacement) override;
  bool textFieldShouldReturn(platform::TextField& field) override;
  void touchesBegan(const std::vector<platform::Touch>& touches) override;

 private:
  // Whether the number passes the checks both buttons make; else the alert of the first one
  // that fails.
  bool numberIsUsable();

  int isFirstBandMob_ = 0;
  std::shared_ptr<platform::TextField> mobileNumField_, smsField_;
  std::shared_ptr<platform::Button> codeButton_;
  PageSpinner spinner_;
  int bid_ = 0;
};

}  // namespace varsk
