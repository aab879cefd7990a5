/*
 * Checks the encyclopedia tab's home screen: its grouped table of five entries in two sections,
 * how a reused cell is reset, that a tapped row does not stay selected, and which page each row
 * pushes. The fixture launches the app, switches to the encyclopedia tab and keeps the root
 * controller of that tab's navigation controller as the screen. cell() builds a cell through the
 * table's own data source, so it checks what the data source produces rather than what is
 * currently laid out on screen.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/widgets/HomeCell_fourth.h"
#include "encyclopedia/HomeVC_fifth.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "tests/support/PictureName.h"
#include "tests/support/ShellTest.h"
#include "tests/support/WaitUntil.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class EncyclopediaTabTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    launchAndSettle();
    ASSERT_TRUE(testsupport::expectArrived("tabs:"));
    ASSERT_TRUE(platform::switchTab("百科"));
    // Index 2 of the tab bar's controllers is the encyclopedia tab's navigation controller; the
    // assertion below fails if its root is not the expected home screen class.
    auto nav = std::static_pointer_cast<platform::NavigationController>(
        delegate_->tabBarVC()->viewControllers().at(2));
    screen = std::dynamic_pointer_cast<varsk::HomeVC_fifth>(nav->viewControllers().front());
    ASSERT_TRUE(screen);
  }
  // Arguments are (section, row), while platform::pickRow takes (row, section); mixing the two
  // orders picks a different entry.
  std::shared_ptr<varsk::HomeCell_fourth> cell(int section, int row) {
    return std::dynamic_pointer_cast<varsk::HomeCell_fourth>(
        screen->tableView()->buildCell({section, row}));
  }
  std::shared_ptr<varsk::HomeVC_fifth> screen;
};

TEST_F(EncyclopediaTabTest, FiveEntriesInTwoGroups) {
  auto& table = *screen->tableView();
  EXPECT_EQ(table.style(), platform::TableViewStyle::Grouped);
  // The table fills the width and is 568 - 49 = 519 points tall.
  EXPECT_EQ(table.frame(), (platform::Rect{0, 0, 320, 568 - 49}));
  ASSERT_EQ(table.numberOfSections(), 2);
  EXPECT_EQ(table.numberOfRows(0), 3);
  EXPECT_EQ(table.numberOfRows(1), 2);
  std::vector<std::string> titles, pictures;
  // The index paths are visited in table order, so titles and pictures line up with the
  // ElementsAre lists below.
  for (auto [s, r] : std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}) {
    auto c = cell(s, r);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->reuseIdentifier(), "HomeCell_Fourth_ID");
    titles.push_back(c->lab_mid()->text());
    pictures.push_back(testsupport::pictureName(c->imgView_left()->image()));
    EXPECT_EQ(c->accessoryType(), platform::TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(table.rectForRow({s, r}).height(), 45);
  }
  EXPECT_THAT(titles, ElementsAre("魂器资料", "英雄", "物品", "绝世名将榜", "武勋神将榜"));
  EXPECT_THAT(pictures, ElementsAre("bk1.png", "bk2.png", "bk3.png", "bk4.png", "bk5.png"));
  // The two sections have different header heights (20, then 10). Only the second section's footer
  // height is checked.
  EXPECT_EQ(table.rectForHeader(0).height(), 20);
  EXPECT_EQ(table.rectForHeader(1).height(), 10);
  EXPECT_EQ(table.rectForFooter(1).height(), 10);
  std::string screenText = platform::describeScreen();
  EXPECT_THAT(screenText, HasSubstr("\"Varsk百科\""));
  EXPECT_THAT(screenText, HasSubstr("\"武勋神将榜\""));
}

// Badge and detail text are forced onto a visible cell. After reloadData, every visible cell must
// come back hidden and empty, so cell setup has to clear both labels and not just skip setting
// them.
TEST_F(EncyclopediaTabTest, NoBadgeOrDetailShowsEvenOnAReusedCell) {
  auto& table = *screen->tableView();
  table.layoutIfNeeded();
  auto shown = std::dynamic_pointer_cast<varsk::HomeCell_fourth>(table.cellForRow({0, 0}));
  ASSERT_TRUE(shown);
  shown->lab_right_red()->setHidden(false);
  shown->lab_right_red()->setText("9");
  shown->lab_right()->setHidden(false);
  shown->lab_right()->setText("详情");
  table.reloadData();
  table.layoutIfNeeded();
  for (const auto& visible : table.visibleCells()) {
    auto c = std::dynamic_pointer_cast<varsk::HomeCell_fourth>(visible);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->lab_right_red()->isHidden());
    EXPECT_EQ(c->lab_right_red()->text(), "");
    EXPECT_TRUE(c->lab_right()->isHidden());
    EXPECT_EQ(c->lab_right()->text(), "");
  }
}

TEST_F(EncyclopediaTabTest, ATappedRowIsNoLongerSelected) {
  // pickRow(1, 1) is row 1 of section 1, the second ranking row.
  ASSERT_TRUE(platform::pickRow(1, 1));
  ASSERT_TRUE(testsupport::waitForTransitions());
  EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());
}

TEST_F(EncyclopediaTabTest, TheHeroItemAndRankingRowsPushAFreshPageWithoutTheTabBar) {
  auto nav = screen->navigationController();
  struct Case {
    int section, row;
    const char* page;
  };
  // Row 0 of section 0 is left out; each case names the class of the page its row pushes.
  const Case cases[] = {
      {0, 1, "HomeVC_hero"}, {0, 2, "HomeVC_prop"}, {1, 0, "Sort_first"}, {1, 1, "Sort_second"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.section) + "." + std::to_string(c.row));
    std::shared_ptr<platform::ViewController> earlier;
    // Each row is picked twice; EXPECT_NE against the previous page proves a new instance is
    // pushed each time.
    for (int time = 0; time < 2; ++time) {
      ASSERT_TRUE(platform::pickRow(c.row, c.section));
      ASSERT_TRUE(testsupport::waitForTransitions());
      auto page = nav->topViewController();
      ASSERT_TRUE(page);
      EXPECT_EQ(page->className(), c.page);
      EXPECT_NE(page, earlier) << "each choice makes a new page";
      EXPECT_TRUE(page->hidesBottomBarWhenPushed());
      EXPECT_THAT(platform::describeScreen(), Not(HasSubstr("tabs:")));
      earlier = page;
      // The page's loading indicator must be gone before going back; otherwise goBack can run
      // while the page is still busy.
      settle();
      ASSERT_TRUE(platform::expectGoneFromScreen("hud:"));
      ASSERT_TRUE(platform::goBack());
      ASSERT_TRUE(testsupport::waitForTransitions());
      EXPECT_THAT(platform::describeScreen(), HasSubstr("tabs:"));
    }
  }
}

}  // namespace
