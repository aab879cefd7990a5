// What the console says of the app's own screens where the view cuts, hides or names things in
// its own way: a page that does not scroll, buttons known by their place, names cut by the
// screen's edge, a tab's first page.

#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/location/UserLocation.h"
#include "console/Console.h"
#include "tests/support/ShellTest.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct Step {
  std::string line;
  std::vector<std::string> reads;
  std::vector<std::string> never = {};
};
struct Row {
  std::string name;
  std::vector<std::string> path;
  std::vector<Step> steps;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class AppScreenWordsTest : public shelltest::ShellTest, public ::testing::WithParamInterface<Row> {
 protected:
  std::string run(const std::string& line) {
    console.execute(line);
    std::string text = out.str();
    out.str("");
    return text;
  }

  std::ostringstream out;
  console::Console console{out, 5};
};

TEST_P(AppScreenWordsTest, SaysWhatTheScreenShows) {
  defaults().set("isOpened", "1");
  varsk::UserLocation::store("上海市");
  defaults().synchronize();
  console.launch(makeDelegate());
  for (const auto& line : GetParam().path) {
    ASSERT_THAT(run(line), Not(HasSubstr("failed"))) << line;
    // On the tests' clock the console gives what comes from outside a moment of real time a
    // step, which a busy machine may overrun: the steps read the screen once its pages are in,
    // with their pictures.
    ASSERT_TRUE(testsupport::waitForPages()) << line;
  }
  for (const auto& step : GetParam().steps) {
    const std::string said = run(step.line);
    for (const auto& text : step.reads) EXPECT_THAT(said, HasSubstr(text)) << step.line;
    for (const auto& text : step.never) EXPECT_THAT(said, Not(HasSubstr(text))) << step.line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AppScreenWordsTest,
    ::testing::Values(
        Row{"NewsPageCutOff",
            {"tab 资讯", "item 3", "tap 春季联赛第1轮战报", "expect 第二局"},
            // The paragraph below the last line in view is not said, as the shot does not
            // draw it: only the margin of its first line lies on screen.
            {{"screen",
              {"一波推平。\"\n", "  … 1,742 px more below, cut off: the page does not scroll\n"},
              {"决胜局"}},
             {"scroll down",
              {"failed: the page does not scroll: its 1,742 px below stay out of view (link N "
               "follows a link there; link lists them)\n"}},
             {"scroll to B组",
              {"failed: \"B组\" is on the page below the view: the page does not "
               "scroll"}},
             {"tap 下一篇",
              {"failed: link 0 \"下一篇：春季联赛第2轮战报\" lies below the part of the page the "
               "view shows, and the page does not scroll (link 0 follows it)\n"}},
             {"link", {"0 \"下一篇：春季联赛第2轮战报\" http://"}, {"navigation:"}}}},
        Row{"AButtonByItsPlace",
            {"tab 资讯", "tap 视频", "expect 宣传片第1部"},
            {{"tap 宣传片第1部",
              {"(the tap landed on [] (button 1 of row 0.0))\n"},
              {"(the tap landed on [])"}}}},
        // The strip reloads its items as the tap selects one: the item is said as it was.
        Row{"AnItemByItsText",
            {"tab 资讯", "expect \"攻略\""},
            {{"tap 攻略", {"(the tap landed on item 0.4)\n"}, {"the box"}}}},
        Row{"ATabsFirstPage",
            {"tab 资讯"},
            {{"back",
              {"failed: the navigation bar has no back button: this is the first page of the tab "
               "\"资讯\": nothing lies behind it (tab TITLE goes to another tab)\n"}}}},
        Row{"NamesCutByTheScreensEdge",
            {"tab 百科", "tap 英雄", "expect 白羽射手"},
            {{"screen", {"\"碧水谋士\" (cut)\n", "\"白羽射手\" (cut)\n", "\"烈风骑\"\n"}}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
