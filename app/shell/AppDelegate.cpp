/*
 * Sets up and runs the application's delegate, from launch through its life-cycle, push and URL
 * callbacks. At launch it picks a skin from the festival dates, builds four tabbed navigation
 * stacks under a FirstOpenVC root, configures sharing, analytics and push services, and starts a
 * repeating poll. The poll asks the service for the player's latest personal message id, badges
 * the fourth tab, and then fetches the message list, alerting or broadcasting the operation
 * messages. Becoming active and background fetch renew the app and IM logins once they are old
 * enough. Pushes either raise a tagged alert, whose button handler reads the payload kept in
 * userInfoDic_, or post a news notification.
 */
#include "app/shell/AppDelegate.h"

#include <cstdint>
#include <cstdlib>

#include "app/database/FMDBTool.h"
#include "app/kit/AppSettings.h"
#include "app/kit/AppState.h"
#include "app/kit/Notifications.h"
#include "app/kit/ShellEntries.h"
#include "app/kit/Skin.h"
#include "app/login/SSOLoginTool.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/service/BodyLimits.h"
#include "app/shell/FirstOpenVC.h"
#include "app/toolbox/ToolForCoding.h"
#include "encyclopedia/HomeVC_fifth.h"
#include "home/HomeVC_first.h"
#include "home/HomeVC_fourth.h"
#include "home/HomeVC_second.h"
#include "im/IMFMDBTool.h"
#include "im/SocketGCDTCPClient.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/services/analytics/FirstAnalytics.h"
#include "platform/services/analytics/SecondAnalytics.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/services/push/FirstPushService.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/services/push/SecondPushService.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"
#include "shared/Config.h"

namespace varsk {

namespace {

using platform::Json;

// Format of the festival start and end texts; a text that fails to parse gives no date, and the
// skin stays normal.
constexpr const char* kSkinDateFormat = "yyyy-MM-dd HH:mm:ss";

// Notification types badge, sound and alert.
constexpr int kAllNotificationTypes = platform::kNotificationTypeBadge |
                                      platform::kNotificationTypeSound |
                                      platform::kNotificationTypeAlert;
// Category that groups the view and ignore actions registered on systems from 8 on.
constexpr const char* kPushCategory = "category1";
// Seconds from now until scheduleAlarm's notification fires.
constexpr double kAlarmDelay = 10;

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

// A record's member read as an integer the way a phone reads a number or a text of one.
long long integerOf(const Json& dict, const char* key) {
  // A non-object record or a missing key reads as 0, so absent ids and counts behave like zero
  // everywhere below.
  if (!dict.is_object() || !dict.contains(key)) return 0;
  const Json& value = dict[key];
  // Numbers go through jsonInteger first; a text is parsed base 10 by strtoll, so "12abc" gives 12
  // and "abc" gives 0.
  if (auto n = platform::jsonInteger(value)) return *n;
  if (value.is_string())
    return std::strtoll(value.get_ref<const std::string&>().c_str(), nullptr, 10);
  return 0;
}

// `PersonMsgID` and the like: a text read as an integer, 0 when absent.
long long storedInteger(const char* key) {
  // The stored default is wrapped in a one-member object so it follows the same number-or-text
  // rules as a service reply.
  Json holder = Json::object();
  holder[key] = defaults().object(key);
  return integerOf(holder, key);
}

// The message poll counts in whole seconds and adds in 32 bits, as the service's dates are.
bool isFresh(long long date, long long timeout, double now) {
  // Unsigned addition wraps modulo 2^32 before the cast. Example: date 1000 and timeout 60 give
  // 1075; a now of 1074.9 truncates to 1074 and is fresh, while 1075 is not. The 15 is a grace
  // period in seconds.
  auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(date) +
                                       static_cast<std::uint32_t>(timeout) + 15u);
  auto current = static_cast<std::int32_t>(static_cast<long long>(now));
  return current < sum;
}

}  // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {}

// Returns null when the application's delegate is not an AppDelegate.
std::shared_ptr<AppDelegate> AppDelegate::shared() {
  return std::dynamic_pointer_cast<AppDelegate>(platform::Application::shared().delegate());
}

