#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/TextField.h"

namespace platform {
class Button;
class Control;
class ProgressHUD;
}  // namespace platform

namespace varsk {

// The account login screen: an account (name, mobile number or e-mail address) and a password
// run the app login, then the user information is fetched and kept, the push aliases and the
// push token registered, and the screen pops itself after "登录成功！".
class LoginVC : public BaseNavigationViewController, public platform::TextFieldDelegate {
 public:
  static constexpr const char* kTitle = "账号登录";
  static constexpr const char* kLoginSucceededToast = "登录成功！";
  static constexpr const char* kLoggingInText = "正在登录...";

  LoginVC();

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;
  void touchesBegan(const std::vector<platform::Touch>& touches) override;
  bool textFieldShouldReturn(platform::TextField& field) override;

  void addSubViews();
  void loginBtnClickAction(platform::Control& sender);
  // Both texts present; otherwise the input alert and false.
  bool checkTextNull();
  void getUserInfo();
  void registerDeviceToken();
  void deleteToken();
  bool isAllowedNotification() const;
  void forgetPwdBtnClickAction(platform::Control& sender);
  // The IM login with the saved credentials of the app login; nothing in the app calls it.
  void IMSSOLogin();
  void startSocket();

  // 5 for a mobile number, else 2 for an e-mail address, else 1.
  static int loginTypeForAccount(const std::string& account);

  const std::shared_ptr<platform::TextField>& accountTextField() const { return accountTextField_; }
  const std::shared_ptr<platform::TextField>& pwdTextField() const { return pwdTextField_; }
  const std::shared_ptr<platform::ProgressHUD>& hud() const { return hud_; }
  const std::shared_ptr<platform::Button>& loginButton() const { return loginButton_; }

 private:
  void hideHud();
  void popAfterToast(const std::string& text);

  std::shared_ptr<platform::TextField> accountTextField_;
  std::shared_ptr<platform::TextField> pwdTextField_;
  std::shared_ptr<platform::ProgressHUD> hud_;
  platform::Subscription logoutObservers_[2];
  std::shared_ptr<platform::Button> loginButton_;
};

}  // namespace varsk
