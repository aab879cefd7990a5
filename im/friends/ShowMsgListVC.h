#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "im/AlertMsgBean.h"
#include "im/IMStatusDelegate.h"
#include "platform/foundation/Json.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

namespace varsk {

// "消息通知": the friend-request notices of the IM account, newest first: requests to me,
// answers to my requests and removals. An unanswered request is answered from its row; every
// other notice counts as read once the list has shown it.
class ShowMsgListVC : public BaseNavigationViewController,
                      public platform::TableViewDataSource,
                      public platform::TableViewDelegate,
                      public platform::AlertViewDelegate,
                      public IMStatusDelegate {
 public:
  static constexpr const char* kTitle = "消息通知";
  static constexpr const char* kCellIdentifier = "ChatCell_msg_ID";
  static constexpr const char* kAnswerTitle = "好友验证";
  static constexpr const char* kRefuseButton = "拒绝";
  static constexpr const char* kAgreeButton = "同意";
  // The notice's text is set in the bubble of a 320-point row.
  static constexpr double kTextWidth = 240;

  void viewDidLoad() override;

  void refreshAlertMsgUIData();
  void returnToUserReqWithName(const std::string& name);
  void statusForIM(int code, const std::optional<Bytes>& data,
                   const std::optional<std::string>& otherStr) override;
  void alertViewClickedButton(platform::AlertView& alert, int index) override;

  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath& path) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  // An unanswered request to me.
  static bool isOpenRequest(const AlertMsgBean& notice);

  const std::vector<AlertMsgBean>& dataAry() const { return dataAry_; }
  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }

 private:
  // The notice of a row; none past the end of `dataAry`.
  const AlertMsgBean* noticeAt(const platform::IndexPath& path) const;

  platform::Json accountDic_;
  std::vector<AlertMsgBean> dataAry_;
  std::shared_ptr<platform::TableView> tableView_;
  std::optional<Bytes> tmpData_;
  AlertMsgBean tmpBean_;
};

}  // namespace varsk
