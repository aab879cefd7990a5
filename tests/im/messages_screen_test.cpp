// The IM home: conversations with their unread counts, the notices entry, the doors to the
// other IM pages, and what the IM client's reports do to it.
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/kit/Notifications.h"
#include "app/login/LoginSettings.h"
#include "app/login/LoginVC.h"
#include "app/login/SessionRecords.h"
#include "im/chat/ChatMsgVC.h"
#include "im/friends/AddFriendVC.h"
#include "im/friends/IMFriendListVC.h"
#include "im/friends/ShowMsgListVC.h"
#include "im/messages/ChatShowListCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/Toast.h"
#include "tests/im/full_disk_vfs.h"
#include "tests/im/im_screens_fixture.h"
#include "tests/support/Snapshot.h"

namespace {

using namespace imscreens;
using ::testing::HasSubstr;
using ::testing::Not;
using varsk::ChatShowListCell;
using varsk::HomeVC_third;

class MessagesScreen : public ImScreensTest {
 protected:
  std::shared_ptr<ChatShowListCell> cell(HomeVC_third& home, int row) {
    return std::dynamic_pointer_cast<ChatShowListCell>(home.tableView()->buildCell({0, row}));
  }
  static std::optional<std::string> badge(HomeVC_third& home) {
    return home.tabBarItem()->badgeValue();
  }
  // The player logged in with `savedPassword` kept, and an IM record whose ticket a later IM
  // login has made stale.
  void loggedInWithAStaleTicket(const std::string& savedPassword) {
    varsk::Config::shared().set(varsk::kLoginPort, std::to_string(loginHost_->port()));
    storeAppSession();
    varsk::SessionRecords::saveCredentials(varsk::SessionRecords::kAppCredentials, "demo", 1,
                                           savedPassword);
    storeImSession(ssoLogin("demo", "demo1234"));
    ssoLogin("demo", "demo1234");
  }
  static std::string title(HomeVC_third& home) { return home.navigationItem()->title(); }
};

TEST_F(MessagesScreen, WithoutTheImLoginOffersTheLoginOrSaysImIsNotConnected) {
  // Neither login: the login prompt, whose "确定" opens the login screen.
  auto home = openHome();
  EXPECT_TRUE(home->tableView()->isHidden());
  EXPECT_FALSE(home->navigationItem()->leftBarButtonItem());
  EXPECT_THAT(screen(), HasSubstr("\"请您先登录\""));
  ASSERT_TRUE(platform::answerAlert("确定"));
  arrive();
  EXPECT_TRUE(top<varsk::LoginVC>());
  navigation_->popToRootViewController(false);
  arrive();

  // Only the app's login: IM is not connected.
  storeAppSession();
  openHome();
  EXPECT_THAT(screen(), HasSubstr("\"IM未连接，请重新登录\""));
  EXPECT_THAT(screen(), Not(HasSubstr("请您先登录")));
}

TEST_F(MessagesScreen, ListsConversationsWithUnreadCountsLedByTheNoticesEntry) {
  auto home = openHomeOnline();
  ASSERT_TRUE(home);
  EXPECT_EQ(home->tableView()->frame(), (platform::Rect{0, 0, 320, 504}));
  EXPECT_EQ(home->tableView()->numberOfRows(0), 0) << "nothing stored yet";
  EXPECT_FALSE(badge(*home));

  // One unanswered request and one read notice; alice wrote 99 unread, a stranger 100.
  storeNotice("10001", "1", "邮箱玩家", "邮箱玩家请求添加你为好友，快点击验证吧！", kT);
  storeNotice("10001", "3", "掌上战神", "掌上战神将你从好友列表中删除", kT + 1, true);
  for (int i = 0; i < 99; ++i) storeMessage("10001", "10011", 2, kT + i, "在吗", 0);
  for (int i = 0; i < 100; ++i) storeMessage("10001", "10099", 2, kT + 200 + i, "陌生人来信", 0);
  storeMessage("10001", "10099", 1, kT + 400, "你是谁", 1, 1);
  home->refreshAndReloadUIData();

  EXPECT_EQ(home->alertMsgNum(), 1);
  EXPECT_EQ(home->alertMsgNum2(), 2);
  ASSERT_EQ(home->tableView()->numberOfRows(0), 3);
  auto notices = cell(*home, 0);
  EXPECT_EQ(notices->lab_mid()->text(), "消息通知");
  EXPECT_FALSE(notices->lab_mid()->isHidden());
  EXPECT_TRUE(notices->lab_up()->isHidden());
  EXPECT_EQ(notices->lab_right_red()->text(), "1");
  auto stranger = cell(*home, 1);
  EXPECT_EQ(stranger->lab_up()->text(), "匿名");
  EXPECT_EQ(stranger->lab_right_red()->text(), "99+");
  EXPECT_EQ(cell(*home, 2)->lab_up()->text(), "风之女王");
  EXPECT_EQ(cell(*home, 2)->lab_right_red()->text(), "99");
  EXPECT_EQ(badge(*home), "99+") << "1 + 99 + 100";
  EXPECT_EQ(home->tableView()->rectForRow({0, 1}).size.height, 50);
  EXPECT_SCREEN_SNAPSHOT("HomeVC_third_conversations");

  // Every notice read and every message read: the entry stays, with nothing counted.
  store().updateAlertMsg(store().queryAlertMsgWithMyId("10001").front());
  for (const auto& partner : {"10011", "10099"})
    for (const auto& m : store().queryUserDetailMsgUnReadWithMyId("10001", partner))
      store().updateUserDetailMsg(m);
  home->refreshAndReloadUIData();
  EXPECT_TRUE(cell(*home, 0)->lab_right_red()->isHidden());
  EXPECT_EQ(cell(*home, 0)->lab_right_red()->text(), "");
  EXPECT_TRUE(cell(*home, 2)->lab_right_red()->isHidden());
  EXPECT_FALSE(badge(*home)) << "a total of 0 clears the badge";

  // No notices at all: the first conversation is row 0.
  for (const auto& n : store().queryAllAlertMsgWithMyId("10001")) store().deleteAlertMsg(n);
  home->refreshAndReloadUIData();
  ASSERT_EQ(home->tableView()->numberOfRows(0), 2);
  EXPECT_EQ(cell(*home, 0)->lab_up()->text(), "匿名");
}

// A damaged store set aside for a salvaged one: the list is read again from the new file, and a
// screen asking for the login stays as it is.
TEST_F(MessagesScreen, ReadsItsListAgainWhenTheStoreWasSalvaged) {
  auto home = openHomeOnline();
  ASSERT_TRUE(home);
  storeMessage("10001", "10011", 2, kT, "抢救回来的", 0);
  ASSERT_EQ(home->tableView()->numberOfRows(0), 0);
  platform::NotificationCenter::defaultCenter().post(varsk::notifications::kStoreSalvaged);
  ASSERT_EQ(home->tableView()->numberOfRows(0), 1);
  EXPECT_EQ(cell(*home, 0)->lab_down()->text(), "抢救回来的");
}

TEST_F(MessagesScreen, RowsAndBarButtonsOpenTheOtherImPages) {
  auto home = openHomeOnline();
  storeNotice("10001", "4", "铁壁守卫", "铁壁守卫通过了你的好友验证请求", kT);
  storeMessage("10001", "10011", 2, kT + 1, "你好");
  storeMessage("10001", "10099", 2, kT + 2, "陌生人来信");
  home->refreshAndReloadUIData();

  ASSERT_TRUE(platform::pickRow(0));
  arrive();
  EXPECT_TRUE(top<varsk::ShowMsgListVC>());
  EXPECT_TRUE(top<varsk::ShowMsgListVC>()->hidesBottomBarWhenPushed());
  ASSERT_TRUE(platform::goBack());
  arrive();

  // A partner who is no friend: the chat opens with nothing known of them.
  ASSERT_TRUE(platform::pickRow(1));
  arrive();
  auto chat = top<varsk::ChatMsgVC>();
  ASSERT_TRUE(chat);
  EXPECT_FALSE(chat->person().userID);
  ASSERT_TRUE(platform::goBack());
  arrive();
  ASSERT_TRUE(platform::pickRow(2));
  arrive();
  ASSERT_TRUE(top<varsk::ChatMsgVC>());
  EXPECT_EQ(top<varsk::ChatMsgVC>()->person().userName, "风之女王");
  ASSERT_TRUE(platform::goBack());
  arrive();

  ASSERT_TRUE(platform::tap("imfriend"));
  arrive();
  EXPECT_TRUE(top<varsk::IMFriendListVC>());
  ASSERT_TRUE(platform::goBack());
  arrive();
  ASSERT_TRUE(platform::tap("imaddfriend.png"));
  arrive();
  EXPECT_TRUE(top<varsk::AddFriendVC>());
  ASSERT_TRUE(platform::goBack());
  arrive();

  // Deleting a conversation removes all of it; the notices entry cannot be deleted.
  EXPECT_FALSE(home->tableView()->swipeToDelete({0, 0}));
  ASSERT_TRUE(platform::deleteRow(2));
  EXPECT_TRUE(store().queryAllUserDetailMsgWithMyId("10001", "10011", 0).empty());
  EXPECT_EQ(home->tableView()->numberOfRows(0), 2);
}

TEST_F(MessagesScreen, FollowsTheImClientsReports) {
  auto home = openHomeOnline();
  EXPECT_THAT(screen(), Not(HasSubstr("hud: spinner")));

  // Each of these reloads from the store.
  for (int code : {8, 15, 16, 20, 25, 26, 27, 28}) {
    storeMessage("10001", "10011", 2, kT + code, "第" + std::to_string(code) + "条", 0);
    home->statusForIM(code, std::nullopt, std::nullopt);
    EXPECT_EQ(home->dataAry().at(0).value("msgStr", ""), "第" + std::to_string(code) + "条")
        << code;
  }
  storeMessage("10001", "10011", 2, kT + 100, "不刷新", 0);
  home->statusForIM(23, std::nullopt, std::nullopt);
  EXPECT_NE(home->dataAry().at(0).value("msgStr", ""), "不刷新");

  // A lookup that is never answered: the spinner goes by itself.
  home->statusForIM(1, std::nullopt, std::nullopt);
  EXPECT_EQ(home->navigationItem()->title(), "连接中...");
  EXPECT_THAT(screen(), HasSubstr("hud: spinner"));
  loop().advance(varsk::IMReplyWait::kLongestWait + 1);
  EXPECT_THAT(screen(), Not(HasSubstr("hud: spinner")));

  // Logged in elsewhere: the list goes and the alert says why.
  home->statusForIM(24, std::nullopt, std::nullopt);
  EXPECT_TRUE(home->tableView()->isHidden());
  EXPECT_FALSE(home->navigationItem()->rightBarButtonItem());
  EXPECT_THAT(screen(), HasSubstr("\"IM未连接，请重新登录\""));
}

// A refused login is tried afresh once with the saved login; only when that fails too is the
// player told, under the screen's own title, and the screen starts IM again when it shows again.
TEST_F(MessagesScreen, ARefusedLoginIsTriedAfreshOnceThenTold) {
  loggedInWithAStaleTicket("changed99");
  auto home = openHome();
  ASSERT_TRUE(platform::expectOnScreen("\"IM未连接，请重新登录\""));
  EXPECT_EQ(title(*home), HomeVC_third::kTitle);
  EXPECT_EQ(spinners(), 0u);
  EXPECT_EQ(received(IMCommand::Login, kDemo), 1u) << "the fresh login failed before IM";
  ASSERT_TRUE(platform::answerAlert("知道了"));

  // Logged in again: shown again, the screen starts IM and goes online.
  storeImSession(ssoLogin("demo", "demo1234"));
  navigation_->popToRootViewController(false);
  arrive();
  navigation_->pushViewController(home, false);
  arrive();
  ASSERT_TRUE(waitUntil([&] { return received(IMCommand::EndFriendList, kDemo) == 1; }));
  EXPECT_EQ(received(IMCommand::Login, kDemo), 2u);
  EXPECT_EQ(title(*home), HomeVC_third::kTitle);
  EXPECT_FALSE(home->tableView()->isHidden());
}

// A stale ticket on a launch whose store could not be read for a full disk: the screen is
// titled from the start, says why its list is empty, and the fresh login brings IM online.
TEST_F(MessagesScreen, AStaleTicketOnAFullDiskIsReplacedUnderTheScreensTitle) {
  imtest::FullDisk full;
  loggedInWithAStaleTicket("demo1234");
  auto home = platform::make<HomeVC_third>();
  home->view();
  EXPECT_EQ(title(*home), HomeVC_third::kTitle) << "before the IM client reports anything";
  navigation_->pushViewController(home, false);
  arrive();
  ASSERT_TRUE(platform::Toast::current());
  EXPECT_EQ(platform::Toast::current()->text(), HomeVC_third::kUnreadableText);
  // The end of the friend list goes out once the screen has had its report.
  ASSERT_TRUE(waitUntil([&] { return received(IMCommand::EndFriendList, kDemo) == 1; }));
  EXPECT_EQ(title(*home), HomeVC_third::kTitle);
  EXPECT_EQ(received(IMCommand::Login, kDemo), 2u);
  EXPECT_TRUE(im().tcpClient().socketConnectStatus());
  EXPECT_THAT(screen(), Not(HasSubstr("IM未连接")));
}

}  // namespace
