/*
 * Drives the home tab. viewDidLoad builds the user bar and function grid above a one-section
 * table, then starts the version check and the refresh header. The header's refresh runs the feed
 * as a chain of four requests: news categories, recommended news, video categories and recommended
 * videos. Each step starts from the previous one's success, news rows replace dataAry_ and video
 * rows are appended after them, and any failure ends in feedFailed. Each appearance re-subscribes
 * to the logout, emergency and news-push postings, refreshes the user bar and requests the
 * adverts. The adverts are cut out of a script text, stored in the database and prefetched.
 */
#include "home/HomeVC_first.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include "account/mall/StoreVC.h"
#include "account/qr/EmergencyVC.h"
#include "account/qr/QRCodeVC.h"
#include "account/recharge/RechargeVC_first.h"
#include "activities/activity/ActivityListVC.h"
#include "activities/location/CityViewController.h"
#include "activities/welfare/WelfareListVC.h"
#include "app/database/FMDBTool.h"
#include "app/kit/Analytics.h"
#include "app/kit/AppState.h"
#include "app/kit/Navigation.h"
#include "app/kit/Notifications.h"
#include "app/location/UserLocation.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "home/HomeCell_first.h"
#include "home/HomePageSettings.h"
#include "home/NewsShowVC.h"
#include "home/mine/RecordDetailVC.h"
#include "home/news/NewsAndVideoDetailVC.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/WeakCall.h"
#include "platform/services/images/ImageLoader.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TabBar.h"
#include "shared/Config.h"

namespace varsk {

namespace {

using platform::Json;

// Stored under each row's "type"; cellForRow reads the video keys only for kVideoKind and reads
// the news keys for any other value.
constexpr const char* kNewsKind = "news";
constexpr const char* kVideoKind = "video";
// Badge names for rows whose category id matches none of the fetched categories.
constexpr const char* kNewsFlag = "新闻";
constexpr const char* kVideoFlag = "视频";
// The news category whose id is sent instead of kDefaultNewsCategories when the category list
// holds it.
constexpr const char* kGeneralCategory = "综合";

// A version text's numbers: each part's leading digits, 0 for a part without any.
std::vector<long long> versionNumbers(const std::string& version) {
  std::vector<long long> numbers;
  // strtoll stops at the first non-digit and gives 0 when no digit leads, so "1.2b.x" becomes {1,
  // 2, 0}.
  for (const auto& part : platform::split(version, "."))
    numbers.push_back(std::strtoll(part.c_str(), nullptr, 10));
  return numbers;
}

// The first category of the list whose `idKey` has the integer value of `id`.
const Json* categoryWithId(const Json& categories, const char* idKey, const Json& id) {
  // A category list that is not an array, or an id without an integer value, matches nothing.
  if (!categories.is_array()) return nullptr;
  const auto wanted = platform::jsonInteger(id);
  if (!wanted) return nullptr;
  // Both sides are optionals and wanted always holds a value here, so a category whose id has no
  // integer value never matches.
  for (const auto& category : categories)
    if (category.is_object() && category.contains(idKey) &&
        platform::jsonInteger(category[idKey]) == wanted)
      return &category;
  return nullptr;
}

// Returns a static null value for a non-object or a missing key, so lookups can be chained (as
// member(payload, "aps")) without checks.
const Json& member(const Json& dict, const char* key) {
  static const Json none;
  if (!dict.is_object()) return none;
  auto it = dict.find(key);
  return it == dict.end() ? none : *it;
}

}  // namespace

void HomeVC_first::viewDidLoad() {
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  dataAry_ = Json::array();
  view()->setBackgroundColor(platform::Color::rgb(238, 238, 238));
  auto self = sharedAs<HomeVC_first>();

  // The user bar (64 high) sits above the function grid (216 high), and together they fill
  // kTopHeight = 280.
  topView_ = platform::make<platform::View>(platform::Rect(0, 0, 320, kTopHeight));
  topView_->setBackgroundColor(platform::Color::clear());
  topView_->setClipsToBounds(true);
  view()->addSubview(topView_);
  userView_ = HomeView_User::create(platform::Rect(0, 0, 320, 64), "HomeView_User");
  userView_->setDelegate(self);
  topView_->addSubview(userView_);
  functionView_ =
      platform::make<HomeView_Function>(platform::Rect(0, 64, 320, 216), "HomeView_Function");
  functionView_->setDelegate(self);
  topView_->addSubview(functionView_);

  // The table fills the screen below the top block and above the tab bar.
  tableView_ = platform::make<platform::TableView>(
      platform::Rect(0, kTopHeight, platform::Device::screenWidth(),
                     platform::Device::screenHeight() - kTopHeight - platform::TabBar::kHeight),
      platform::TableViewStyle::Plain);
  tableView_->setBackgroundColor(platform::Color::clear());
  tableView_->setShowsHorizontalScrollIndicator(false);
  tableView_->setShowsVerticalScrollIndicator(false);
  tableView_->setSeparatorInset({0, 0, 0, 0});
  tableView_->setLayoutMargins({0, 0, 0, 0});
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
  view()->addSubview(tableView_);

  // The table must exist before addRefresh, which puts the refresh header on it and starts the
  // first feed load.
  checkVersion();
  addRefresh();
}

void HomeVC_first::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, animated);
  // Registering again replaces the subscriptions, so each posting is handled once.
  auto& center = platform::NotificationCenter::defaultCenter();
  auto self = sharedAs<HomeVC_first>();
  loginOutObserver_ = center.addObserver(
      notifications::kLoginOutFirst, platform::weakCall(self, &HomeVC_first::loginOutNotification));
  emergencyObserver_ = center.addObserver(
      notifications::kEmergency, platform::weakCall(self, &HomeVC_first::emergencyNotification));
  newsObserver_ = center.addObserver(notifications::kNews,
                                     platform::weakCall(self, &HomeVC_first::showNewsNotification));
  // The user bar and the advert request run on every appearance, not just the first.
  userView_->refreshUserDetail();
  addServerRequest();
}

