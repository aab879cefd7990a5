#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "app/kit/PageSpinner.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

namespace varsk {

// The first step of a mobile change: the player re-enters the bound number and proves it with a
// code sent to it; then the new number is bound on AccountOperationVC_mob.
class AccountOperationVC_mob_old : public BaseNavigationViewController,
                                   public platform::TextFieldDelegate {
 public:
  static constexpr const char* kTitle = "换绑手机号";
  static constexpr const char* kNextTitle = "下一步";
  static constexpr const char* kMobilePlaceholder = "请输入完整的手机号";
  static constexpr const char* kCodePlaceholder = "短信验证码";

  // The bound number, set by the opener.
  const std::string& mobNumStr() const { return mobNumStr_; }
  void setMobNumStr(std::string mobNumStr) { mobNumStr_ = std::move(mobNumStr); }
  const std::shared_ptr<platform::TextField>& mobileField() const { return mobileField_; }
  const std::shared_ptr<platform::TextField>& smsField() const { return smsField_; }
  int bid() const { return bid_; }

  void viewDidLoad() override;
  void addSubViews();
  void smsBtnClickAction(platform::Control& sender);
  void getSMSFromServerWithBtn(const std::shared_ptr<platform::Button>& button);
  void upBtnClickAction(platform::Control& sender);
  void noBindMobile();

  bool textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                       const std::string& replacement) override;
  bool textFieldShouldReturn(platform::TextField& field) override;
  void touchesBegan(const std::vector<platform::Touch>& touches) override;

 private:
  // Whether the re-entered number passes the checks both buttons make; else the alert of the
  // first one that fails.
  bool numberIsUsable();

  std::string mobNumStr_;
  std::shared_ptr<platform::TextField> mobileField_, smsField_;
  std::shared_ptr<platform::Button> codeButton_;
  PageSpinner spinner_;
  int bid_ = 0;
};

}  // namespace varsk