// The salvage observer is registered first, before any later call can open the store, so a salvage
// during launch is still reported.
bool AppDelegate::didFinishLaunching(platform::Application& app, const Json& launchOptions) {
  // Before anything opens the store: a damaged one is salvaged from the first open on.
  salvageObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      notifications::kStoreSalvaged,
      platform::weakCall(shared_from_this(), &AppDelegate::storeSalvaged));
  applyBodyLimits();
  SessionRecords::removeOrphanPasswords();
  // The window covers the whole screen; it is shown only at the end, after its root controller is
  // set.
  window_ = platform::make<platform::Window>(
      platform::Rect(0, 0, platform::Device::screenWidth(), platform::Device::screenHeight()));
  window_->setBackgroundColor(platform::Color::whiteColor());

  // The skin must be stored before settingAppWithOptions, because the bar colours, the tab images
  // and the tab title colours all read Skin.
  checkTimeWithStr(kFestivalEnd);
  settingAppWithOptions(launchOptions);

  auto& config = Config::shared();
  platform::SecondPushService::shared().setupWithOption(
      launchOptions, config.string(kSecondPushAppKey), config.string(kSecondPushChannel), true);
  // The observer and timer hold weakCall wrappers, so they call back only while the delegate is
  // alive.
  auto self = shared_from_this();
  pushMessageObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::SecondPushService::kDidReceiveMessageNotification,
      platform::weakCall(self, &AppDelegate::networkDidReceiveMessage));

  // Repeats every kPollInterval; fire() runs the first poll at once instead of after one interval.
  connectTimer_ = platform::ScopedTimer::scheduled(
      kPollInterval, true, platform::weakCall(self, &AppDelegate::emergencyNotification));
  connectTimer_->fire();

  // Background fetch runs only while an app session is stored; without a login it is switched off.
  app.setMinimumBackgroundFetchInterval(defaults().has(SessionRecords::kAppSession)
                                            ? platform::kBackgroundFetchIntervalMinimum
                                            : platform::kBackgroundFetchIntervalNever);

  // Keeps the launch push payload only when the application launched already active and the
  // options are an object; otherwise it stays null.
  userInfoDic_ = nullptr;
  if (!launchOptions.is_null() && app.applicationState() == platform::ApplicationState::Active &&
      launchOptions.is_object())
    userInfoDic_ = launchOptions.value(platform::kLaunchOptionsRemoteNotificationKey, Json());

  window_->makeKeyAndVisible();
  return true;
}

// Festival skin only when the end parses, now is not past the end, and openPiFuWithTimeStr finds
// now strictly after the start. At exactly the end the difference is 0, not above 0, so the
// festival still holds; at exactly the start it does not.
void AppDelegate::checkTimeWithStr(const std::string& endTime) {
  platform::DateFormatter format(kSkinDateFormat);
  double now = platform::RunLoop::main().now();
  auto end = format.parse(endTime);
  const char* skin = Skin::kNormal;
  if (end && !(now - *end > 0) && openPiFuWithTimeStr(kFestivalStart)) skin = Skin::kFestival;
  defaults().set(Skin::kKey, skin);
  defaults().synchronize();
}

// False when the start text does not parse.
bool AppDelegate::openPiFuWithTimeStr(const std::string& startTime) const {
  platform::DateFormatter format(kSkinDateFormat);
  auto start = format.parse(startTime);
  return start && platform::RunLoop::main().now() - *start > 0;
}

