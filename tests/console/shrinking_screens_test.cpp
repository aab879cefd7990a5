// The app's scrolling screens, each scrolled down and then made shorter (a link to a shorter
// page, a refresh, a filter, another category): what is left shows from its top, every part of
// it stays in the player's reach, and the console says only what the shot draws.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/kit/MinePageSettings.h"
#include "app/location/UserLocation.h"
#include "console/Console.h"
#include "encyclopedia/rank/RankPageSettings.h"
#include "platform/testing/ScreenScan.h"
#include "platform/ui/NavigationBar.h"
#include "tests/support/ShellTest.h"

using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

struct ShrinkingScreen {
  std::string name;
  // Reaches the screen and scrolls it down.
  std::vector<std::string> path;
  // Makes what it shows shorter.
  std::vector<std::string> shorter;
  // What shows at the top of what is left, and at its end.
  std::string top, end;
  bool loggedIn = false;
  // Pages the sim answers instead of its own, by path.
  std::vector<std::pair<std::string, std::string>> pages = {};
};

void PrintTo(const ShrinkingScreen& row, std::ostream* out) { *out << row.name; }

// A ranking long enough to scroll, whose link leads to a short page.
constexpr const char* kLongRanking =
    "<html><head><title>武勋神将榜</title></head><body><h1>武勋神将榜</h1>"
    "<div style=\"height:1500px\">战队武勋排行</div>"
    "<p><a href=\"/DaDizOza/apprank/rules\">榜单规则</a></p></body></html>";
constexpr const char* kShortRules =
    "<html><head><title>榜单规则</title></head><body><h1>榜单规则</h1>"
    "<p>每周一结算。</p></body></html>";

class ShrinkingScreensTest : public shelltest::ShellTest,
                             public ::testing::WithParamInterface<ShrinkingScreen> {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The sim's static host stands in for the sites the pages come from, as with --sim-ports.
    const std::string base = sim().baseUrl();
    const std::string host = base.substr(base.find("//") + 2);
    auto& config = varsk::Config::shared();
    for (const auto* setting :
         {&varsk::kActivityWebHost, &varsk::kScoreWebHost, &varsk::kMemoirWebHost})
      config.set(*setting, host);
    config.set(varsk::kPageViewWebHost, host + "/pageview");
  }

  std::string run(const std::string& line) {
    console.execute(line);
    std::string text = out.str();
    out.str("");
    return text;
  }

  // Whatever the screen says it shows lies below the navigation bar, where the shot draws it.
  static void expectNothingSaidUnderTheBar() {
    platform::ScreenScan scan(*platform::Window::keyWindow());
    if (!scan.navigationBar()) return;
    const auto& bar = *scan.navigationBar();
    const double barBottom = bar.convertRectToWindow(bar.bounds()).maxY();
    for (const auto& e : scan.content())
      EXPECT_GE(e.frame.minY(), barBottom - 0.5) << platform::ScreenScan::describe(e);
  }

  std::ostringstream out;
  console::Console console{out, 5};
};

TEST_P(ShrinkingScreensTest, WhatIsLeftShowsFromItsTopAndStaysInReach) {
  const ShrinkingScreen& row = GetParam();
  for (const auto& [path, page] : row.pages) {
    sim::HttpReply reply = sim::HttpReply::text(page);
    reply.contentType = "text/html; charset=utf-8";
    sim().server().route("GET", path, [reply](const auto&) { return reply; });
  }
  if (row.loggedIn) storeLogin();
  defaults().set("isOpened", "1");
  varsk::UserLocation::store("上海市");
  defaults().synchronize();
  console.launch(makeDelegate());
  for (const auto& line : row.path) ASSERT_THAT(run(line), Not(HasSubstr("failed"))) << line;
  for (const auto& line : row.shorter) ASSERT_THAT(run(line), Not(HasSubstr("failed"))) << line;

  const std::string shown = run("screen");
  EXPECT_THAT(shown, HasSubstr(row.top)) << "from its top";
  EXPECT_THAT(shown, Not(HasSubstr(" above\n")));
  expectNothingSaidUnderTheBar();
  EXPECT_THAT(run("scroll top"), AnyOf(StartsWith("failed: what is on screen shows whole"),
                                       HasSubstr("is at its top already")))
      << "nothing left above";
  EXPECT_THAT(run("scroll to " + row.end), HasSubstr(row.end));
  EXPECT_THAT(run("scroll to " + row.top), HasSubstr(row.top));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShrinkingScreensTest,
    ::testing::Values(
        ShrinkingScreen{"RecordToAMatch",
                        {"tab 我的", "tap btn_next.png", "scroll down"},
                        {"link 0"},
                        "h1 \"战局详情\"",
                        "用时31分钟。\"",
                        true},
        ShrinkingScreen{
            "MemoirSharePageToAMatch",
            {"show HappyShareDetailVC /scorewebapp/score/index?key=VlJLI1NDT1JFNSF8MTAwMDF8M3w=",
             "scroll down"},
            {"tap 战局详情"},
            "h1 \"战局详情\"",
            "用时31分钟。\"",
            true},
        ShrinkingScreen{
            "RankingToItsRules",
            {"tab 百科", "tap 武勋神将榜", "scroll down"},
            {"tap 榜单规则"},
            "h1 \"榜单规则\"",
            "\"每周一结算。\"",
            false,
            {{"/DaDizOza/apprank/jssj", kLongRanking}, {"/DaDizOza/apprank/rules", kShortRules}}},
        ShrinkingScreen{"NewsRefreshedToItsFirstPage",
                        {"tab 资讯", "more", "more", "scroll down"},
                        {"pull"},
                        "row 0.0: picture 180x120 | \"版本前瞻：1项新内容抢先看\"",
                        "more \"点击或上拉加载更多\""},
        ShrinkingScreen{"NewsOfAnotherCategory",
                        {"tab 资讯", "scroll down"},
                        {"item 1"},
                        "row 0.0: picture 180x120 | \"停服维护公告（第1期）\"",
                        "more \"已经全部加载完毕\""},
        ShrinkingScreen{"MyActivitiesNarrowedToTheEnded",
                        {"tab 我的", "row 0.2", "scroll down"},
                        {"tap more.png", "tap 已结束"},
                        "row 0.0: picture 600x400 | picture gray_activity.png",
                        "more \"已经全部加载完毕\"",
                        true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
