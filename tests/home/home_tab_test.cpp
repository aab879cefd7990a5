/*
 * Launches the whole app shell against the simulated HTTP service and checks the home tab: the
 * feed of news and video rows and their badges, update prompts, stored adverts, the function
 * tiles, the user bar and the city choice. start launches, waits for the tab bar, takes the home
 * controller from the first tab's navigation stack and then waits for the first feed load to end,
 * so any reply a test scripts must be scripted before start is called. Analytics events are
 * counted only from the index recorded in SetUp, and column reads one key from each row of the
 * home controller's data list.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activities/location/CityViewController.h"
#include "app/database/FMDBTool.h"
#include "app/location/UserLocation.h"
#include "app/shell/FirstOpenVC.h"
#include "home/HomeCell_first.h"
#include "home/HomePageSettings.h"
#include "home/HomeVC_first.h"
#include "home/HomeView_User.h"
#include "home/news/NewsAndVideoDetailVC.h"
#include "platform/foundation/Dates.h"
#include "platform/services/analytics/FirstAnalytics.h"
#include "platform/services/location/GeoSearch.h"
#include "platform/services/location/LocationManager.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TabBarController.h"
#include "sim/HttpServer.h"
#include "tests/support/PictureName.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ShellTest.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::envelope;
using testsupport::kEveryTime;
using varsk::HomeVC_first;

// The advert script's path; tests answer it with scripts of their own, or check that it was never
// requested.
constexpr const char* kAdvertPath = "/advSysFiles/AdvSlots/ADV_1308.js";

class CodeRecorder : public varsk::HomeView_UserDelegate {
 public:
  // Keeps each code the user bar reports, in order.
  void userHeadBtnAction(int code) override { codes.push_back(code); }
  std::vector<int> codes;
};

// The home tab on screen once the splash has gone and the first feed load has finished.
class HomeTabTest : public shelltest::ShellTest {
 protected:
  void start(bool storeCity = true) {
    // Passing false launches with phoneHasCity cleared; the last test uses this to see the bar
    // locate the device on a first start.
    phoneHasCity = storeCity;
    launchAndSettle();
    ASSERT_TRUE(testsupport::expectArrived("tabs:"));
    ASSERT_EQ(delegate_->window()->topPresentedViewController(), delegate_->tabBarVC());
    // The home controller is the root of the first tab's stack; if another controller is there,
    // the cast leaves home_ null and the next assertion stops the test.
    home_ = std::dynamic_pointer_cast<HomeVC_first>(navigation()->viewControllers().front());
    ASSERT_TRUE(home_);
    ASSERT_TRUE(feedLoaded());
  }
  std::shared_ptr<platform::NavigationController> navigation() {
    return std::static_pointer_cast<platform::NavigationController>(
        delegate_->tabBarVC()->viewControllers().at(0));
  }
  bool feedLoaded() {
    // The feed counts as loaded only when no HTTP request is in flight and the pull header has
    // stopped refreshing, both at once; runUntil returns false if that never happens.
    return loop().runUntil([this] {
      return platform::HttpClient::shared().inFlight() == 0 &&
             !home_->tableView()->header()->isRefreshing();
    });
  }
  std::vector<std::string> column(const char* key) {
    std::vector<std::string> out;
    // One entry per row of dataAry, in list order, so it lines up with the table's rows.
    for (const auto& row : home_->dataAry()) out.push_back(platform::jsonText(row, key));
    return out;
  }
  std::shared_ptr<varsk::HomeCell_first> cell(int row) {
    // Built by index path in section 0; the cast gives null if that row makes some other kind of
    // cell.
    return std::dynamic_pointer_cast<varsk::HomeCell_first>(
        home_->tableView()->buildCell({0, row}));
  }
  void SetUp() override {
    ShellTest::SetUp();
    // The analytics service keeps every event of the process; this test counts its own.
    firstEvent_ = platform::FirstAnalytics::shared().events().size();
  }
  std::size_t eventCount(const std::string& id) {
    const auto& events = platform::FirstAnalytics::shared().events();
    std::size_t n = 0;
    // Adds one for each event since SetUp whose id matches.
    for (std::size_t i = firstEvent_; i < events.size(); ++i) n += events[i].id == id;
    return n;
  }
  std::string topClass() { return navigation()->topViewController()->className(); }

  std::shared_ptr<HomeVC_first> home_;
  std::size_t firstEvent_ = 0;
};

TEST_F(HomeTabTest, ShowsTheRecommendedNewsThenVideos) {
  start();
  EXPECT_SCREEN_SNAPSHOT("HomeVC_first_loggedOut");
  // Three news rows come before three video rows, matching the TopN and topn of 3 sent with the
  // two requests.
  EXPECT_THAT(column("type"), ElementsAre("news", "news", "news", "video", "video", "video"));
  // "综合" is category 1 in the sim, and the video category 1 is "视频宣传".
  const auto news = service().requests("TopNews");
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].fields.at("CategoryIds"), "1");
  EXPECT_EQ(news[0].fields.at("TopN"), "3");
  EXPECT_EQ(service().requests("Favors").at(0).fields.at("topn"), "3");
  EXPECT_EQ(column("flag").front(), "综合");
  EXPECT_EQ(home_->tableView()->numberOfRows(0), 6);
  auto video = cell(3);
  EXPECT_FALSE(video->videoImg()->isHidden());
  EXPECT_TRUE(cell(0)->videoImg()->isHidden());
  // No alert, so the version check found nothing newer than the installed version.
  EXPECT_THAT(platform::describeScreen(), ::testing::Not(HasSubstr("alert")))
      << "the sim's version is the installed one";
  EXPECT_FALSE(home_->hud()->isShowing());
}

TEST_F(HomeTabTest, RowsAreFlaggedByTheirCategories) {
  service().script(
      "GetNewsCategorys",
      envelope(0, {}, {{"cats", Json::array({{{"id", 2}, {"name", "公告"}}})}}, kEveryTime));
  service().script("TopNews", envelope(0, {},
                                       Json::array({
                                           {{"News_Title", "停服公告"},
                                            {"news_titlePic", "p1"},
                                            {"News_URL", "u1"},
                                            {"AddDate", "/Date(1)/"},
                                            {"Category_Id", "2"}},
                                           {{"News_Title", "其他"}, {"Category_Id", 77}},
                                       }),
                                       kEveryTime));
  service().script("GetVideoCategorys",
                   envelope(0, {},
                            Json::array({{{"categoryId", 4}, {"categoryName", "高手攻略"}},
                                         {{"categoryId", 5}, {"categoryName", "直播"}}}),
                            kEveryTime));
  service().script("Favors", envelope(0, {},
                                      Json::array({{{"videoTitle", "攻略1"}, {"categoryIds", "4"}},
                                                   {{"videoTitle", "直播1"}, {"categoryIds", "5"}},
                                                   {{"videoTitle", "无类"}, {"categoryIds", "9"}}}),
                                      kEveryTime));
  start();
  // Category 2 from the scripted category list appears among the ids sent with the news request.
  EXPECT_EQ(service().requests("TopNews").at(0).fields.at("CategoryIds"), "1,2,3,4,9");
  // Five rows: two news and three videos. A news category id not in the category list (77) reads
  // as 新闻; the videos of categories 5 and 9 both read as 视频, while category 4 reads as 攻略.
  EXPECT_THAT(column("flag"), ElementsAre("公告", "新闻", "攻略", "视频", "视频"));
  struct Badge {
    int row;
    bool shown;
    std::string image, text;
  };
  // The badge text puts a carriage return between its two characters, and only rows 0 and 2 show a
  // badge picture.
  const Badge badges[] = {
      {0, true, "cell_8.png", "公\r告"},
      {1, false, "", "新\r闻"},
      {2, true, "cell_5.png", "攻\r略"},
      {3, false, "", "视\r频"},
  };
  for (const auto& b : badges) {
    auto c = cell(b.row);
    EXPECT_EQ(!c->labImgView()->isHidden(), b.shown) << b.row;
    if (b.shown) {
      EXPECT_EQ(testsupport::pictureName(c->labImgView()->image()), b.image) << b.row;
    }
    EXPECT_EQ(c->labStr()->text(), b.text) << b.row;
  }
}

TEST_F(HomeTabTest, AFailedVideoStepKeepsTheNewsRows) {
  // A nonzero code for the video step, on every request.
  service().script("Favors", envelope(9001, {}, nullptr, kEveryTime));
  start();
  EXPECT_THAT(column("type"), ElementsAre("news", "news", "news"));
  EXPECT_EQ(home_->tableView()->numberOfRows(0), 3);
  EXPECT_FALSE(home_->hud()->isShowing());
  EXPECT_TRUE(platform::expectOnScreen("请求失败，请稍后重试!"));

  service().script("Favors", envelope(0, {}, Json::array(), kEveryTime));
  ASSERT_TRUE(platform::pullToRefresh());
  ASSERT_TRUE(feedLoaded());
  // The pull asked for the news again, so there are now two TopNews requests.
  EXPECT_EQ(service().requests("TopNews").size(), 2u);
}

// A pull replaces the rows with the news at once; until the videos arrive the table must not
// ask for the rows of the earlier load (the rows it would make up stay in the list).
TEST_F(HomeTabTest, APullShowsOnlyTheRowsItHasWhileTheVideosAreAwaited) {
  start();
  ASSERT_EQ(home_->dataAry().size(), 6u);
  // Delaying the video reply leaves a while in which only the pull's news rows exist.
  sim::ScriptedReply late;  // the sim's own reply, late
  late.delaySeconds = 0.5;
  service().script("Favors", late);
  ASSERT_TRUE(platform::pullToRefresh());
  // The second Favors request shows that the pull's video step has started.
  ASSERT_TRUE(loop().runUntil([&] { return service().requests("Favors").size() == 2; }));
  // Only the three rows held now are counted, not the six of the earlier load.
  EXPECT_EQ(home_->tableView()->numberOfRows(0), 3);
  // The table lays out every row it counts.
  for (int row = 0; row < home_->tableView()->numberOfRows(0); ++row)
    home_->tableView()->buildCell({0, row});
  // Once the late video reply lands, the full six rows return in the same order.
  ASSERT_TRUE(feedLoaded());
  EXPECT_THAT(column("type"), ElementsAre("news", "news", "news", "video", "video", "video"));
  EXPECT_EQ(home_->tableView()->numberOfRows(0), 6);
}

TEST_F(HomeTabTest, SortingPutsTheNewestRowFirst) {
  // compareWithTime is true only when the first date is strictly later; equal dates give false,
  // and so does an empty first date.
  EXPECT_TRUE(HomeVC_first::compareWithTime("/Date(2000)/", "/Date(1000)/"));
  EXPECT_FALSE(HomeVC_first::compareWithTime("/Date(1000)/", "/Date(1000)/"));
  EXPECT_FALSE(HomeVC_first::compareWithTime("", "/Date(1)/"));
  start();
  home_->sortData();
  const auto dates = column("date");
  ASSERT_EQ(dates.size(), 6u);
  // Each row's date is no earlier than the next row's, so the newest row comes first.
  for (std::size_t i = 0; i + 1 < dates.size(); ++i)
    EXPECT_GE(*platform::parseServiceDate(dates[i]), *platform::parseServiceDate(dates[i + 1]))
        << i;
}

TEST_F(HomeTabTest, ARowOpensItsPageWithTheTabBarHidden) {
  start();
  // In the default feed, row 1 is a news row and row 4 a video row, so the test covers one page of
  // each kind.
  const std::string title = column("News_Title").at(1);
  ASSERT_TRUE(platform::pickRow(1));
  ASSERT_TRUE(testsupport::waitForTransitions());
  auto page =
      std::dynamic_pointer_cast<varsk::NewsAndVideoDetailVC>(navigation()->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->titleStr(), title);
  EXPECT_EQ(page->urlStr(), column("News_URL").at(1));
  EXPECT_TRUE(delegate_->tabBarVC()->isTabBarHidden());
  // One news event since SetUp for this single tap.
  EXPECT_EQ(eventCount("dravNews"), 1u);
  ASSERT_TRUE(platform::goBack());
  ASSERT_TRUE(testsupport::waitForTransitions());

  ASSERT_TRUE(platform::pickRow(4));
  ASSERT_TRUE(testsupport::waitForTransitions());
  page = std::dynamic_pointer_cast<varsk::NewsAndVideoDetailVC>(navigation()->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->urlStr(), column("videoUrl").at(4));
  EXPECT_EQ(eventCount("dravVideo"), 1u);
}

TEST_F(HomeTabTest, VersionsAreComparedNumberByNumber) {
  struct Case {
    const char* latest;
    const char* installed;
    bool newer;
  };
  // Parts compare as numbers, so 1.4.10 is newer than 1.4.9; missing parts count as zero, so 1.4
  // equals 1.4.0; an empty or non-numeric latest version is never newer.
  const Case cases[] = {
      {"2.0.0", "1.4.3", true},  {"1.4.3", "1.4.3", false}, {"1.5.0", "1.4.9", true},
      {"1.5.0", "1.4.10", true}, {"1.4.10", "1.4.9", true}, {"1.4", "1.4.0", false},
      {"2", "1.9.9", true},      {"1.3.9", "1.4", false},   {"", "1.0.0", false},
      {"abc", "0.0.1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HomeVC_first::isNewerVersion(c.latest, c.installed), c.newer)
        << c.latest << " against " << c.installed;
}

TEST_F(HomeTabTest, ANewerVersionAsksToUpdate) {
  service().script(
      "VersionIos",
      envelope(0, {}, {{"LATEST_VERSION", "2.4.0"}, {"descri", "新版本"}, {"force", 0}},
               kEveryTime));
  start();
  // The version request carries the installed short version as curver.
  EXPECT_EQ(service().requests("VersionIos").at(0).fields.at("curver"),
            platform::Device::appShortVersion());
  EXPECT_THAT(platform::describeScreen(),
              HasSubstr("alert \"提示\": \"新版本\" [下次再说] [立即更新]"));
  // Putting the update off opens nothing; checkVersion then shows the same prompt again.
  ASSERT_TRUE(platform::answerAlert("下次再说"));
  EXPECT_TRUE(app().openedURLs().empty());

  home_->checkVersion();
  ASSERT_TRUE(platform::expectOnScreen("新版本"));
  ASSERT_TRUE(platform::answerAlert("立即更新"));
  EXPECT_THAT(app().openedURLs(), ElementsAre(varsk::kAppStorePageUrl.defaultValue));
}

TEST_F(HomeTabTest, AForcedUpdateHasOneButtonToTheStore) {
  // A version of one number still reads as major.0.0.
  service().script(
      "VersionIos",
      envelope(0, {}, {{"LATEST_VERSION", "3"}, {"descri", "必须更新"}, {"force", 1}}, kEveryTime));
  start();
  // The newline right after [立即更新] shows that the forced prompt has only that one button.
  EXPECT_THAT(platform::describeScreen(), HasSubstr("alert \"提示\": \"必须更新\" [立即更新]\n"));
  ASSERT_TRUE(platform::answerAlert("立即更新"));
  EXPECT_THAT(app().openedURLs(), ElementsAre(varsk::kAppStorePageUrl.defaultValue));
}

TEST_F(HomeTabTest, AdvertsAreStoredOnWifiAndOnlyThoseInTheirWindowShow) {
  start();
  // One advert request and one success event for this single launch.
  EXPECT_EQ(eventCount("event_AdRequest"), 1u);
  EXPECT_EQ(eventCount("event_AdRequestSuccess"), 1u);
  const Json rows = varsk::FMDBTool::instance().queryAllAdvert();
  std::vector<long long> ids;
  for (const auto& row : rows) ids.push_back(platform::jsonInteger(row, "adid").value_or(-1));
  // Adverts 5 to 8 are stored, and the launch picture is fetched along with them.
  EXPECT_THAT(ids, ElementsAre(5, 6, 7, 8));
  EXPECT_FALSE(sim().server().requestsTo("/advSysFiles/img/launch1.png").empty());

  // The next launch's splash picks among those whose window holds now.
  auto splash = platform::make<varsk::FirstOpenVC>();
  // checkAdTimeEnd keeps only the stored adverts whose window holds now: of 5 to 8, only 5 and 6.
  splash->checkAdTimeEnd();
  std::vector<long long> shown;
  for (const auto& row : splash->adsAry())
    shown.push_back(platform::jsonInteger(row, "adid").value_or(-1));
  EXPECT_THAT(shown, ElementsAre(5, 6));
}

TEST_F(HomeTabTest, OffWifiTheStoredAdvertsStay) {
  // Off wifi the launch does not fetch the advert script, so the one row stored here beforehand
  // stays as it is.
  platform::Network::setType("4G");
  varsk::FMDBTool::instance().insertDataToAdWithAry(Json::array({{{"id", 3},
                                                                  {"img", "i"},
                                                                  {"url", "u"},
                                                                  {"begin", "b"},
                                                                  {"end", "e"},
                                                                  {"target", "t"},
                                                                  {"adTxt", "a"}}}));
  start();
  EXPECT_TRUE(sim().server().requestsTo(kAdvertPath).empty());
  EXPECT_EQ(varsk::FMDBTool::instance().queryAllAdvert().size(), 1u);
  EXPECT_EQ(eventCount("event_AdRequestSuccess"), 0u);
}

TEST_F(HomeTabTest, TheScriptsTextsAreStoredAsTheyCome) {
  struct Case {
    std::string script;
    std::vector<std::string> texts;
  };
  // A text with a quote, a semicolon and dashes is stored unchanged; an empty ads list, an object
  // without ads and a cut-off script each leave no stored rows.
  const Case cases[] = {
      {R"(var ADV_1308 = {"ads":[{"id":9,"img":"","url":"","begin":"","end":"","target":"",)"
       R"("adTxt":"x'); drop table advert; --"}],"v":1};)",
       {"x'); drop table advert; --"}},
      {R"(var ADV_1308 = {"ads":[],"v":1};)", {}},
      {"var ADV_1308 = {};", {}},
      {R"(var ADV_1308 = {"ads":[{"id":9,)", {}},
  };
  start();
  for (const auto& c : cases) {
    sim().server().answer(kAdvertPath, sim::HttpReply::text(c.script));
    // The script is fetched again after each answer changes, and settle lets the fetch finish
    // before the stored rows are read.
    home_->addServerRequest();
    settle();
    std::vector<std::string> texts;
    for (const auto& row : varsk::FMDBTool::instance().queryAllAdvert())
      texts.push_back(platform::jsonText(row, "adTxt"));
    EXPECT_EQ(texts, c.texts) << c.script;
  }
}

TEST_F(HomeTabTest, TilesOpenTheirPagesOnlyForALoggedInPlayer) {
  start();
  // Tags 8600 to 8605 are the six tiles; each asks a logged-out player to log in, and cancelling
  // leaves the navigation stack at its root.
  for (int tag = 8600; tag < 8606; ++tag) {
    ASSERT_TRUE(platform::tapView(*home_->functionView()->viewWithTag(tag)));
    EXPECT_THAT(platform::describeScreen(), HasSubstr("请您先登录")) << tag;
    ASSERT_TRUE(platform::answerAlert("取消"));
    ASSERT_TRUE(platform::expectGoneFromScreen("请您先登录"));
  }
  EXPECT_EQ(navigation()->viewControllers().size(), 1u);

  storeLogin();
  struct Case {
    int tag;
    const char* page;
  };
  // With a stored login, these two tiles push their pages and hide the tab bar.
  const Case cases[] = {{8600, "QRCodeVC"}, {8602, "RecordDetailVC"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::tapView(*home_->functionView()->viewWithTag(c.tag)));
    ASSERT_TRUE(testsupport::waitForTransitions());
    EXPECT_EQ(topClass(), c.page);
    EXPECT_TRUE(delegate_->tabBarVC()->isTabBarHidden());
    // Popped without animation and settled, so the next tap starts from the home screen.
    navigation()->popToRootViewController(false);
    settle();
  }
}

TEST_F(HomeTabTest, TheUserBarShowsTheLoginOrTheHeadImage) {
  start();
  auto bar = home_->userView();
  EXPECT_EQ(bar->frame(), (platform::Rect{0, 0, 320, 64}));
  EXPECT_FALSE(bar->loginBtn()->isHidden());
  EXPECT_TRUE(bar->userView()->isHidden());
  // 上海市 is the city shown after a default start.
  EXPECT_EQ(bar->cityLabel()->text(), "上海市");

  ASSERT_TRUE(platform::tap("登录"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  EXPECT_EQ(topClass(), "LoginVC");
  navigation()->popToRootViewController(false);
  settle();

  Json user = shelltest::userRecord();
  user["UserImage"] = sim().baseUrl() + "/advSysFiles/img/launch1.png";
  storeLogin("0", user);
  // Leaving the tab and coming back lets the bar take up the login stored meanwhile.
  ASSERT_TRUE(platform::switchTab("我的"));
  ASSERT_TRUE(platform::switchTab("首页"));
  settle();
  EXPECT_TRUE(bar->loginBtn()->isHidden());
  EXPECT_FALSE(bar->userView()->isHidden());
  // The head image comes from the sim's launch picture, so the test waits until it has loaded.
  ASSERT_TRUE(loop().runUntil([&] { return bar->headImg()->image() != nullptr; }));
  ASSERT_TRUE(platform::tapView(*bar->headImg()));
  loop().advance(platform::kScreenTransitionDuration);
  EXPECT_EQ(navigation()->viewControllers().size(), 1u) << "the head image opens nothing";

  defaults().remove("baseInfo");
  // With baseInfo removed, the logout notification alone turns the bar back to the login button,
  // with no settle in between.
  platform::NotificationCenter::defaultCenter().post("loginOutNotification_first");
  EXPECT_FALSE(bar->loginBtn()->isHidden());
  EXPECT_TRUE(bar->userView()->isHidden());
}

TEST_F(HomeTabTest, AChosenCityIsStoredAndShownAtOnce) {
  start();
  for (const char* city : {"广州市", "深圳市"}) {
    ASSERT_TRUE(platform::tap(std::string("#") + varsk::HomeView_User::kCityButtonId));
    ASSERT_TRUE(testsupport::waitForTransitions());
    auto picker =
        std::dynamic_pointer_cast<varsk::CityViewController>(navigation()->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_TRUE(delegate_->tabBarVC()->isTabBarHidden());
    const auto provinces = picker->dataAry();
    int row = 0;
    while (platform::jsonText(provinces[static_cast<std::size_t>(row)], "name") != "广东省") ++row;
    ASSERT_TRUE(platform::pickRow(row));
    ASSERT_TRUE(testsupport::waitForTransitions());
    auto cities =
        std::dynamic_pointer_cast<varsk::CityViewController>(navigation()->topViewController());
    ASSERT_TRUE(cities && cities->isSecond());
    row = 0;
    while (platform::jsonText(cities->dataAry()[static_cast<std::size_t>(row)], "name") != city)
      ++row;
    ASSERT_TRUE(platform::pickRow(row));
    ASSERT_TRUE(testsupport::waitForTransitions());
    // Picking a city returns straight to the home screen, where the label and the stored city both
    // show it.
    EXPECT_EQ(navigation()->topViewController(), home_);
    EXPECT_EQ(home_->userView()->cityLabel()->text(), city);
    EXPECT_EQ(varsk::UserLocation::stored(), city);
  }
}

TEST_F(HomeTabTest, WithoutAStoredCityTheBarLocatesTheDevice) {
  struct Case {
    const char* key;
    Json value;
    const char* city;
    int code;
  };
  // With the longitude set, a latitude setting locates the device in 成都市 and reports kCityLocated;
  // geo search turned off falls back to 上海市 and reports kLocateFailed; both cities are stored.
  const Case cases[] = {
      {platform::LocationManager::kLatitudeSetting, 30.5728, "成都市",
       varsk::HomeView_User::kCityLocated},
      {platform::GeoSearch::kAvailableSetting, false, "上海市",
       varsk::HomeView_User::kLocateFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.city);
    // The stored city and the service settings are cleared, so each case starts with nothing to
    // show.
    defaults().remove(varsk::UserLocation::kKey);
    platform::ServiceSettings::shared().reset();
    platform::ServiceSettings::shared().set(platform::LocationManager::kLongitudeSetting, 104.0668);
    platform::ServiceSettings::shared().set(c.key, c.value);
    auto bar = varsk::HomeView_User::create(platform::Rect(0, 0, 320, 64), "HomeView_User");
    auto recorder = std::make_shared<CodeRecorder>();
    bar->setDelegate(recorder);
    // Waits until the bar has reported a code, which comes only once locating has ended.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !recorder->codes.empty(); }));
    EXPECT_EQ(bar->cityLabel()->text(), c.city);
    EXPECT_EQ(varsk::UserLocation::stored(), c.city);
    EXPECT_THAT(recorder->codes, ElementsAre(c.code));
  }
  platform::ServiceSettings::shared().reset();
  platform::ServiceRecorder::shared().clear();
  start();
  // After a default start with a city stored, no location call is recorded.
  EXPECT_TRUE(platform::ServiceRecorder::shared().calls("location").empty())
      << "a stored city needs no locating";
}

TEST_F(HomeTabTest, AFirstStartShowsTheLocatedCityWithAToast) {
  platform::ServiceSettings::shared().set(platform::LocationManager::kLatitudeSetting, 30.5728);
  platform::ServiceSettings::shared().set(platform::LocationManager::kLongitudeSetting, 104.0668);
  // The location answer is delayed by this setting, so the label first shows 上海市 and then, with
  // the 定位成功 toast, 成都市.
  platform::ServiceSettings::shared().set(platform::LocationManager::kDelaySetting, 8);
  start(false);
  EXPECT_EQ(home_->userView()->cityLabel()->text(), "上海市");
  EXPECT_TRUE(platform::expectOnScreen("定位成功"));
  EXPECT_EQ(home_->userView()->cityLabel()->text(), "成都市");
}

}  // namespace
