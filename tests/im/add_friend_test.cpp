// Adding a friend: the nickname search through the IM server, the confirmation, the request's
// toasts, and a search nobody answers.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "im/friends/AddFriendVC.h"
#include "platform/ui/TableViewCell.h"
#include "shared/im/IMFrameBuilder.h"
#include "tests/im/im_screens_fixture.h"
#include "tests/support/Snapshot.h"

namespace {

using namespace imscreens;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using varsk::AddFriendVC;

class AddFriend : public ImScreensTest {
 protected:
  std::shared_ptr<AddFriendVC> openAddFriend() {
    openHomeOnline();
    EXPECT_TRUE(platform::tap("imaddfriend.png"));
    arrive();
    return top<AddFriendVC>();
  }
  bool search(AddFriendVC& page, const std::string& nickname) {
    const std::size_t before = received(IMCommand::SearchUser, kDemo);
    if (!platform::type(AddFriendVC::kPlaceholder, nickname + "\n")) return false;
    return waitUntil([&] { return received(IMCommand::SearchUser, kDemo) > before; }) &&
           waitUntil([&] { return !page.dataAry().empty(); }, 3);
  }
};

TEST_F(AddFriend, FindsPlayersByNicknameAndAsksTheChosenOne) {
  auto page = openAddFriend();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->tableView()->frame(), (platform::Rect{0, 44, 320, 460}));
  ASSERT_TRUE(search(*page, "铁壁守卫"));
  EXPECT_THAT(page->dataAry(), ElementsAre("铁壁守卫"));
  ASSERT_EQ(page->dataAddAry().size(), 1u);
  EXPECT_THAT(screen(), Not(HasSubstr("hud: spinner")));
  EXPECT_SCREEN_SNAPSHOT("AddFriendVC_found");
  auto cell = page->tableView()->buildCell({0, 0});
  EXPECT_EQ(cell->imageView()->transform(), platform::AffineTransform::scale(0.35, 0.35));
  EXPECT_EQ(page->tableView()->rectForRow({0, 0}).size.height, 56);

  // "取消" sends nothing.
  ASSERT_TRUE(platform::pickRow(0));
  EXPECT_THAT(screen(), HasSubstr("\"您确定发出好友验证请求吗？\""));
  ASSERT_TRUE(platform::answerAlert("取消"));
  idle();
  loop().advance(1);
  EXPECT_EQ(received(IMCommand::AddFriend, kDemo), 0u);

  // "确定" asks; bob agrees; the result shows two seconds after it came, the loop running on.
  auto bob = startOther(ssoLogin("bob", "bob2024pw"));
  ASSERT_TRUE(platform::pickRow(0));
  ASSERT_TRUE(platform::answerAlert("确定"));
  ASSERT_TRUE(platform::expectOnScreen("hud: \"已发出好友验证请求\""));
  ASSERT_TRUE(waitFor(*bob.status, imstatus::kFriendRequestReceived));
  auto request = store().queryAlertMsgWithMyId("10012").at(0);
  ASSERT_EQ(bob.client->addedFriendReturnWithData(*request.userData, 0), varsk::IMSendResult::Sent);
  ASSERT_TRUE(waitUntil(
      [&] { return store().queryFriendInfoWithUserID("10012", "10001").userID.has_value(); }));
  loop().advance(0.5);
  EXPECT_THAT(screen(), Not(HasSubstr("添加好友成功"))) << "not before two seconds";
  ASSERT_TRUE(platform::expectOnScreen("hud: \"添加好友成功\""));

  // Asking a friend again: nothing goes out.
  ASSERT_TRUE(platform::expectGoneFromScreen("添加好友成功"));
  ASSERT_TRUE(platform::pickRow(0));
  ASSERT_TRUE(platform::answerAlert("确定"));
  EXPECT_TRUE(platform::expectOnScreen("hud: \"你们已经是好友关系\""));
}

TEST_F(AddFriend, EachSearchStartsAnEmptyListAndKeepsRepliesInOrder) {
  auto page = openAddFriend();
  ASSERT_TRUE(search(*page, "铁壁守卫"));
  // The second search's status 11 empties the list before its replies.
  page->statusForIM(11, std::nullopt, std::nullopt);
  EXPECT_THAT(page->dataAry(), IsEmpty());
  EXPECT_THAT(page->dataAddAry(), IsEmpty());
  // The emptied list is drawn: no row of the first search stays to be tapped.
  EXPECT_EQ(page->tableView()->numberOfRows(0), 0);
  EXPECT_THAT(screen(), Not(HasSubstr("row 0.0")));
  page->statusForIM(12, Bytes{1}, std::string("甲"));
  page->statusForIM(12, Bytes{2}, std::string(""));  // not listed
  page->statusForIM(12, Bytes{3}, std::string("乙"));
  EXPECT_THAT(page->dataAry(), ElementsAre("甲", "乙"));
  EXPECT_THAT(page->dataAddAry(), ElementsAre(Bytes{1}, Bytes{3}));

  // Cancelling empties the text and, with it, the list.
  ASSERT_TRUE(platform::type("铁壁守卫", "丙"));
  ASSERT_TRUE(platform::tap("取消"));
  EXPECT_EQ(page->searchBar()->text(), "");
  EXPECT_THAT(page->dataAry(), IsEmpty());

  // A reply that never comes: the spinner goes by itself.
  page->statusForIM(11, std::nullopt, std::nullopt);
  loop().drain();
  EXPECT_THAT(screen(), HasSubstr("hud: spinner"));
  loop().advance(varsk::IMReplyWait::kLongestWait + 1);
  EXPECT_THAT(screen(), Not(HasSubstr("hud: spinner")));

  // A connection restart leaves for the root.
  page->statusForIM(1, std::nullopt, std::nullopt);
  arrive();
  EXPECT_EQ(depth(), 1u);
}

// Without the link neither a search nor a request goes out, and the player is told.
TEST_F(AddFriend, WithoutTheLinkSearchesAndRequestsSaySo) {
  storeImSession({"10001", "c3Q=", "DemoPlayer"});
  auto page = platform::make<AddFriendVC>();
  navigation_->pushViewController(page, false);
  arrive();
  ASSERT_TRUE(platform::type(AddFriendVC::kPlaceholder, "铁壁守卫\n"));
  EXPECT_THAT(screen(), HasSubstr("hud: \"网络错误\""));
  EXPECT_THAT(screen(), Not(HasSubstr("hud: spinner")));
  loop().advance(2.5);

  // A player found before the link went down.
  page->statusForIM(12, Bytes(varsk::IMFrameBuilder::kSearchReplyUsed, 0), std::string("铁壁守卫"));
  ASSERT_TRUE(platform::pickRow(0));
  ASSERT_TRUE(platform::answerAlert("确定"));
  EXPECT_THAT(screen(), HasSubstr("hud: \"网络错误\""));
}

}  // namespace
