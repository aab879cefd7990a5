#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Control;
}

namespace varsk {

// The sheet that asks the player whether a sensitive operation on the account was theirs: who
// is asked, the scene and the time, and the server's first two options as buttons. A confirmed
// choice goes to the service and is recorded on this device, so the poll does not announce the
// operation again. While it is loaded the poll and the home tab pause.
class EmergencyVC : public platform::ViewController, public platform::AlertViewDelegate {
 public:
  static constexpr int kFirstOptionTag = 11800;
  static constexpr int kSecondOptionTag = 11801;
  static constexpr const char* kTitleText = "一键确认";
  static constexpr const char* kCloseTitle = "关闭";
  static constexpr const char* kHintText = "请确认是否为本人操作";
  static constexpr const char* kConfirmText = "您确定要继续该操作吗？";
  static constexpr const char* kDoneText = "操作成功";
  static constexpr const char* kRequestFailedText = "请求失败，请稍后重试!";
  static constexpr const char* kTimeZone = "Asia/Shanghai";

  // The operation message; set before the sheet loads.
  const platform::Json& msgDic() const { return msgDic_; }
  void setMsgDic(platform::Json msgDic) { msgDic_ = std::move(msgDic); }
  // [0] the scene, [1] the time shown, [2...] the options in their order.
  const std::vector<std::string>& dataAry() const { return dataAry_; }
  const std::shared_ptr<platform::ImageView>& avatar() const { return avatar_; }
  const std::vector<std::shared_ptr<platform::Button>>& optionButtons() const {
    return optionButtons_;
  }

  void viewDidLoad() override;
  void viewDidDisappear(bool animated) override;
  void createEmergencyView();

  void firstBtnAction(platform::Control& sender);
  void secondBtnAction(platform::Control& sender);
  void alertViewClickedButton(platform::AlertView& alert, int index) override;
  void operationActionWithOptrst(int optrst);
  void closeUpThisVC(platform::Control& sender);

 private:
  void confirmOption(int tag);

  platform::Json msgDic_ = platform::Json::object();
  std::vector<std::string> dataAry_;
  std::shared_ptr<platform::ImageView> avatar_;
  std::vector<std::shared_ptr<platform::Button>> optionButtons_;
};

}  // namespace varsk
