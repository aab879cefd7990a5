/*
 * Drives the account operations menu against the simulated service and checks what it shows and
 * sends. The AccountMenu fixture opens the menu on a PageTest and turns the loop so the
 * account-information and award-type replies are applied before anything is read. Tests either
 * script a service reply or patch the sim's account record, then open the menu or cover and
 * uncover it so it asks again. The first test pins the demo account's defaults that later tests
 * build on: no bound mobile, flag 512 and the secure-login offer present. MineAccountRow runs in
 * the launched shell and checks how the Mine tab's row reaches the menu.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/security/AccountCell.h"
#include "account/security/AccountOperationVC.h"
#include "account/security/AccountOperationVC_mob.h"
#include "account/security/AccountOperationVC_mob_change.h"
#include "account/security/AccountOperationVC_query.h"
#include "account/security/SecurityForAccountVC.h"
#include "platform/ui/Switch.h"
#include "tests/support/PageTest.h"
#include "tests/support/ShellTest.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::envelope;
using varsk::AccountCell;
using varsk::AccountOperationVC;

class AccountMenu : public testsupport::PageTest {
 protected:
  // Settling and then draining lets both replies land. Without this, the switch would still be
  // disabled and the state not yet known, as the second test shows.
  std::shared_ptr<AccountOperationVC> openMenu() {
    auto menu = open<AccountOperationVC>();
    settle();
    loop().drain();
    return menu;
  }
  // The arguments are row then section, but the index path takes section first. So cell(menu, 0,
  // 1) is row 0 of section 1.
  static std::shared_ptr<AccountCell> cell(AccountOperationVC& menu, int row, int section) {
    return std::dynamic_pointer_cast<AccountCell>(menu.tableView()->cellForRow({section, row}));
  }
  static std::shared_ptr<platform::Switch> reminder(AccountOperationVC& menu) {
    return cell(menu, 0, 0)->switch_btn();
  }
  // A tap on the reminder switch, as the player flips it.
  static void flip(AccountOperationVC& menu) { ASSERT_TRUE(platform::tapView(*reminder(menu))); }
  // The status text of the row with that title.
  static std::string statusOf(AccountOperationVC& menu, const std::string& title) {
    // Only visible cells are searched, so a row scrolled off screen reports as missing.
    for (const auto& visible : menu.tableView()->visibleCells()) {
      auto row = std::dynamic_pointer_cast<AccountCell>(visible);
      if (row && row->lab_left()->text() == title) return row->lab_right()->text();
    }
    // ADD_FAILURE rather than an assertion, because the helper must return a value; the test
    // carries on with an empty text.
    ADD_FAILURE() << "no row " << title;
    return {};
  }
};

TEST_F(AccountMenu, ShowsTheAccountsStateWithTheSecureLoginTheServiceOffers) {
  auto menu = openMenu();
  EXPECT_SCREEN_SNAPSHOT("AccountOperationVC_main");
  EXPECT_EQ(menu->dataAry(), (std::vector<std::string>{"消息提醒", "安全登录", "绑定手机",
                                                       "修改密码", "查询钱包", "账号充值"}));
  EXPECT_EQ(menu->isBindMobile(), 0);
  EXPECT_EQ(menu->isSaferFlag(), 512);
  EXPECT_EQ(menu->isShowSecurityFlag(), 1);
  // The account-information request goes with kind "-1".
  EXPECT_EQ(lastFields("GetUserLoginInfo").at("kind"), "-1");
  // The 568-point screen less the 64-point bar leaves a table 504 points tall.
  EXPECT_EQ(menu->tableView()->frame(), platform::Rect(0, 0, 320, 568 - 64));
  EXPECT_EQ(cell(*menu, 0, 1)->lab_left()->font(), platform::Font::boldSystem(17));
}

TEST_F(AccountMenu, BeforeTheFirstReplyAndAfterARefusalTheStateIsNotKnown) {
  // Made and pushed by hand, skipping openMenu's settling, so the state before any reply can be
  // checked.
  auto menu = platform::make<AccountOperationVC>();
  varsk::pushPage(*top(), menu);
  // Nothing has come back yet: the loop has not turned.
  EXPECT_FALSE(reminder(*menu)->isOn());
  EXPECT_FALSE(reminder(*menu)->isEnabled());
  EXPECT_EQ(statusOf(*menu, "绑定手机"), "");
  EXPECT_EQ(menu->isShowSecurityFlag(), 0);
  settle();
  loop().drain();
  EXPECT_TRUE(reminder(*menu)->isEnabled());

  // The next appearance is refused: back to not yet known, and the secure-login row stays.
  service().script("GetUserLoginInfo", envelope(1001, "参数错误"));
  // An empty types list still leaves the secure-login row shown. A list holding only type "x"
  // removes it, as a later test shows.
  service().script("AwardType", envelope(0, "", Json{{"types", Json::array()}}));
  coverAndUncover();
  // After a refusal, 2 is the not-yet-known binding state and kSaferUnknown the not-yet-known flag
  // set.
  EXPECT_EQ(menu->isBindMobile(), 2);
  EXPECT_EQ(menu->isSaferFlag(), varsk::AccountOperationVC::kSaferUnknown);
  EXPECT_FALSE(reminder(*menu)->isEnabled());
  EXPECT_EQ(statusOf(*menu, "绑定手机"), "");
  EXPECT_EQ(statusOf(*menu, "安全登录"), "未开启");
  EXPECT_EQ(menu->isShowSecurityFlag(), 1);
}

// A flag set of exactly 20 reads as not yet known, like a refused account information.
TEST_F(AccountMenu, TheSwitchAndStatusesFollowTheFlagsAndTwentyIsNotYetKnown) {
  struct Case {
    const char* name;
    Json flag;  // null: the account information is refused
    bool on, enabled;
    const char* secureLogin;
  };
  // Per the table, 532 turns the switch on but leaves secure login off, 1536 turns both on, and 20
  // disables the switch just as a refusal does.
  for (const Case& c :
       {Case{"0", 0, false, true, "未开启"}, Case{"20", 20, false, false, "未开启"},
        Case{"532", 532, true, true, "未开启"}, Case{"1536", 1536, true, true, "已开启"},
        Case{"unknown", nullptr, false, false, "未开启"}}) {
    SCOPED_TRACE(c.name);
    // A null flag scripts a refusal instead of patching the record.
    if (c.flag.is_null())
      service().script("GetUserLoginInfo", envelope(1001, "参数错误"));
    else
      patchAccount({{"SaferFlag", c.flag}});
    auto menu = openMenu();
    EXPECT_EQ(reminder(*menu)->isOn(), c.on);
    EXPECT_EQ(reminder(*menu)->isEnabled(), c.enabled);
    EXPECT_EQ(statusOf(*menu, "安全登录"), c.secureLogin);
    // Going back each round lets the next case open a fresh menu on the same root.
    ASSERT_TRUE(platform::goBack());
    transition();
  }
}

TEST_F(AccountMenu, WithoutTheOfferThereIsNoSecureLoginSection) {
  service().script("AwardType", envelope(0, "", Json{{"types", Json::array({{{"type", "x"}}})}}));
  auto menu = openMenu();
  EXPECT_EQ(menu->isShowSecurityFlag(), 0);
  // With the offer missing, only two sections remain.
  EXPECT_EQ(menu->tableView()->numberOfSections(), 2);
  EXPECT_THAT(screen(), Not(HasSubstr("安全登录")));
  EXPECT_THAT(screen(), Not(HasSubstr("开启后只能使用手机号登录")));
  EXPECT_EQ(statusOf(*menu, "绑定手机"), "未绑定");
}

TEST_F(AccountMenu, EachRowOpensItsPageWithWhatTheMenuKnows) {
  auto menu = openMenu();
  // Secure login needs a bound mobile.
  ASSERT_TRUE(platform::pickRow(0, 1));
  EXPECT_TRUE(platform::expectOnScreen("hud: \"请先绑定手机号\""));
  EXPECT_EQ(top(), menu.get());
  toastEnds();

  // Unbound: a first binding.
  ASSERT_TRUE(platform::pickRow(0, 2));
  transition();
  auto bind = topAs<varsk::AccountOperationVC_mob>();
  ASSERT_TRUE(bind);
  EXPECT_EQ(bind->isFirstBandMob(), 1);
  EXPECT_TRUE(bind->hidesBottomBarWhenPushed());
  ASSERT_TRUE(platform::goBack());
  transition();
  // The menu refreshes on reappearing, so its replies are drained before the record is patched.
  settle();
  loop().drain();

  // Bound: the change page and the secure-login page get the number and the flags.
  patchAccount({{"IsBindMobile", 1}, {"Mobile", "13700137000"}, {"SaferFlag", 1536}});
  coverAndUncover();
  EXPECT_EQ(statusOf(*menu, "绑定手机"), "已绑定");
  ASSERT_TRUE(platform::pickRow(0, 2));
  transition();
  auto change = topAs<varsk::AccountOperationVC_mob_change>();
  ASSERT_TRUE(change);
  EXPECT_EQ(change->mobile(), "13700137000");
  ASSERT_TRUE(platform::goBack());
  transition();
  settle();
  ASSERT_TRUE(platform::pickRow(0, 1));
  transition();
  auto secure = topAs<varsk::SecurityForAccountVC>();
  ASSERT_TRUE(secure);
  EXPECT_EQ(secure->isSaferFlag(), 1536);
  EXPECT_EQ(secure->mobNumStr(), "13700137000");
  ASSERT_TRUE(platform::goBack());
  transition();
  settle();

  ASSERT_TRUE(platform::pickRow(2, 2));
  transition();
  EXPECT_TRUE(topAs<varsk::AccountOperationVC_query>());
  settle();
  ASSERT_TRUE(platform::goBack());
  transition();
  settle();

  // While the state is not known the binding row asks again and opens nothing.
  auto refused = envelope(1001, "参数错误");
  // Two refusals, so that the request made by the tap below is refused too and the state stays
  // unknown.
  refused.times = 2;
  service().script("GetUserLoginInfo", refused);
  coverAndUncover();
  ASSERT_EQ(menu->isBindMobile(), 2);
  // Counted before the tap, so the tap must add exactly one request.
  const auto asked = requestCount("GetUserLoginInfo");
  ASSERT_TRUE(platform::pickRow(0, 2));
  settle();
  transition();
  EXPECT_EQ(requestCount("GetUserLoginInfo"), asked + 1);
  EXPECT_EQ(top(), menu.get());
}

TEST_F(AccountMenu, TheReminderSwitchAsksTheServiceAndConfirmsATurnOff) {
  patchAccount({{"SaferFlag", 0}});
  auto menu = openMenu();
  flip(*menu);
  settle();
  // Turning the switch on sends set 512 to 1, and the sim's record then holds 512.
  EXPECT_EQ(lastFields("appsafercfg").at("set"), "512");
  EXPECT_EQ(lastFields("appsafercfg").at("to"), "1");
  EXPECT_TRUE(platform::expectOnScreen("hud: \"设置成功\""));
  EXPECT_TRUE(reminder(*menu)->isOn());
  EXPECT_EQ(service().account(testsupport::demo::kUserId)["SaferFlag"], 512);

  // Off asks first; "取消" puts the switch back and sends nothing.
  toastEnds();
  flip(*menu);
  EXPECT_TRUE(platform::expectOnScreen(
      "alert \"关闭消息提醒\": "
      "\"关闭消息提醒将无法收到账号登录平台和密码修改的消息，可能影响账号安全性\" [确认关闭] "
      "[取消]"));
  // While the confirmation alert is up the switch already shows off; cancelling restores it.
  EXPECT_FALSE(reminder(*menu)->isOn());
  ASSERT_TRUE(platform::answerAlert("取消"));
  EXPECT_TRUE(reminder(*menu)->isOn());
  EXPECT_EQ(requestCount("appsafercfg"), 1u);

  flip(*menu);
  ASSERT_TRUE(platform::answerAlert("确认关闭"));
  settle();
  loop().drain();
  EXPECT_EQ(lastFields("appsafercfg").at("to"), "0");
  EXPECT_FALSE(reminder(*menu)->isOn());
  EXPECT_EQ(service().account(testsupport::demo::kUserId)["SaferFlag"], 0);
  // The cancelled attempt logs no event, so four events cover one turn-on and one confirmed
  // turn-off.
  EXPECT_THAT(eventIds(), ElementsAre("event_LoginRemindOpen", "event_LoginRemindOpenSuccess",
                                      "event_LoginRemindClose", "event_LoginRemindCloseSuccess"));
}

TEST_F(AccountMenu, ARefusedOrFailedSwitchGoesBackWithoutATextOfTheMenu) {
  patchAccount({{"SaferFlag", 0}});
  auto menu = openMenu();
  // A 3510 refusal while turning on puts the switch back off, with no success HUD.
  service().script("appsafercfg", envelope(3510, "操作过于频繁"));
  flip(*menu);
  settle();
  loop().drain();
  EXPECT_FALSE(reminder(*menu)->isOn());
  EXPECT_THAT(screen(), Not(HasSubstr("设置成功")));

  // The flag is set to 512 and the menu reloads, so the switch starts on before the turn-off is
  // dropped.
  patchAccount({{"SaferFlag", 512}});
  coverAndUncover();
  service().script("appsafercfg", testsupport::dropped());
  flip(*menu);
  ASSERT_TRUE(platform::answerAlert("确认关闭"));
  settle();
  loop().drain();
  EXPECT_TRUE(reminder(*menu)->isOn());
  // Failed attempts log only their first event, never the success ones.
  EXPECT_THAT(eventIds(), ElementsAre("event_LoginRemindOpen", "event_LoginRemindClose"));
}

TEST_F(AccountMenu, IsFreedOnceItHasGone) {
  std::weak_ptr<AccountOperationVC> gone = openMenu();
  ASSERT_TRUE(platform::goBack());
  transition();
  settle();
  loop().drain();
  // Expiry shows no strong reference to the menu survives once it has gone and the loop has
  // drained.
  EXPECT_TRUE(gone.expired());
}

// The Mine tab's account row, in the launched app.
class MineAccountRow : public shelltest::ShellTest {};

TEST_F(MineAccountRow, OpensTheMenuForALoggedInPlayerAndTheLoginOtherwise) {
  launchAndSettle();
  ASSERT_TRUE(platform::expectOnScreen("tabs:"));
  ASSERT_TRUE(platform::switchTab("我的"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  ASSERT_TRUE(platform::pickRow(0, 1));
  EXPECT_TRUE(platform::expectOnScreen("alert \"提示\": \"请您先登录\""));
  ASSERT_TRUE(platform::answerAlert("取消"));

  // Once a login is stored, the same row opens the menu instead of the alert.
  storeLogin();
  ASSERT_TRUE(platform::pickRow(0, 1));
  ASSERT_TRUE(platform::expectOnScreen("navigation: [back.png] \"账号操作\""));
  EXPECT_THAT(platform::describeScreen(), Not(HasSubstr("tabs:"))) << "the tab bar is hidden";
}

}  // namespace
