/*
 * Checks the wallet page, which on opening queries GetUserLoginInfo with kind -1 and fills a
 * two-row table with the tongBao and points balances from the reply. A balance the reply leaves
 * out shows as "--". A refused or failed query shows a toast and builds no table.
 */
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/security/AccountCell.h"
#include "account/security/AccountOperationVC_query.h"
#include "tests/support/PageTest.h"
#include "tests/support/Snapshot.h"

namespace {

using platform::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::envelope;
using varsk::AccountOperationVC_query;

class Wallet : public testsupport::PageTest {
 protected:
  std::shared_ptr<AccountOperationVC_query> openWallet() {
    auto wallet = open<AccountOperationVC_query>();
    settle();
    loop().drain();
    return wallet;
  }
};

TEST_F(Wallet, ShowsBothBalancesOnce) {
  patchAccount({{"tongBao", 1280}, {"points", 350}});
  auto wallet = openWallet();
  EXPECT_SCREEN_SNAPSHOT("AccountOperationVC_query_main");
  // dataAry holds the two balances as strings, in row order.
  EXPECT_EQ(wallet->dataAry(), (std::vector<std::string>{"1280", "350"}));
  EXPECT_EQ(lastFields("GetUserLoginInfo").at("kind"), "-1");
  // Opening logs exactly one event and, as checked below, makes exactly one query.
  EXPECT_THAT(eventIds(), ElementsAre("dravQueryMoney"));
  auto row = std::dynamic_pointer_cast<varsk::AccountCell>(wallet->tableView()->cellForRow({0, 0}));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->lab_right()->textColor(), platform::Color::black());
  // The points row leads nowhere.
  ASSERT_TRUE(platform::pickRow(1));
  transition();
  EXPECT_EQ(top(), wallet.get());
  EXPECT_EQ(requestCount("GetUserLoginInfo"), 1u);
}

TEST_F(Wallet, ABalanceTheReplyLeavesOutShowsAsUnknown) {
  // Only tongBao is in the reply, so its balance gives "7" and points show "--".
  Json content = {{"tongBao", {{"balance", 7}}}};
  service().script("GetUserLoginInfo", envelope(0, "", content));
  auto wallet = openWallet();
  EXPECT_EQ(wallet->dataAry(), (std::vector<std::string>{"7", "--"}));
}

TEST_F(Wallet, ARefusedOrFailedQueryLeavesAnEmptyPage) {
  struct Case {
    sim::ScriptedReply reply;
    const char* toast;
  };
  for (const auto& c : {Case{envelope(1001, "参数错误"), "hud: \"查询失败，请稍后重试!\""},
                        Case{testsupport::dropped(), "hud: \"请求失败，请稍后重试!\""}}) {
    SCOPED_TRACE(c.toast);
    service().script("GetUserLoginInfo", c.reply);
    auto wallet = openWallet();
    EXPECT_THAT(screen(), HasSubstr(c.toast));
    // No table view is made at all, not merely an empty one.
    EXPECT_FALSE(wallet->tableView());
    EXPECT_THAT(screen(), testing::Not(HasSubstr("table")));
    toastEnds();
    // Going back lets each case open a fresh page.
    ASSERT_TRUE(platform::goBack());
    transition();
  }
}

}  // namespace
