#pragma once

#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "app/location/LBSTool.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"

namespace varsk {

// "城市选择": the provinces of the city list, then the cities of the tapped province on a second
// page. A tapped city goes out with "Notification_citySelected" and both pages close; the
// locate button stores the located city itself.
class CityViewController : public BaseNavigationViewController,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate,
                           public LBSToolDelegate {
 public:
  static constexpr const char* kTitle = "城市选择";
  static constexpr const char* kCellIdentifier = "SystemCellIdentifier";
  static constexpr const char* kLocatingText = "定位中...";
  static constexpr const char* kLocatedText = "定位成功";
  static constexpr const char* kLocateFailedText = "定位失败，请稍后重试";
  static constexpr double kRowHeight = 44;

  const std::shared_ptr<platform::TableView>& tableView() const { return tableView_; }
  // City entries: {"cityid": number, "name": text}.
  const platform::Json& dataAry() const { return dataAry_; }
  bool isSecond() const { return isSecond_; }
  void setIsSecond(bool isSecond) { isSecond_ = isSecond; }
  long long cityId() const { return cityId_; }
  void setCityId(long long cityId) { cityId_ = cityId; }

  void viewDidLoad() override;
  void createTableView();
  void rightBtnAction(platform::BarButtonItem& sender) override;
  void locationResult(int code, const std::string& msg) override;

  int numberOfRows(platform::TableView&, int) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override {
    return kRowHeight;
  }
  double heightForHeader(platform::TableView&, int) override { return 0.0001; }
  double heightForFooter(platform::TableView&, int) override { return 0.0001; }
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  // The one city of a province-level place without cities of its own, or nothing.
  static const char* onlyCityOf(long long provinceId);

 private:
  void leaveAfterToast(const std::string& text);

  std::shared_ptr<platform::TableView> tableView_;
  platform::Json dataAry_ = platform::Json::array();
  bool isSecond_ = false;
  long long cityId_ = 0;
  std::shared_ptr<platform::ProgressHUD> hud_;
};

}  // namespace varsk
