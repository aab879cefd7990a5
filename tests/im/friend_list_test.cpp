// The friend list: alphabetical sections with an index, the name filter, deletion through the
// IM server, and the spinner that no report leaves up for good.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "im/chat/ChatMsgVC.h"
#include "im/friends/FriendListCell.h"
#include "im/friends/IMFriendListVC.h"
#include "tests/im/im_screens_fixture.h"
#include "tests/support/PictureName.h"
#include "tests/support/Snapshot.h"

namespace {

using namespace imscreens;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using varsk::IMFriendListVC;

class FriendList : public ImScreensTest {
 protected:
  std::shared_ptr<IMFriendListVC> openList() {
    openHomeOnline();
    EXPECT_TRUE(platform::tap("imfriend"));
    arrive();
    return top<IMFriendListVC>();
  }
  // Replaces demo's stored friends.
  static void storeFriends(const std::vector<std::pair<std::string, std::string>>& friends) {
    std::vector<varsk::Person> list;
    for (const auto& [id, name] : friends) list.push_back(friendRow("10001", id, name));
    store().insertFriendDataWithData(list, "10001");
  }
  static std::vector<std::string> names(const IMFriendListVC& page) {
    std::vector<std::string> out;
    for (const auto& section : page.sectionIndexAry())
      for (const auto& p : section) out.push_back(p.userName.value_or(""));
    return out;
  }
};

TEST_F(FriendList, GroupsFriendsUnderTheirInitialsWithAnIndex) {
  auto page = openList();
  ASSERT_TRUE(page);
  EXPECT_THAT(names(*page), ElementsAre("风之女王")) << "the list the server sent";
  storeFriends({{"10012", "铁壁守卫"},
                {"10013", "Carol"},
                {"10014", "阿狸"},
                {"10015", "8号"},
                {"10016", "Bob"},
                {"10017", "安琪"}});
  page->getDataFromLoalWithKey(std::nullopt);
  EXPECT_THAT(page->sectionTitleAry(), ElementsAre("🔍", "A", "B", "C", "T", "#"));
  EXPECT_THAT(names(*page), ElementsAre("阿狸", "安琪", "Bob", "Carol", "铁壁守卫", "8号"));
  EXPECT_EQ(page->tableView()->numberOfSections(), 5);
  EXPECT_EQ(page->tableView()->frame(), (platform::Rect{0, 44, 320, 460}));
  EXPECT_EQ(page->tableView()->rectForRow({0, 0}).size.height, 56);
  EXPECT_SCREEN_SNAPSHOT("IMFriendListVC_sections");

  auto cell =
      std::dynamic_pointer_cast<varsk::FriendListCell>(page->tableView()->buildCell({3, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->lab_name()->text(), "铁壁守卫");
  EXPECT_EQ(testsupport::pictureName(cell->imageView_friend()->image()), "chat_person.png")
      << "no head image";

  // The search symbol shows the top of the table and picks no section; a letter its section.
  auto& table = *page->tableView();
  table.setContentOffset({0, 120});
  ASSERT_TRUE(platform::tapSectionIndex("🔍"));
  EXPECT_EQ(table.contentOffset().y, 0);
  EXPECT_EQ(page->sectionForSectionIndexTitle(table, "🔍", 0), -1);
  EXPECT_EQ(page->sectionForSectionIndexTitle(table, "C", 3), 2);

  // Status 10 after a list was shown: nothing left, only the search symbol.
  page->statusForIM(10, std::nullopt, std::nullopt);
  EXPECT_THAT(page->sectionTitleAry(), ElementsAre("🔍"));
  EXPECT_EQ(page->tableView()->numberOfSections(), 0);
}

TEST_F(FriendList, FiltersByNameAsThePlayerTypes) {
  auto page = openList();
  storeFriends({{"10012", "铁壁守卫"}, {"10013", "守望者"}, {"10014", "阿狸"}});
  page->getDataFromLoalWithKey(std::nullopt);

  ASSERT_TRUE(platform::type("搜索", "守"));
  EXPECT_THAT(names(*page), ElementsAre("守望者", "铁壁守卫"));
  EXPECT_TRUE(page->searchBar()->showsCancelButton());
  ASSERT_TRUE(platform::type("", "望"));
  EXPECT_THAT(names(*page), ElementsAre("守望者"));
  // Deleting character by character ends with everyone: the empty key matches all.
  ASSERT_TRUE(platform::deleteBackward(2));
  EXPECT_EQ(names(*page).size(), 3u);

  // The search key keeps the filter; ending with a text keeps it too.
  ASSERT_TRUE(platform::type("", "铁\n"));
  EXPECT_THAT(names(*page), ElementsAre("铁壁守卫"));
  EXPECT_FALSE(page->searchBar()->showsCancelButton());
  EXPECT_FALSE(page->searchBar()->isFirstResponder());

  // Cancel empties the text, and ending with an empty text lists everyone again.
  ASSERT_TRUE(platform::type("铁", "阿"));
  ASSERT_TRUE(platform::tap("取消"));
  EXPECT_EQ(page->searchBar()->text(), "");
  EXPECT_EQ(names(*page).size(), 3u);
}

TEST_F(FriendList, DeletesThroughTheServerAndOpensChats) {
  auto page = openList();
  ASSERT_THAT(names(*page), ElementsAre("风之女王"));

  ASSERT_TRUE(platform::pickRow(0));
  arrive();
  ASSERT_TRUE(top<varsk::ChatMsgVC>());
  EXPECT_EQ(top<varsk::ChatMsgVC>()->person().userID, "10011");
  ASSERT_TRUE(platform::goBack());
  arrive();
  EXPECT_EQ(varsk::IMDravTool::sharedInstance().statusIMDelegate().get(),
            static_cast<varsk::IMStatusDelegate*>(page.get()))
      << "back from the chat, the list hears the reports again";

  ASSERT_TRUE(platform::deleteRow(0));
  ASSERT_TRUE(platform::expectOnScreen("hud: \"删除成功\""));
  EXPECT_THAT(screen(), Not(HasSubstr("hud: spinner")));
  EXPECT_TRUE(names(*page).empty());
  EXPECT_THAT(imServer().friendsOf(kDemo), ::testing::IsEmpty());
}

TEST_F(FriendList, ASpinnerWithoutItsReportGoesByItself) {
  // Offline, so that no report of the IM client comes in between.
  storeImSession({"10001", "c3Q=", "DemoPlayer"});
  storeFriends({{"10011", "风之女王"}});
  auto page = platform::make<IMFriendListVC>();
  navigation_->pushViewController(page, false);
  arrive();
  for (int code : {7, 18}) {
    page->statusForIM(code, std::nullopt, std::nullopt);
    loop().drain();
    EXPECT_THAT(screen(), HasSubstr("hud: spinner")) << code;
    loop().advance(varsk::IMReplyWait::kLongestWait - 1);
    EXPECT_THAT(screen(), HasSubstr("hud: spinner")) << code;
    loop().advance(2);
    EXPECT_THAT(screen(), Not(HasSubstr("hud: spinner"))) << code;
  }
  // A failed deletion keeps the friend and says so.
  page->statusForIM(19, std::nullopt, std::string("删除失败"));
  EXPECT_THAT(screen(), HasSubstr("hud: \"删除失败\""));
  EXPECT_THAT(names(*page), ElementsAre("风之女王"));
}

// Without the link nothing goes out: the friend stays and the player is told.
TEST_F(FriendList, ADeletionWithoutTheLinkKeepsTheFriendAndSaysSo) {
  storeImSession({"10001", "c3Q=", "DemoPlayer"});
  storeFriends({{"10011", "风之女王"}});
  auto page = platform::make<IMFriendListVC>();
  navigation_->pushViewController(page, false);
  arrive();
  ASSERT_TRUE(platform::deleteRow(0));
  EXPECT_THAT(screen(), HasSubstr("hud: \"删除失败\""));
  EXPECT_THAT(screen(), Not(HasSubstr("hud: spinner")));
  EXPECT_THAT(names(*page), ElementsAre("风之女王"));
}

}  // namespace
