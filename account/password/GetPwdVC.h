#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/ui/TextField.h"

namespace varsk {

// The native first step of password retrieval: asks for the account name, mobile number or
// e-mail address and tells which it is. No screen opens it, and no next step follows yet.
class GetPwdVC : public BaseNavigationViewController, public platform::TextFieldDelegate {
 public:
  static constexpr const char* kTitle = "找回密码";
  static constexpr const char* kNextTitle = "下一步";
  static constexpr const char* kAccountUser = "账号用户";
  static constexpr const char* kEmailUser = "邮箱用户";
  static constexpr const char* kMobileUser = "手机用户";

  // What an entered account is; the mobile test wins over the e-mail test.
  static std::string classify(const std::string& account);

  const std::shared_ptr<platform::TextField>& accountTextField() const { return accountTextField_; }
  // The kind of the account of the last good tap on "下一步"; empty before one.
  const std::string& accountKind() const { return accountKind_; }

  void viewDidLoad() override;
  void addSubViews();
  void nextBtnClickAction(platform::Control& sender);
  bool checkTextNull();

  bool textFieldShouldReturn(platform::TextField& field) override;
  void touchesBegan(const std::vector<platform::Touch>& touches) override;

 private:
  std::shared_ptr<platform::TextField> accountTextField_;
  std::string accountKind_;
};

}  // namespace varsk