// Order matters: the bar appearances are set before the tab controller and its navigation bars are
// made.
void AppDelegate::settingAppWithOptions(const Json& launchOptions) {
  auto& app = platform::Application::shared();
  app.setStatusBarStyle(platform::StatusBarStyle::LightContent);

  // Bars take the global look when they are made, so the look goes first.
  settingNavgationBarStyle();
  settingTabBarStyle();
  tabBarVC_ = platform::make<platform::TabBarController>();

  // Only the selected tab images change with the festival skin; the unselected images are the same
  // for both.
  const bool festival = !Skin::isNormal();
  // The four lists are parallel: entry i of each belongs to controller i. Index 3 is the tab that
  // QueryPersonMsgID badges.
  std::vector<std::shared_ptr<platform::ViewController>> vcAry = {
      platform::make<HomeVC_first>(), platform::make<HomeVC_second>(),
      platform::make<HomeVC_fifth>(), platform::make<HomeVC_fourth>()};
  std::vector<std::string> titleAry = {"首页", "资讯", "百科", "我的"};
  std::vector<std::string> imgNameAry = {"tab1_normal.png", "tab2_normal.png", "tab3_normal.png",
                                         "tab5_normal.png"};
  std::vector<std::string> selectedImgNameAry =
      festival ? std::vector<std::string>{"tab1_action_year.png", "tab2_action_year.png",
                                          "tab3_action_year.png", "tab5_action_year.png"}
               : std::vector<std::string>{"tab1_action.png", "tab2_action.png", "tab3_action.png",
                                          "tab5_action.png"};
  addTabBarWithVCAry(vcAry, titleAry, imgNameAry, selectedImgNameAry);

  // The root is FirstOpenVC, which is handed the tab controller rather than the window showing it
  // directly.
  auto firstOpen = platform::make<FirstOpenVC>();
  firstOpen->setTabBarVC(tabBarVC_);
  window_->setRootViewController(firstOpen);

  analytics();

  auto& config = Config::shared();
  auto& share = platform::ShareSheet::shared();
  share.setAppKey(config.string(kFirstAnalyticsAppKey));
  share.setQQData(config.string(kQQAppId), config.string(kQQAppKey), config.string(kShareLink));
  share.setQQSupportWebView(false);
  share.setWeChatData(config.string(kWeChatAppId), config.string(kWeChatAppSecret),
                      config.string(kShareLink));
  // Share targets whose apps are not installed are left out of the sheet.
  share.hideNotInstalledPlatforms({platform::kShareQQ, platform::kShareQzone,
                                   platform::kShareWeChatSession, platform::kShareWeChatTimeline});

  auto& firstPush = platform::FirstPushService::shared();
  auto& secondPush = platform::SecondPushService::shared();
  firstPush.startWithAppKey(config.string(kFirstAnalyticsAppKey), launchOptions);
  // The system version text is read as a number, so "7.1" takes the older type-only registration
  // and "8.0" registers the action category.
  if (std::atof(platform::Device::systemVersion().c_str()) < 8.0) {
    firstPush.registerForRemoteNotificationTypes(kAllNotificationTypes);
    secondPush.registerForRemoteNotificationTypes(kAllNotificationTypes, {});
    app.registerForRemoteNotificationTypes(kAllNotificationTypes);
  } else {
    platform::NotificationAction view{"action1_identifier", "查看", true, false, false};
    platform::NotificationAction ignore{"action2_identifier", "忽略", false, true, true};
    platform::UserNotificationSettings settings{kAllNotificationTypes,
                                                {{kPushCategory, {view, ignore}}}};
    firstPush.registerRemoteNotificationSettings(settings);
    secondPush.registerForRemoteNotificationTypes(kAllNotificationTypes, {});
    app.registerForRemoteNotifications();
    app.registerUserNotificationSettings(settings);
  }
  // Foreground pushes are shown through showPushAlert in handleAcceptRemoteNotification.
  firstPush.setAutoAlert(false);
  firstPush.setBadgeClear(true);
  secondPush.setLogOff();

  auto& second = platform::SecondAnalytics::shared();
  second.setToken(config.string(kSecondAnalyticsToken));
  second.setDeviceModelEnabled(false);
  second.setWifiOnly(false);
}

// The 64-point solid image in Skin::bar() fills the bar, and a clear 0.5-point shadow image hides
// its bottom line.
void AppDelegate::settingNavgationBarStyle() {
  platform::Color color = Skin::bar();
  double width = platform::Device::screenWidth();
  auto& look = platform::NavigationBar::appearance();
  look.barTintColor = color;
  look.backgroundImage = ToolForCoding::imageWithColor(color, {width, 64});
  look.tintColor = platform::Color::whiteColor();
  look.titleTextAttributes =
      platform::TextAttributes{platform::Font::boldSystem(17), platform::Color::whiteColor()};
  look.backgroundColor = platform::Color::whiteColor();
  look.alpha = 1;
  look.shadowImage = ToolForCoding::imageWithColor(platform::Color::clear(), {width, 0.5});
  look.barStyle = platform::BarStyle::Default;
}

// The tab bar is plain white on every skin; only the selected title colour follows the skin.
void AppDelegate::settingTabBarStyle() {
  auto& look = platform::TabBar::appearance();
  look.barTintColor = platform::Color::whiteColor();
  look.tintColor = platform::Color::whiteColor();
  look.backgroundImage = ToolForCoding::imageWithColor(
      platform::Color::whiteColor(), {platform::Device::screenWidth(), platform::TabBar::kHeight});
  look.backgroundColor = platform::Color::whiteColor();
  look.alpha = 1;
  look.barStyle = platform::BarStyle::Default;
}

