#pragma once

#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

namespace varsk {

// "领取福利": the day's welfare gifts from the service's award types, each with its state from
// today's local welfare rows, and a picture below the list that changes once every gift that
// can be claimed here is claimed. A tapped gift opens its page, or runs its check first.
class WelfareListVC : public BaseNavigationViewController,
                      public platform::TableViewDataSource,
                      public platform::TableViewDelegate,
                      public platform::AlertViewDelegate {
 public:
  static constexpr const char* kTitle = "领取福利";
  static constexpr const char* kNotClaimedText = "今日未领取";
  static constexpr const char* kClaimedText = "今日已领取";
  static constexpr const char* kTenYearText = "限时翻倍";
  static constexpr const char* kAppGiftText = "吐血推荐";
  static constexpr const char* kReviewDisclaimer = "以上奖励均与苹果无关";
  static constexpr const char* kClaimedTodayText = "今日福利已领取";
  static constexpr const char* kClaimedBeforeText = "今日福利已领取过";
  static constexpr const char* kAppGiftClaimedText = "App专属礼包已领取过";
  static constexpr const char* kRedPacketClaimedText = "今日红包已领取过";
  static constexpr const char* kTooFewGamesText = "至少玩10局游戏才能领取红包";
  static constexpr const char* kBindTitle = "提示";
  static constexpr const char* kBindMessage = "您的Varsk账号尚未绑定手机号";
  static constexpr const char* kPicture = "welfare_1.png";
  static constexpr const char* kAllClaimedPicture = "welfare_3.png";
  // The tiger tally and the ten-year gift are given from 06:01 (minutes of the day).
  static constexpr int kMorningGiftMinute = 360;

  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  const platform::Json& dataAry() const { return dataAry_; }
  const std::shared_ptr<platform::ImageView>& img_bottom() const { return img_bottom_; }
  bool isShowApple() const { return isShowApple_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void createTableView();
  void getWelfareListFromServer();
  void createBottomView();
  void refreshImage();

  int numberOfRows(platform::TableView&, int) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 50; }
  double heightForHeader(platform::TableView&, int) override { return 20; }
  double heightForFooter(platform::TableView&, int) override;
  std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  // The gift pages.
  void toGetOneYuanWelfareWithDic(const platform::Json& item);
  void toGet10GiftsWelfareWithDic(const platform::Json& item);
  void toGetH5WelfareWithDic(const platform::Json& item);
  // The checks that come before a page: the tiger tally's, the app gift's, the red packet's
  // (type 1 the New Year packet, 2 the mobile one).
  void toGetWelfareWithDic(const platform::Json& item);
  void toGetAppWelfareWithDic(const platform::Json& item);
  void toGetYearWelfareWithDic(const platform::Json& item, int type);

  void checkBangdingMob();
  void alertViewClickedButton(platform::AlertView& alert, int index) override;

  // Whether a type's rows are made now: the morning gifts only from 06:01.
  static bool makesRowNow(const std::string& type);
  // Whether the list shows a type.
  static bool isListed(const std::string& type);

 private:
  std::string myId() const;
  std::string myName() const;
  void showToast(const std::string& text);
  void redrawStates();

  std::shared_ptr<platform::TableView> tableView_;
  platform::Json dataAry_ = platform::Json::array();
  std::shared_ptr<platform::ImageView> img_bottom_;
  platform::Json baseInfoDic_;
  bool isShowApple_ = false;
};

}  // namespace varsk
