#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "app/kit/PageSpinner.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

namespace varsk {

// New-device verification: the login found a phone the service does not know; a code goes to
// the account's mobile, and once it is checked the player logs in again on the login screen
// below. The player is not logged in yet: no request here carries the session.
class SMSVerVC : public BaseNavigationViewController, public platform::TextFieldDelegate {
 public:
  static constexpr const char* kTitle = "新设备验证";
  static constexpr const char* kStartTitle = "开始验证";
  static constexpr const char* kCodePlaceholder = "短信验证码";

  // The `content` of the user-information reply that asked for the verification: `take` (sent
  // back with the code request) and `mobile` (shown as it comes). Set by the login screen.
  const platform::Json& tmpDic() const { return tmpDic_; }
  void setTmpDic(platform::Json tmpDic) { tmpDic_ = std::move(tmpDic); }
  const std::shared_ptr<platform::TextField>& smsField() const { return smsField_; }
  int vid_int() const { return vid_int_; }
  const std::string& signStr() const { return signStr_; }

  void viewDidLoad() override;
  void addSubViews();
  void smsBtnClickAction(platform::Control& sender);
  void getSMSFromServerWithBtn(const std::shared_ptr<platform::Button>& button);
  void upBtnClickAction(platform::Control& sender);
  void verifyNewMobile();

  bool textFieldShouldChangeCharacters(platform::TextField& field, platform::TextRange range,
                                       const std::string& replacement) override;
  bool textFieldShouldReturn(platform::TextField& field) override;
  void touchesBegan(const std::vector<platform::Touch>& touches) override;

 private:
  // The replies hold the page weakly: one that comes after the page has gone does nothing.
  void codeSent(const std::shared_ptr<platform::Button>& button, const platform::Json& content,
                bool ok);
  void codeNotSent(const std::string& error);
  void checked(const platform::Json& content, bool ok);
  void checkFailed(const std::string& error);
  void returnToLogin();

  platform::Json tmpDic_;
  std::shared_ptr<platform::TextField> smsField_;
  std::shared_ptr<platform::Button> codeButton_;
  PageSpinner spinner_;
  int vid_int_ = 0;
  std::string signStr_;
};

}  // namespace varsk