// Every name list must be at least as long as vcAry, because all four are indexed by the same i.
// Type 0 means the normal skin and 1 the festival skin. Each controller is wrapped in an opaque
// navigation stack, and the first tab is selected.
void AppDelegate::addTabBarWithVCAry(
    const std::vector<std::shared_ptr<platform::ViewController>>& vcAry,
    const std::vector<std::string>& titleAry, const std::vector<std::string>& imgNameAry,
    const std::vector<std::string>& selectedImgNameAry) {
  int type = Skin::isNormal() ? 0 : 1;
  std::vector<std::shared_ptr<platform::ViewController>> stacks;
  for (std::size_t i = 0; i < vcAry.size(); ++i) {
    auto& vc = vcAry[i];
    vc->setTitle(titleAry[i]);
    settingTabBarItemWithVc(*vc, titleAry[i], imgNameAry[i], selectedImgNameAry[i], type);
    auto nav = platform::make<platform::NavigationController>(vc);
    nav->navigationBar()->setOpaque(true);
    nav->navigationBar()->setTranslucent(false);
    stacks.push_back(nav);
  }
  tabBarVC_->setViewControllers(std::move(stacks));
  tabBarVC_->tabBar()->setOpaque(true);
  tabBarVC_->tabBar()->setTranslucent(false);
  tabBarVC_->setSelectedIndex(0);
}

// Images keep their own colours instead of taking the white tint; titles are dark grey, or the
// skin's accent when selected, and sit 3 points higher than the default.
void AppDelegate::settingTabBarItemWithVc(platform::ViewController& vc, const std::string& title,
                                          const std::string& imgName,
                                          const std::string& selectedImgName, int type) {
  auto item = std::make_shared<platform::TabBarItem>(title, platform::Image::named(imgName),
                                                     platform::Image::named(selectedImgName));
  item->setImageRendering(platform::ImageRendering::AlwaysOriginal);
  item->setTitleTextAttributes({std::nullopt, platform::Color::darkGray()},
                               platform::kControlStateNormal);
  item->setTitleTextAttributes({std::nullopt, Skin::accent(type == 0)},
                               platform::kControlStateSelected);
  auto offset = item->titlePositionAdjustment();
  item->setTitlePositionAdjustment({offset.horizontal, offset.vertical - 3});
  vc.setTabBarItem(item);
}

void AppDelegate::analytics() {
  auto& first = platform::FirstAnalytics::shared();
  first.startWithAppKey(Config::shared().string(kFirstAnalyticsAppKey), 1, "");
  first.setAppVersion(platform::Device::appShortVersion());
  first.setEncryptEnabled(true);
  first.setBackgroundTaskEnabled(true);
}

// Registered for the push service's message notification at launch; it does nothing.
void AppDelegate::networkDidReceiveMessage(const platform::Notification&) {}

// Message poll.

void AppDelegate::emergencyNotification() {
  // Skips the poll while logged out, while AppState's isOpenNotification is set, or when no base
  // info is stored, since the list step needs the UserId.
  if (!defaults().has(SessionRecords::kAppSession) || AppState::shared().isOpenNotification) return;
  if (!defaults().has(SessionRecords::kBaseInfo)) return;
  QueryPersonMsgID();
}

// The stored message id is narrowed to int for the request. The reply's count goes onto the fourth
// tab's badge only when it and the stored id are nonzero. The list is fetched from maxid whatever
// the count. The lambda holds the delegate strongly until the reply comes.
void AppDelegate::QueryPersonMsgID() {
  long long mid = storedInteger(SessionRecords::kPersonMsgID);
  auto self = shared_from_this();
  AFNetWorkTool::sharedClient().QueryPersonMsgIDWithId(
      static_cast<int>(mid),
      [self, mid](const Json& content, bool ok) {
        if (!ok) return;
        long long maxid = integerOf(content, "maxid");
        long long count = integerOf(content, "count");
        // Right after a login the stored id is 0: everything would count as unread.
        if (count == 0 || mid == 0) count = 0;
        if (count != 0 && self->tabBarVC_) {
          const auto& items = self->tabBarVC_->tabBar()->items();
          // The size check keeps a tab bar with fewer than four items from being indexed.
          if (items.size() > 3) items[3]->setBadgeValue(std::to_string(count));
        }
        // The counts are broadcast only once the fourth home page has been built.
        if (AppState::shared().isBuildHomeFourth)
          platform::NotificationCenter::defaultCenter().post(
              notifications::kPersonMsg, Json{{"maxidkey", maxid}, {"countkey", count}});
        self->GetPersonMsgListWithMaxId(maxid);
      },
      nullptr, false);
}

