#pragma once

#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "app/location/LBSTool.h"
#include "platform/foundation/Json.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

namespace varsk {

// "活动详情": one activity of a list with its pictures, venue, contact, times, prizes and
// remarks, and one action button whose meaning comes from the activity's status and the
// player's own sign-up: sign up (a bound mobile first), cancel the sign-up, or check in within
// 1000 metres of the venue, once per device.
class ActivityDetailVC : public BaseNavigationViewController,
                         public platform::AlertViewDelegate,
                         public LBSToolDelegate {
 public:
  static constexpr const char* kTitle = "活动详情";
  static constexpr int kBindAlertTag = 11700;
  static constexpr int kCancelAlertTag = 11701;

  static constexpr const char* kSignUpTitle = "立即报名";
  static constexpr const char* kCancelTitle = "取消报名";
  static constexpr const char* kCheckInTitle = "活动签到";
  static constexpr const char* kSignedUpTitle = "已经报名";
  static constexpr const char* kCheckedInTitle = "已经签到";

  static constexpr const char* kAlertTitle = "提示";
  static constexpr const char* kBindMessage = "您的Varsk账号尚未绑定手机号\n只有绑定才能报名喔~~";
  static constexpr const char* kCancelMessage = "您确定现在就取消该活动的报名吗？";

  static constexpr const char* kRequestFailedText = "请求失败，请稍后重试";
  static constexpr const char* kSignUpDoneText = "报名成功";
  static constexpr const char* kSignUpFailedText = "报名失败，请稍后重试";
  static constexpr const char* kCancelDoneText = "取消操作成功";
  static constexpr const char* kCancelRefusedText = "该活动当前时间不允许取消";
  static constexpr const char* kCancelFailedText = "操作失败，请稍后重试";
  static constexpr const char* kLocatingText = "定位中...";
  static constexpr const char* kLocatedText = "定位成功";
  static constexpr const char* kLocateFailedText = "定位失败，请稍后重试";
  static constexpr const char* kVenueFailedText = "地址解析错误，请稍后重试";
  static constexpr const char* kTooFarText = "请到活动地点签到";
  static constexpr const char* kDeviceCheckedInText = "该设备已签到过该活动";
  static constexpr const char* kCheckInDoneText = "签到成功";
  static constexpr const char* kCheckInFailedText = "签到失败，请稍后重试";

  // The farthest the device may be from the venue to check in.
  static constexpr double kCheckInMetres = 1000;
  // A running activity takes sign-ups while it has run at most this many whole seconds.
  static constexpr long long kLateSignUpSeconds = 28799;
  // The scroll view's content height with a remark of at most two lines.
  static constexpr double kContentHeight = 504;

  // `createBottomViewWithType`: the two buttons a page starts from.
  static constexpr int kSignUpButton = 1;
  static constexpr int kCheckInButton = 2;

  // The activity item the list hands over; set before the page shows.
  void setDataDic(const platform::Json& dataDic) { dataDic_ = dataDic; }
  const platform::Json& dataDic() const { return dataDic_; }
  // Which list opened the page: 1 the city list, 2 a creator's space, 3 the player's own.
  void setActType(int actType) { actType_ = actType; }
  int actType() const { return actType_; }

  const platform::Json& ActInfo() const { return actInfo_; }
  long long actStatus() const { return actStatus_; }
  int isBindMobile() const { return isBindMobile_; }
  bool isCancelBaoMing() const { return isCancelBaoMing_; }
  const std::string& code_str1() const { return code_str1_; }
  const std::string& code_str2() const { return code_str2_; }
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<platform::View>& topView() const { return topView_; }
  // Nothing until the sign-up state has given the page a button.
  const std::shared_ptr<platform::Button>& bottomBtn() const { return bottomBtn_; }
  const std::shared_ptr<platform::ProgressHUD>& hud() const { return hud_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void queryUserActInfoFromServer();
  void createScrollView();
  void createTopViews();
  std::shared_ptr<platform::ImageView> createRightViewWithType(long long status);
  void createMiddleView();
  void createBottomViewWithType(int type);
  void lookRegClickTap(platform::TapGestureRecognizer& recognizer);
  void checkClickAction();
  void checkBangdingMob();
  void alertViewClickedButton(platform::AlertView& alert, int index) override;
  void baomingFromServer();
  void cancelBaoming();
  void qiandaoClickAction();
  void locationResult(int code, const std::string& msg) override;
  void qiandaoFromServer();
  void checkIsBindMobile();

  // "yyyy-MM-dd HH:mm" in Asia/Shanghai.
  static std::string timeStrTran(const std::string& dateText);
  // The remark label's height: 25 for a short text, else the text's height plus 10.
  static double calculationViewHeightWithStr(const std::string& text);

 private:
  void showToast(const std::string& text);
  // The button greyed out for good with its final title.
  void makeButtonDone(const char* title);
  void showSignUpState(const platform::Json& content, bool ok);
  // The head count takes in the player's own sign-up (1) or cancel (-1) once the service has.
  void countOwnSignUp(int change);
  // Ends a check-in attempt: the spinner goes and later locator results are not acted on.
  void endCheckIn();

  platform::Json dataDic_ = platform::Json::object();
  int actType_ = 0;
  platform::Json actInfo_ = platform::Json::object();
  long long actStatus_ = 0;
  int isBindMobile_ = 0;
  bool isCancelBaoMing_ = false;
  std::string code_str1_, code_str2_;
  std::shared_ptr<platform::ScrollView> scrollView_;
  std::shared_ptr<platform::View> topView_;
  std::shared_ptr<platform::Button> bottomBtn_;
  std::shared_ptr<platform::Label> headCountLabel_;
  std::shared_ptr<platform::ProgressHUD> hud_;
  // Set from the check-in tap until its attempt succeeds or fails.
  bool checkingIn_ = false;
  // The venue's coordinate has been asked for. The locator's own city lookup of the device's
  // position runs beside that request; its refusal or failure does not end the attempt.
  bool venueAsked_ = false;
};

}  // namespace varsk
