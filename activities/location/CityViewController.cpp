/*
 * A two-level city picker over FMDBTool: the first page lists top-level regions and pushes a
 * second page for the tapped one. The second page posts the chosen name through kCitySelected and
 * pops to the root. The right button instead locates the device through LBSTool, stores the found
 * or default city in UserLocation, and leaves after a toast. isSecond_ and cityId_ must be set
 * before the view loads, because viewDidLoad reads them to pick the rows.
 */
#include "activities/location/CityViewController.h"

#include <array>
#include <utility>

#include "app/database/FMDBTool.h"
#include "app/kit/Navigation.h"
#include "app/kit/Notifications.h"
#include "app/kit/Skin.h"
#include "app/location/UserLocation.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {

using platform::Json;

struct OnlyCity {
  long long provinceId;
  const char* name;
};

// Regions whose second page lists just the region itself, instead of running a database query.
constexpr std::array<OnlyCity, 7> kOnlyCities{{
    {110000, "北京市"},
    {120000, "天津市"},
    {310000, "上海市"},
    {500000, "重庆市"},
    {710000, "台湾"},
    {810000, "香港"},
    {820000, "澳门"},
}};

}  // namespace

const char* CityViewController::onlyCityOf(long long provinceId) {
  for (const auto& only : kOnlyCities)
    if (only.provinceId == provinceId) return only.name;
  // Any region not listed returns null, and its cities then come from the database.
  return nullptr;
}

void CityViewController::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  setRightBtnWithImgName(Skin::picture("location.png", "location_yerar.png"));
  auto& database = FMDBTool::instance();
  if (!isSecond_) {
    // insertDataToCitys runs before every first-page query.
    database.insertDataToCitys();
    dataAry_ = database.queryOneCitysData();
  } else if (const char* only = onlyCityOf(cityId_)) {
    // One row whose cityid is the region's own id and whose name is the listed one.
    dataAry_ = Json::array({{{"cityid", cityId_}, {"name", only}}});
  } else {
    dataAry_ = database.queryTwoCitysDataWithId(cityId_);
  }
  // Any non-array result becomes empty, so row counts and lookups stay in range.
  if (!dataAry_.is_array()) dataAry_ = Json::array();
  createTableView();
}

void CityViewController::createTableView() {
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, 0, platform::Device::screenWidth(), platform::Device::screenHeight() - 64),
      platform::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(platform::Color::whiteColor());
  tableView_->setSeparatorInset({0, 0, 0, 0});
  tableView_->setLayoutMargins({0, 0, 0, 0});
  tableView_->setShowsHorizontalScrollIndicator(false);
  tableView_->setShowsVerticalScrollIndicator(true);
  auto self = sharedAs<CityViewController>();
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
  view()->addSubview(tableView_);
}

int CityViewController::numberOfRows(platform::TableView&, int) {
  return static_cast<int>(dataAry_.size());
}

std::shared_ptr<platform::TableViewCell> CityViewController::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell = table.dequeueReusableCell(kCellIdentifier);
  if (!cell)
    cell = platform::make<platform::TableViewCell>(platform::TableViewCellStyle::Default,
                                                   kCellIdentifier);
  cell->textLabel()->setText(platform::jsonText(
      platform::jsonElement(dataAry_, static_cast<std::size_t>(path.row)), "name"));
  return cell;
}

void CityViewController::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                         const platform::IndexPath&) {
  // The disclosure arrow appears only on the first page, whose rows lead on to another page.
  cell.setAccessoryType(isSecond_ ? platform::TableViewCellAccessoryType::None
                                  : platform::TableViewCellAccessoryType::DisclosureIndicator);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
  cell.setBackgroundColor(platform::Color::whiteColor());
  cell.setSeparatorInset({0, 0, 0, 0});
  cell.setLayoutMargins({0, 0, 0, 0});
}

void CityViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  const auto row = static_cast<std::size_t>(path.row);
  // A tap on a row beyond the list does nothing.
  if (row >= dataAry_.size()) return;
  const Json entry = dataAry_[row];
  if (!isSecond_) {
    table.deselectRow(path, true);
    auto cities = platform::make<CityViewController>();
    cities->setIsSecond(true);
    // A region without an integer cityid opens its second page with id 0.
    cities->setCityId(platform::jsonInteger(entry, "cityid").value_or(0));
    pushPage(*this, cities);
    return;
  }
  platform::NotificationCenter::defaultCenter().post(notifications::kCitySelected,
                                                     Json(platform::jsonText(entry, "name")));
  // The name is posted before the pop, so listeners receive it while this page is still on the
  // stack.
  if (auto* nav = navigationController()) nav->popToRootViewController(true);
}

void CityViewController::rightBtnAction(platform::BarButtonItem&) {
  // Disabled so a second tap cannot start another location while one is running.
  if (auto item = navigationItem()->rightBarButtonItem()) item->setEnabled(false);
  hud_ = platform::ProgressHUD::forView(*view());
  ToolForCoding::showHUDAndHUD(kLocatingText, *view(), hud_);
  auto& locator = LBSTool::instance();
  locator.setDelegate(sharedAs<CityViewController>());
  locator.startLocationAction();
}

void CityViewController::locationResult(int code, const std::string& msg) {
  switch (code) {
    case LBSTool::kCodeRefused:
    case LBSTool::kCodeLocateFailed:
    // All three failures leave the page just as a success does, only with a different toast.
    case LBSTool::kCodeCityFailed:
      // Without a city of its own the page falls back to the default one.
      if (hud_) hud_->hide(true);
      UserLocation::store(UserLocation::kDefaultCity);
      leaveAfterToast(kLocateFailedText);
      break;
    case LBSTool::kCodeCity:
      if (hud_) hud_->hide(true);
      UserLocation::store(msg);
      leaveAfterToast(kLocatedText);
      break;
    // Any other code leaves the HUD up and the page in place.
    default:
      break;
  }
}

void CityViewController::leaveAfterToast(const std::string& text) {
  // Held weakly, so a page already gone when the toast ends is neither popped nor kept alive.
  std::weak_ptr<CityViewController> weak = sharedAs<CityViewController>();
  ToolForCoding::showHUD(text, *view(), [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto* nav = self->navigationController()) nav->popToRootViewController(true);
  });
}

}  // namespace varsk