int HomeVC_first::numberOfRows(platform::TableView&, int) {
  return static_cast<int>(dataAry_.size());
}

std::shared_ptr<platform::TableViewCell> HomeVC_first::cellForRow(platform::TableView& table,
                                                                  const platform::IndexPath& path) {
  // A new cell is made when the queue has none or the dequeued one is not a HomeCell_first.
  auto cell = std::dynamic_pointer_cast<HomeCell_first>(
      table.dequeueReusableCell(HomeCell_first::kReuseIdentifier));
  if (!cell)
    cell = platform::make<HomeCell_first>(platform::TableViewCellStyle::Default,
                                          HomeCell_first::kReuseIdentifier);
  const Json& row = platform::jsonElement(dataAry_, static_cast<std::size_t>(path.row));
  // The cell takes [picture, title, kind, flag]; the kind passed decides whether it shows the
  // video mark.
  if (platform::jsonText(row, "type") == kVideoKind)
    cell->refreshCellWithArry({platform::jsonText(row, "videoPic"),
                               platform::jsonText(row, "videoTitle"), kVideoKind,
                               platform::jsonText(row, "flag")});
  else
    cell->refreshCellWithArry({platform::jsonText(row, "news_titlePic"),
                               platform::jsonText(row, "News_Title"), kNewsKind,
                               platform::jsonText(row, "flag")});
  return cell;
}

std::shared_ptr<platform::View> HomeVC_first::viewForHeader(platform::TableView&, int) {
  auto header = platform::make<platform::View>(
      platform::Rect(0, 0, platform::Device::screenWidth(), kHeaderHeight));
  header->setBackgroundColor(platform::Color::rgb(238, 238, 238));
  header->setClipsToBounds(true);
  // The title label starts 15 in from the left and is as tall as the header, kHeaderHeight.
  auto label = platform::make<platform::Label>(platform::Rect(15, 0, 100, kHeaderHeight));
  ToolForCoding::initWihtLabel(*label, platform::Color::black(), 15, 1,
                               platform::TextAlignment::Left);
  label->setText(kHeaderTitle);
  header->addSubview(label);
  return header;
}

