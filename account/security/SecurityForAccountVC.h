#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

namespace varsk {

// Switches secure login (logins with the mobile number only) on or off, proven by a code sent
// to the bound mobile. The state it shows is the one it was opened with; the menu below reads
// the new one when it comes back.
class SecurityForAccountVC : public BaseNavigationViewController,
                             public platform::TextFieldDelegate {
 public:
  static constexpr const char* kTitle = "安全登录";
  static constexpr const char* kMobilePlaceholder = "请输入完整的手机号";
  static constexpr const char* kCodePlaceholder = "短信验证码";
  static constexpr int kSecureLoginBit = 0x400;

  // The account's `SaferFlag` and bound number, set by the opener.
  int isSaferFlag() const { return isSaferFlag_; }
  void setIsSaferFlag(int isSaferFlag) { isSaferFlag_ = isSaferFlag; }
  const std::string& mobNumStr() const { return mobNumStr_; }
  void setMobNumStr(std::string mobNumStr) { mobNumStr_ = std::move(mobNumStr); }
  // 1 while secure login is on, taken from the flag set when the page loads.
  int openStatus() const { return openStatus_; }
  const std::shared_ptr<platform::TextField>& mobileField() const { return mobileField_; }
  const std::shared_ptr<platform::TextField>& smsField() const { return smsField_; }
  int vid() const { return vid_; }
  const std::string& signStr() const { return signStr_; }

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
  // What every request asks for: the opposite of the state now (1 on, 0 off).
  int requestedState() const { return openStatus_ ? 0 : 1; }
  // Whether the re-entered number passes the checks both buttons make; else the alert of the
  // first one that fails.
  bool numberIsUsable();

  int isSaferFlag_ = 0;
  std::string mobNumStr_;
  int openStatus_ = 0;
  std::shared_ptr<platform::TextField> mobileField_, smsField_;
  std::shared_ptr<platform::Button> codeButton_;
  int vid_ = 0;
  std::string signStr_;
};

}  // namespace varsk