// Only subType 14 and 13 messages are handled. A 14 is recorded in the store the first time it is
// seen and alerted only if it is still fresh, so a stale 14 is stored silently and never shown. A
// 13 is broadcast while it is fresh and its optid is not yet in the store; it is not recorded
// here, so it is broadcast again on each poll.
void AppDelegate::GetPersonMsgListWithMaxId(long long maxId) {
  auto self = shared_from_this();
  AFNetWorkTool::sharedClient().GetPersonMsgWithId(
      static_cast<int>(maxId),
      [self](const Json& content, bool ok) {
        if (!ok || !content.is_object() || !content.contains("msgs")) return;
        const Json& msgs = content["msgs"];
        if (!msgs.is_array()) return;
        // Messages are matched to the stored player by the UserId in the base info record.
        long long uid = integerOf(defaults().dictionary(SessionRecords::kBaseInfo), "UserId");
        auto& store = FMDBTool::instance();
        for (const Json& message : msgs) {
          long long kind = integerOf(message, "subType");
          if (kind != 13 && kind != 14) continue;
          long long date = integerOf(message, "date");
          // The msg field holds JSON text; unparsable or non-object text becomes an empty object,
          // which gives optid 0 and timeout 0.
          Json parsed = ToolForCoding::jsonStrToObject(platform::jsonText(message, "msg"))
                            .value_or(Json::object());
          if (!parsed.is_object()) parsed = Json::object();
          long long opid = integerOf(parsed, "optid");
          bool fresh =
              isFresh(date, integerOf(parsed, "opttimeout"), platform::RunLoop::main().now());
          bool handled = store.queryNotificationWithUId(uid, opid) != 0;
          if (kind == 14) {
            if (handled) continue;
            store.addNotification(uid, opid);
            if (fresh)
              ToolForCoding::addAlert(platform::jsonText(parsed, "opttitle"),
                                      platform::jsonText(parsed, "opttext"), "知道了");
          } else if (!handled && fresh) {
            platform::NotificationCenter::defaultCenter().post(notifications::kEmergency, parsed);
          }
        }
      },
      nullptr, false);
}

// Uses the fixed id 3 for both the count query and the list request.
void AppDelegate::checkSysMsgID() {
  auto self = shared_from_this();
  AFNetWorkTool::sharedClient().querySysMsgIDWithId(
      3,
      [self](const Json& content, bool ok) {
        if (ok && integerOf(content, "count") != 0) self->checkSysMsgWithMid(3);
      },
      nullptr, false);
}

// Replies that are not an object holding a msgs array are ignored.
void AppDelegate::checkSysMsgWithMid(long long mid) {
  AFNetWorkTool::sharedClient().getSysMsgListWithMid(
      static_cast<int>(mid),
      [](const Json& content, bool ok) {
        if (!ok || !content.is_object() || !content.value("msgs", Json()).is_array()) return;
        for (const Json& item : content["msgs"]) {
          platform::jsonText(item, "title");
          platform::jsonText(item, "date");
          ToolForCoding::jsonStrToObject(platform::jsonText(item, "Msg"));
        }
      },
      nullptr, false);
}

// Life cycle.

void AppDelegate::applicationDidBecomeActive(platform::Application&) {
  // Runs the same refresh as a background fetch, then, with an IM session, renews the IM login and
  // connects the socket if it is not already connected.
  needRefreshInBackground();
  if (defaults().has(SessionRecords::kImSession)) {
    IMSSOUpdate();
    startSocket();
  }
}

// Chat messages a full disk left in memory are stored as soon as the file takes them; leaving the
// front and quitting are the last chances before a phone may end the app.
void AppDelegate::applicationDidEnterBackground(platform::Application&) {
  // Only a chat store that already exists is flushed; none is created just for this.
  if (auto* store = IMFMDBTool::ifMade()) store->storeHeld();
}