void HomeVC_first::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                   const platform::IndexPath&) {
  // Reset on every display, because reused cells keep whatever style they had; zero insets and
  // margins let the separators span the full width.
  cell.setAccessoryType(platform::TableViewCellAccessoryType::None);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
  cell.setBackgroundColor(platform::Color::clear());
  cell.setClipsToBounds(true);
  cell.setSeparatorInset({0, 0, 0, 0});
  cell.setLayoutMargins({0, 0, 0, 0});
}

void HomeVC_first::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
  const auto index = static_cast<std::size_t>(path.row);
  // A row index past the current rows does nothing.
  if (index >= dataAry_.size()) return;
  const Json row = dataAry_[index];
  std::string title, url;
  // A value is taken only together with the other one of its pair.
  if (row.contains("News_Title") && row.contains("News_URL")) {
    trackEvent("dravNews", "查看新闻");
    title = platform::jsonText(row, "News_Title");
    url = platform::jsonText(row, "News_URL");
  }
  // This check comes second, so a row holding both pairs opens as a video. A row holding neither
  // opens the detail page with an empty title and address.
  if (row.contains("videoTitle") && row.contains("videoUrl")) {
    trackEvent("dravVideo", "查看视频");
    title = platform::jsonText(row, "videoTitle");
    url = platform::jsonText(row, "videoUrl");
  }
  auto page = platform::make<NewsAndVideoDetailVC>();
  page->setTitleStr(title);
  page->setUrlStr(url);
  pushPage(*this, page);
}

void HomeVC_first::userHeadBtnAction(int code) {
  switch (code) {
    case HomeView_User::kLoginTapped:
      pushLogin(*this);
      break;
    case HomeView_User::kCityTapped:
      // citySelectNotification then stores and shows the chosen city. Assigning cityObserver_
      // again drops the previous city subscription.
      cityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
          notifications::kCitySelected,
          platform::weakCall(sharedAs<HomeVC_first>(), &HomeVC_first::citySelectNotification));
      pushPage(*this, platform::make<CityViewController>());
      break;
    case HomeView_User::kCityLocated:
      ToolForCoding::showHUD(kLocatedText, *view());
      break;
    case HomeView_User::kLocateFailed:
      ToolForCoding::showHUD(kLocateFailedText, *view());
      break;
    default:
      break;
  }
}

void HomeVC_first::optionActionWithNum(int num) {
  // Every grid button needs a logged-in user; without one the login prompt is shown and no page
  // opens.
  if (!SessionRecords::hasUserInfo()) {
    loginAction();
    return;
  }
  switch (num) {
    case 1:
      pushPage(*this, platform::make<QRCodeVC>());
      break;
    case 2:
      pushPage(*this, platform::make<RechargeVC_first>());
      break;
    case 3:
      pushPage(*this, platform::make<RecordDetailVC>());
      break;
    case 4:
      pushPage(*this, platform::make<ActivityListVC>());
      break;
    // The store is presented modally with a flip, while the other entries are pushed; numbers
    // outside 1–6 do nothing.
    case 5: {
      auto store = platform::make<StoreVC>();
      store->setModalTransitionStyle(platform::ModalTransitionStyle::FlipHorizontal);
      presentViewController(store, true);
      break;
    }
    case 6:
      pushPage(*this, platform::make<WelfareListVC>());
      break;
    default:
      break;
  }
}

// The prompt carries kLoginAlertTag, which alertViewClickedButton never treats as an update
// button.
void HomeVC_first::loginAction() { promptLogin(*this, kLoginAlertTag); }

void HomeVC_first::alertViewClickedButton(platform::AlertView& alert, int index) {
  // The forced alert has one button, "立即更新", at index 0. The optional alert has "下次再说" at 0 and
  // "立即更新" at 1, so only the update buttons open downloadPath_.
  const bool update = (alert.tag() == kForcedUpdateAlertTag && index == 0) ||
                      (alert.tag() == kUpdateAlertTag && index == 1);
  if (update) platform::Application::shared().openURL(downloadPath_);
}

void HomeVC_first::citySelectNotification(const platform::Notification& notification) {
  // The posted object is the chosen city's name; it is saved before it is shown in the user bar.
  const std::string city = platform::jsonText(notification.object);
  UserLocation::store(city);
  userView_->cityLabel()->setText(city);
}

