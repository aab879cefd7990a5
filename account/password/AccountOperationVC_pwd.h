#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "app/kit/PageSpinner.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

namespace varsk {

// Changes the password of the logged-in account: the old one, the new one twice, confirm. The
// server checks the old password; after a good change the page returns to the root of its
// stack and the saved credentials hold the new password.
class AccountOperationVC_pwd : public BaseNavigationViewController,
                               public platform::TextFieldDelegate {
 public:
  static constexpr const char* kTitle = "修改密码";
  static constexpr const char* kConfirmTitle = "确认";
  static constexpr const char* kGameType = "Tolven游戏";

  // `isShowSecPwd`: no secondary-password field, the field shown, the check failed.
  static constexpr std::int32_t kNoSecondary = 0;
  static constexpr std::int32_t kSecondaryShown = 1;
  static constexpr std::int32_t kSecondaryCheckFailed = 2;

  // Codes the service hands back whole on "UpdatePWD".
  static constexpr int kBadNewPasswordCode = 1702;
  static constexpr int kWrongOldPasswordCode = 1705;

  const std::shared_ptr<platform::TextField>& pwdField_old() const { return pwdField_old_; }
  const std::shared_ptr<platform::TextField>& pwdField_new() const { return pwdField_new_; }
  const std::shared_ptr<platform::TextField>& pwdField_new_second() const {
    return pwdField_new_second_;
  }
  // Made only while `isShowSecPwd` is not 0.
  const std::shared_ptr<platform::TextField>& pwdField_second() const { return pwdField_second_; }
  std::int32_t isShowSecPwd() const { return isShowSecPwd_; }

  // The account of a re-login (updateSSO), which nothing sets as the page runs.
  void setAccountStr(std::string account) { accountStr_ = std::move(account); }
  void setPwdStr(std::string pwd) { pwdStr_ = std::move(pwd); }
  void setPwdType(std::int32_t type) { pwdType_ = type; }

  void viewDidLoad() override;
  void showAllViews();
  void addTopViewWithAry(const std::vector<std::string>& ary);
  void addSubViews();
  void updateBtnClickAction(platform::Control& sender);
  // True when every check passes; else the alert of the first that fails.
  bool checkTextNull();
  void changePwd();
  // Asks whether the account has a secondary password and builds the page again with the
  // answer. The page as it runs does not call it.
  void checkSecPwd();
  // Logs in again with the re-login fields after a toast, then leaves the page. The page as it
  // runs does not call it.
  void updateSSO();

  bool textFieldShouldReturn(platform::TextField& field) override;
  void touchesBegan(const std::vector<platform::Touch>& touches) override;

 private:
  void changed();
  void refused(long long code);
  std::vector<std::shared_ptr<platform::TextField>> fields() const;

  std::shared_ptr<platform::TextField> pwdField_old_, pwdField_new_, pwdField_new_second_,
      pwdField_second_;
  std::int32_t isShowSecPwd_ = kNoSecondary;
  std::string accountStr_, pwdStr_;
  std::int32_t pwdType_ = 0;
  PageSpinner spinner_;
};

}  // namespace varsk