// When storeHeld reports success, nothing is logged; otherwise the count of messages left in
// memory is logged and shown.
void AppDelegate::applicationWillTerminate(platform::Application&) {
  auto* store = IMFMDBTool::ifMade();
  if (!store || store->storeHeld()) return;
  const std::string lost = std::to_string(store->unsavedCount());
  platform::log("AppDelegate: " + lost + " chat messages could not be stored before the end");
  platform::Toast::showInfo(lost + kHeldMessagesLostText);
}

std::string AppDelegate::storeSalvagedText(long long messages) {
  return "本地数据已损坏，已恢复" + std::to_string(messages) + "条消息";
}

// The alert shows over whatever screen is up, or the next one the player comes back to.
void AppDelegate::storeSalvaged(const platform::Notification& notification) {
  // A notification without rows, or without the message table in rows, counts 0 messages through
  // integerOf.
  const Json& rows = notification.object.value("rows", Json::object());
  const long long messages = integerOf(rows, IMFMDBTool::kMessageTable);
  platform::log("AppDelegate: " + std::to_string(messages) +
                " chat messages came back from a damaged store");
  ToolForCoding::addAlert("提示", storeSalvagedText(messages), "知道了");
}

// Always reports new data, at once, while the poll and renewals it starts are still running.
void AppDelegate::performFetch(platform::Application&,
                               std::function<void(platform::BackgroundFetchResult)> completion) {
  needRefreshInBackground();
  completion(platform::BackgroundFetchResult::NewData);
}

void AppDelegate::needRefreshInBackground() {
  emergencyNotification();
  if (defaults().has(SessionRecords::kAppSession)) updateSSO();
  if (defaults().has(SessionRecords::kImSession)) IMSSOUpdate();
}

// No value when no credentials are saved under recordKey.
std::optional<double> AppDelegate::savedLoginAge(const char* recordKey) {
  auto saved = SessionRecords::credentials(recordKey);
  if (!saved) return std::nullopt;
  // Both sides are local wall-clock time read as GMT, so the offsets cancel.
  return SessionRecords::dateWithGMTOffset() - saved->date;
}

// Renews only once the saved login is older than kRenewalAge. The login call returns its result
// text, and anything other than the success text counts as failure. The record exists here,
// because savedLoginAge returned a value.
void AppDelegate::updateSSO() {
  auto age = savedLoginAge(SessionRecords::kAppCredentials);
  if (!age || !(*age > kRenewalAge)) return;
  auto saved = *SessionRecords::credentials(SessionRecords::kAppCredentials);
  std::string result =
      AFNetWorkTool::sharedClient().loginWithAccount(saved.account, saved.type, saved.pwd);
  if (result == AFNetWorkTool::kLoginSucceededText) return;
  // The failed login has already cleared the session; the tabs learn of it once the toast ends.
  if (window_)
    ToolForCoding::showHUD(AFNetWorkTool::kLoginExpiredText, *window_,
                           [] { notifications::postLoginOut(); });
}

// Missing app credentials give default-constructed ones, and the IM login is still attempted with
// them.
void AppDelegate::IMSSOUpdate() {
  auto age = savedLoginAge(SessionRecords::kImCredentials);
  if (!age || !(*age > kRenewalAge)) return;
  // The IM login renews with the app login's credentials.
  auto saved = SessionRecords::credentials(SessionRecords::kAppCredentials)
                   .value_or(SessionRecords::Credentials{});
  SSOLoginTool::sharedInstance().loginWithAccount(saved.account, saved.type, saved.pwd);
}

// Does nothing while the socket reports it is connected.
void AppDelegate::startSocket() {
  if (SocketGCDTCPClient::sharedInstance().socketConnectStatus()) return;
  shell::startImWithSavedSession();
}

// Pushes.