void HomeVC_first::loginOutNotification(const platform::Notification&) {
  userView_->refreshUserDetail();
}

void HomeVC_first::emergencyNotification(const platform::Notification& notification) {
  // While AppState's isOpenNotification is set, the message is dropped and not shown.
  if (AppState::shared().isOpenNotification) return;
  auto sheet = platform::make<EmergencyVC>();
  sheet->setMsgDic(notification.object);
  sheet->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
  sheet->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  presentViewController(sheet, true);
}

void HomeVC_first::showNewsNotification(const platform::Notification& notification) {
  newsPushShowWithDic(notification.object);
}

void HomeVC_first::newsPushShowWithDic(const Json& payload) {
  // Only an object whose push_type is "newsnotification" goes on, and only if newsurl passes
  // isWebAddress. The title is aps.alert and is empty when absent.
  if (!payload.is_object() || !payload.contains("push_type") ||
      platform::jsonText(payload, "push_type") != "newsnotification")
    return;
  std::string url = platform::jsonText(payload, "newsurl");
  if (!NewsShowVC::isWebAddress(url)) return;
  auto page = platform::make<NewsShowVC>();
  page->setTitleStr(platform::jsonText(member(payload, "aps"), "alert"));
  page->setUrlStr(url);
  page->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  presentViewController(page, true);
}