void AppDelegate::didRegisterForRemoteNotifications(platform::Application&,
                                                    const std::string& token) {
  // Both push services get the raw token; the hex form is kept in AppState even when logged out.
  platform::FirstPushService::shared().registerDeviceToken(token);
  platform::SecondPushService::shared().registerDeviceToken(token);
  std::string hex = platform::RemoteNotifications::hex(token);
  Json session = defaults().dictionary(SessionRecords::kAppSession);
  // A missing session or id gives 0, so a record reads like "0-<hex>"; the id is narrowed to 32
  // bits.
  auto userId = static_cast<std::int32_t>(integerOf(session, "id"));
  std::string record = std::to_string(userId) + "-" + hex;
  AppState::shared().device_token = hex;
  // Nothing is registered with the service until a login is stored.
  if (!defaults().has(SessionRecords::kAppSession)) return;
  if (isAllowedNotification()) {
    // Registers only when this user-and-token record differs from the one last saved, so a
    // repeated token for the same user sends nothing.
    if (defaults().string("token_save") != record) registerDeviceToken(record);
  } else {
    deleteToken();
  }
}

// On 7.x the enabled remote types are checked; from 8 on, the user notification settings are.
// Either way, any enabled type means allowed.
bool AppDelegate::isAllowedNotification() const {
  auto& app = platform::Application::shared();
  double version = std::atof(platform::Device::systemVersion().c_str());
  if (version >= 7 && version < 8)
    return app.enabledRemoteNotificationTypes() != platform::kNotificationTypeNone;
  return app.currentUserNotificationSettings().types != platform::kNotificationTypeNone;
}

void AppDelegate::registerDeviceToken(const std::string& record) {
  // The record is kept only once the service has it, so a failed registration is sent again.
  AFNetWorkTool::sharedClient().registerTokenSuccess(
      [record](const Json&, bool ok) {
        if (!ok) return;
        defaults().set("token_save", record);
        defaults().synchronize();
      },
      nullptr, false);
}

// Fire-and-forget: no callbacks and no spinner.
void AppDelegate::deleteToken() {
  AFNetWorkTool::sharedClient().deleteTokenSuccess(nullptr, nullptr, false);
}

// Only forwards to the push services; pushes arriving here raise no alert and are not stored.
void AppDelegate::didReceiveRemoteNotification(platform::Application&, const Json& payload) {
  platform::FirstPushService::shared().didReceiveRemoteNotification(payload);
  platform::SecondPushService::shared().handleRemoteNotification(payload);
}

void AppDelegate::didReceiveRemoteNotificationWithCompletion(
    platform::Application&, const Json& payload,
    std::function<void(platform::BackgroundFetchResult)> completion) {
  handleAcceptRemoteNotification(payload);
  completion(platform::BackgroundFetchResult::NewData);
}

// The payload is kept in userInfoDic_ for alertViewClickedButton. display_type is preferred to
// push_type when both are present. While active, each kind gets its own alert tag; otherwise the
// tap is reported and the news notification posted.
void AppDelegate::handleAcceptRemoteNotification(const Json& payload) {
  platform::FirstPushService::shared().didReceiveRemoteNotification(payload);
  platform::SecondPushService::shared().handleRemoteNotification(payload);
  userInfoDic_ = payload;

  std::string alert;
  if (payload.is_object() && payload.contains("aps"))
    alert = platform::jsonText(payload["aps"], "alert");
  std::string kind;
  if (payload.is_object() && payload.contains("display_type"))
    kind = platform::jsonText(payload, "display_type");
  else if (payload.is_object() && payload.contains("push_type"))
    kind = platform::jsonText(payload, "push_type");

  if (platform::Application::shared().applicationState() == platform::ApplicationState::Active) {
    if (kind == "notification") {
      // A notice push also starts a message poll at once.
      emergencyNotification();
      Json body = payload.value("body", Json::object());
      showPushAlert(kNoticeAlertTag, platform::jsonText(body, "title"),
                    platform::jsonText(body, "text"), "知道了");
    } else if (kind == "newsnotification") {
      // The cancel button "忽略" is index 0 and "查看" is index 1, which alertViewClickedButton tests.
      showPushAlert(kNewsAlertTag, "Varsk盒子新闻", alert, "忽略", {"查看"});
    } else {
      showPushAlert(kOtherAlertTag, "Varsk盒子通知", alert, "知道了");
    }
    return;
  }
  // The player opened the application by tapping the push.
  platform::FirstPushService::shared().sendClickReportForRemoteNotification(userInfoDic_);
  platform::NotificationCenter::defaultCenter().post(notifications::kNews, userInfoDic_);
}

void AppDelegate::showPushAlert(int tag, const std::string& title, const std::string& message,
                                const std::string& cancel, std::vector<std::string> others) {
  // The alert holds the delegate weakly.
  auto alert = std::make_shared<platform::AlertView>(title, message, weak_from_this(), cancel,
                                                     std::move(others));
  alert->setTag(tag);
  alert->show();
}

// Every button of every tag sends a click report with the latest payload, so if a second push
// arrives first, that second payload is reported. Only a non-cancel button on a news alert posts
// the news notification.
void AppDelegate::alertViewClickedButton(platform::AlertView& alert, int index) {
  platform::FirstPushService::shared().sendClickReportForRemoteNotification(userInfoDic_);
  if (index != 0 && alert.tag() == kNewsAlertTag)
    platform::NotificationCenter::defaultCenter().post(notifications::kNews, userInfoDic_);
}

// Cancelling all local notifications also removes any pending scheduleAlarm notification.
void AppDelegate::clearBadgeAndLocalNotifications() {
  auto& app = platform::Application::shared();
  app.setApplicationIconBadgeNumber(0);
  app.cancelAllLocalNotifications();
}

void AppDelegate::handleActionForRemoteNotification(platform::Application&, const std::string&,
                                                    const Json&, std::function<void()> completion) {
  // Each action handler, remote or local, clears the badge before calling completion.
  clearBadgeAndLocalNotifications();
  completion();
}

void AppDelegate::handleActionForRemoteNotificationWithResponse(platform::Application&,
                                                                const std::string&, const Json&,
                                                                const Json&,
                                                                std::function<void()> completion) {
  clearBadgeAndLocalNotifications();
  completion();
}

void AppDelegate::handleActionForLocalNotification(platform::Application&, const std::string&,
                                                   const platform::LocalNotification&,
                                                   std::function<void()> completion) {
  clearBadgeAndLocalNotifications();
  completion();
}

void AppDelegate::handleActionForLocalNotificationWithResponse(platform::Application&,
                                                               const std::string&,
                                                               const platform::LocalNotification&,
                                                               const Json&,
                                                               std::function<void()> completion) {
  clearBadgeAndLocalNotifications();
  completion();
}

void AppDelegate::didReceiveLocalNotification(platform::Application&,
                                              const platform::LocalNotification&) {
  clearBadgeAndLocalNotifications();
}

// Any pending local notifications are cancelled first, so at most one alarm is scheduled,
// kAlarmDelay seconds out, with badge 1.
void AppDelegate::scheduleAlarm() {
  auto& app = platform::Application::shared();
  if (!app.scheduledLocalNotifications().empty()) app.cancelAllLocalNotifications();
  platform::LocalNotification alarm;
  alarm.fireDate = platform::RunLoop::main().now() + kAlarmDelay;
  alarm.timeZone = platform::Device::timeZone();
  alarm.soundName = "default";
  alarm.alertBody = "通知主体";
  alarm.badgeNumber = 1;
  alarm.userInfo = Json{{"id", 1}, {"user", "varsk"}};
  app.scheduleLocalNotification(alarm);
}

// URLs.

bool AppDelegate::handleOpenURL(platform::Application&, const std::string& url) {
  // The result is whatever the share sheet returns.
  return platform::ShareSheet::shared().handleOpenURL(url);
}

bool AppDelegate::openURLFromSource(platform::Application&, const std::string& url,
                                    const std::string&, const Json&) {
  return openReturnURL(url);
}

bool AppDelegate::openURLWithOptions(platform::Application&, const std::string& url, const Json&) {
  return openReturnURL(url);
}

// The payment result is posted under two notification names; the URL is also given to the share
// sheet, and true is returned whether or not either used it.
bool AppDelegate::openReturnURL(const std::string& url) {
  platform::PaymentApp::shared().processOrderWithPaymentResult(url, [](const Json& result) {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(notifications::kAlipay, result);
    center.post(notifications::kAlipay2, result);
  });
  platform::ShareSheet::shared().handleOpenURL(url);
  return true;
}

// Null when the delegate is not an AppShell.
std::shared_ptr<AppShell> AppShell::launched() {
  return std::dynamic_pointer_cast<AppShell>(platform::Application::shared().delegate());
}

std::shared_ptr<platform::ApplicationDelegate> makeAppDelegate() {
  return std::make_shared<AppDelegate>();
}

// The application's main loop is started with a factory that makes a new AppDelegate.
int appMain(int argc, char** argv) {
  return platform::Application::main(argc, argv, [] { return makeAppDelegate(); });
}

}  // namespace varsk