bool HomeVC_first::isNewerVersion(const std::string& latest, const std::string& installed) {
  const auto a = versionNumbers(latest);
  const auto b = versionNumbers(installed);
  // The shorter list is padded with zeros. So "2.1" against "2.1.0" gives false, and "2.10"
  // against "2.9" compares 10 with 9 and gives true.
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const long long x = i < a.size() ? a[i] : 0;
    const long long y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

void HomeVC_first::checkVersion() {
  auto self = sharedAs<HomeVC_first>();
  // Network failures are ignored, and nothing here retries the check.
  AFNetWorkTool::sharedClient().getVersionSuccess(
      [self](const Json& content, bool ok) {
        // A failed or non-object reply, or a latest version not above the installed one, shows no
        // alert.
        if (!ok || !content.is_object()) return;
        if (!isNewerVersion(platform::jsonText(content, "LATEST_VERSION"),
                            platform::Device::appShortVersion()))
          return;
        // Set before the alert shows, because alertViewClickedButton opens it.
        self->downloadPath_ = Config::shared().string(kAppStorePageUrl);
        // A missing or non-integer force value counts as an optional update.
        const bool forced = platform::jsonInteger(content, "force").value_or(0) != 0;
        const std::string message = platform::jsonText(content, "descri");
        std::shared_ptr<platform::AlertView> alert;
        if (forced) {
          alert = std::make_shared<platform::AlertView>("提示", message, self, "立即更新");
          alert->setTag(kForcedUpdateAlertTag);
        } else {
          alert = std::make_shared<platform::AlertView>("提示", message, self, "下次再说",
                                                        std::vector<std::string>{"立即更新"});
          alert->setTag(kUpdateAlertTag);
        }
        alert->show();
      },
      [](const std::string&) {}, false);
}

void HomeVC_first::addRefresh() {
  // Each pull on the header calls getNewsCategory; beginRefreshing starts that load once without a
  // pull.
  tableView_->setHeader(platform::make<platform::RefreshHeader>(
      platform::weakCall(sharedAs<HomeVC_first>(), &HomeVC_first::getNewsCategory)));
  tableView_->header()->beginRefreshing();
}

void HomeVC_first::feedFailed() {
  // Any step of the chain can end here, so the HUD is hidden only when one exists. The header's
  // spinner is always stopped.
  if (hud_) hud_->hide(true);
  tableView_->header()->endRefreshing();
  // The news step may have replaced the rows already.
  tableView_->reloadData();
  ToolForCoding::showHUD(kFailureText, *view());
}

void HomeVC_first::getNewsCategory() {
  auto self = sharedAs<HomeVC_first>();
  AFNetWorkTool::sharedClient().newsCategoryWithSuccess(
      [self](const Json& content, bool ok) {
        // A reply marked failed ends the chain the same way as a network failure.
        if (!ok) return self->feedFailed();
        // A missing "cats" gives a null value, which getServerFavNewsWithAry reads as no
        // categories: the default ids are sent and every row gets the plain news flag.
        Json categories = member(content, "cats");
        // The next request starts on the main queue with its own copy of the categories.
        platform::dispatchMain([self, categories] { self->getServerFavNewsWithAry(categories); });
      },
      [self](const std::string&) { self->feedFailed(); }, false);
}

void HomeVC_first::getServerFavNewsWithAry(const Json& categories) {
  std::string ids = kDefaultNewsCategories;
  if (categories.is_array())
    for (const auto& category : categories)
      if (platform::jsonText(category, "name") == kGeneralCategory) {
        // Only the first category named kGeneralCategory counts, and only its id is sent.
        ids = platform::jsonText(category, "id");
        break;
      }
  auto self = sharedAs<HomeVC_first>();
  // Asks for kTopCount (3) items; the same categories later give each news row its flag.
  AFNetWorkTool::sharedClient().getFavorsNewsWithNums(
      kTopCount, ids,
      [self, categories](const Json& content, bool ok) {
        if (!ok) return self->feedFailed();
        // Replaces all rows, so the news and videos of the previous load are dropped here.
        self->dataAry_ = newsRows(content, categories);
        // The table must not count the rows of the last load while the videos are awaited.
        self->tableView_->reloadData();
        // The video steps run only after the news succeeded; a failed news step shows no videos.
        self->getVideoCategory();
      },
      [self](const std::string&) { self->feedFailed(); }, false);
}

void HomeVC_first::getVideoCategory() {
  // hud_ is first set at this step and stays visible until the videos arrive or a later step
  // fails.
  hud_ = platform::ProgressHUD::forView(*view());
  ToolForCoding::showHUDAndHUD(kLoadingText, *view(), hud_);
  auto self = sharedAs<HomeVC_first>();
  AFNetWorkTool::sharedClient().videoCategoryWithSuccess(
      [self](const Json& content, bool ok) {
        if (!ok) return self->feedFailed();
        // The whole reply is the video category list, unlike the news step, which takes its "cats"
        // member.
        platform::dispatchMain([self, content] { self->getServerFavVideosWithAry(content); });
      },
      [self](const std::string&) { self->feedFailed(); }, false);
}

void HomeVC_first::getServerFavVideosWithAry(const Json& categories) {
  auto self = sharedAs<HomeVC_first>();
  AFNetWorkTool::sharedClient().getFavorsVideoWithNums(
      kTopCount,
      [self, categories](const Json& content, bool ok) {
        if (!ok) return self->feedFailed();
        // Appending keeps the news rows from the previous step in front of the videos.
        for (auto& row : videoRows(content, categories)) self->dataAry_.push_back(std::move(row));
        self->tableView_->reloadData();
        // The last step's success ends the load: HUD hidden, header stopped.
        if (self->hud_) self->hud_->hide(true);
        self->tableView_->header()->endRefreshing();
      },
      [self](const std::string&) { self->feedFailed(); }, false);
}

void HomeVC_first::sortData() {
  const std::size_t count = dataAry_.size();
  // Bubble sort: a pair is swapped unless the first date is strictly later. Dates 1, 3, 2 give 3,
  // 1, 2 after the first compare, then 3, 2, 1 after the second.
  for (std::size_t i = 0; i + 1 < count; ++i)
    for (std::size_t j = 0; j + 1 < count - i; ++j)
      if (!compareWithTime(platform::jsonText(dataAry_[j], "date"),
                           platform::jsonText(dataAry_[j + 1], "date")))
        std::swap(dataAry_[j], dataAry_[j + 1]);
  tableView_->reloadData();
  if (hud_) hud_->hide(true);
  tableView_->header()->endRefreshing();
}

bool HomeVC_first::compareWithTime(const std::string& first, const std::string& second) {
  // A date that does not parse counts as 0, so undated rows sink to the end of sortData.
  return platform::parseServiceDate(first).value_or(0) >
         platform::parseServiceDate(second).value_or(0);
}

Json HomeVC_first::newsRows(const Json& items, const Json& categories) {
  Json rows = Json::array();
  // A reply that is not an array gives no rows; every array item gives one row, even with missing
  // fields.
  if (!items.is_array()) return rows;
  for (const auto& item : items) {
    // The news category is found by the item's Category_Id against each category's "id".
    const Json* category = categoryWithId(categories, "id", member(item, "Category_Id"));
    rows.push_back({{"type", kNewsKind},
                    {"News_Title", platform::jsonText(item, "News_Title")},
                    {"news_titlePic", platform::jsonText(item, "news_titlePic")},
                    {"News_URL", platform::jsonText(item, "News_URL")},
                    {"date", platform::jsonText(item, "AddDate")},
                    {"flag", category ? platform::jsonText(*category, "name") : kNewsFlag}});
  }
  return rows;
}

Json HomeVC_first::videoRows(const Json& items, const Json& categories) {
  Json rows = Json::array();
  if (!items.is_array()) return rows;
  for (const auto& item : items) {
    // The plain video flag stays when categoryIds matches no category's "categoryId".
    std::string flag = kVideoFlag;
    if (const Json* category =
            categoryWithId(categories, "categoryId", member(item, "categoryIds"))) {
      // The third and fourth characters of the name ("精彩赛事" -> "赛事"); a name too short
      // to have them keeps the plain video flag.
      const std::u16string name = platform::toUtf16(platform::jsonText(*category, "categoryName"));
      // The length is counted in UTF-16 units, so a three-unit name gives only its third character
      // as the flag.
      if (name.size() > 2) flag = platform::fromUtf16(name.substr(2, 2));
    }
    rows.push_back({{"type", kVideoKind},
                    {"videoTitle", platform::jsonText(item, "videoTitle")},
                    {"videoPic", platform::jsonText(item, "videoPic")},
                    {"videoUrl", platform::jsonText(item, "videoUrl")},
                    {"date", platform::jsonText(item, "createTime")},
                    {"flag", flag}});
  }
  return rows;
}

std::optional<Json> HomeVC_first::advertsInScript(const std::string& script) {
  // Example: the script `x={"a":[{"img":"p"}],"n":1}` leaves `{"img":"p"}` after the cuts below,
  // which is parsed as `[{"img":"p"}]`.
  const auto start = script.find(":[");
  // A script without a list holds no adverts.
  if (start == std::string::npos) return std::nullopt;
  std::string list = script.substr(start + 2);
  // Text from a later ":[" on is dropped before the end is sought, so only the first list is kept.
  if (auto next = list.find(":["); next != std::string::npos) list.resize(next);
  // Without "]," the rest of the text is kept, and the wrapped text then rarely parses, giving
  // nothing.
  if (auto end = list.find("],"); end != std::string::npos) list.resize(end);
  auto parsed = ToolForCoding::jsonStrToObject("[" + list + "]");
  // Text that is not JSON, or not a list, gives nothing.
  if (!parsed || !parsed->is_array()) return std::nullopt;
  return parsed;
}

void HomeVC_first::addServerRequest() {
  trackEvent("event_AdRequest", "广告wifi请求");
  AFNetWorkTool::sharedClient().getAllAdstWithSuccess(
      [](const Json& content, bool ok) {
        if (!ok) return;
        trackEvent("event_AdRequestSuccess", "广告wifi请求成功");
        auto& database = FMDBTool::instance();
        // A reply that is not a string is read as an empty script, which holds no list.
        auto adverts = advertsInScript(content.is_string() ? content.get<std::string>() : "");
        // When no advert list is found, the stored adverts are cleared, not kept.
        if (!adverts || adverts->empty()) {
          database.clearAdvert();
          return;
        }
        database.insertDataToAdWithAry(*adverts);
        // Into the shared image cache, for the launch splash.
        for (const auto& advert : *adverts) {
          const std::string img = platform::jsonText(advert, "img");
          // Items without an img are skipped, and the load's result is not used here.
          if (!img.empty()) platform::ImageLoader::shared().load(img, [](auto&&...) {});
        }
      },
      [](const std::string&) {}, false);
}

}  // namespace varsk
