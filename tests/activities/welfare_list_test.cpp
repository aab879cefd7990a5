/*
 * Tests the welfare list page: which gifts it lists, each row's state text and colour, and which
 * local rows it creates for the day. It also covers the bottom picture chosen by claimed rows, and
 * what each row's check does when picked or called directly. The fixture's helpers read names from
 * dataAry, build a row's cell to read its right-hand label, and name the bottom picture.
 * Time-dependent tests move the loop's clock to a set offset from kMidnight. They then use
 * coverAndUncover so the list re-reads today's rows. The check methods run against scripted
 * answers, and the tests assert which page ends up on top.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/security/AccountOperationVC_mob.h"
#include "activities/welfare/MobYearVC.h"
#include "activities/welfare/NewYearVC.h"
#include "activities/welfare/ScratchView.h"
#include "activities/welfare/WelfareAppVC.h"
#include "activities/welfare/WelfareCell.h"
#include "activities/welfare/WelfareListVC.h"
#include "activities/welfare/WelfareVC.h"
#include "platform/foundation/Device.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/AlertView.h"
#include "tests/activities/welfare_fixture.h"
#include "tests/support/PictureName.h"
#include "tests/support/Snapshot.h"

namespace {

using platform::Json;
using ::testing::ElementsAre;
using testsupport::envelope;
using varsk::WelfareListVC;

// 2026-03-11 00:00 in Shanghai, the midnight after the tests' start.
constexpr double kMidnight = testsupport::kTestEpoch + 14 * 3600;

class WelfareList : public welfaretest::WelfareTest {
 protected:
  std::shared_ptr<WelfareListVC> openList() { return openLoaded(platform::make<WelfareListVC>()); }

  // Collects each entry's "name" in the order held in dataAry, which is the order the table shows.
  std::vector<std::string> names(WelfareListVC& list) {
    std::vector<std::string> out;
    for (const auto& item : list.dataAry()) out.push_back(platform::jsonText(item, "name"));
    return out;
  }
  // Builds the cell for the given row of section 0 through the table view. Its labels then reflect
  // the list's current data and the rows' state.
  std::shared_ptr<varsk::WelfareCell> cell(WelfareListVC& list, int row) {
    return std::dynamic_pointer_cast<varsk::WelfareCell>(list.tableView()->buildCell({0, row}));
  }
  std::string state(WelfareListVC& list, int row) { return cell(list, row)->lab_right()->text(); }
  std::string picture(WelfareListVC& list) {
    return testsupport::pictureName(list.img_bottom()->image());
  }
};

TEST_F(WelfareList, ListsTheGiftsInReverseWithTheirStatesAndMakesTodaysRows) {
  auto list = openList();
  EXPECT_EQ(list->title(), "领取福利");
  EXPECT_THAT(names(*list), ElementsAre("网页礼包", "App专属礼包", "10周年礼包", "每日虎符"))
      << "received order reversed; the lottery and the secure-login types are not gifts";
  // The web gift row has no state text. The app and ten-year rows show fixed tags, and the tally
  // row shows its claim state.
  EXPECT_EQ(state(*list, 0), "");
  EXPECT_EQ(state(*list, 1), "吐血推荐");
  EXPECT_EQ(state(*list, 2), "限时翻倍");
  EXPECT_EQ(state(*list, 3), "今日未领取");
  EXPECT_EQ(cell(*list, 3)->lab_right()->textColor(), platform::Color::red());
  // At the test's starting time, 14 hours before kMidnight, opening the list creates an unclaimed
  // row for every type. That includes the lottery, secure-login and one-yuan types, which it does
  // not list.
  for (const char* type :
       {"hufu", "tenyear", "dailyhb", "h5url", "100lucky", "saferforcephone", "OneYuanApp"})
    EXPECT_EQ(row(type), 0) << type;
  // The table stops 64 + 150 points short of the screen height, leaving room for the bottom
  // picture.
  EXPECT_EQ(list->tableView()->frame(),
            (platform::Rect{0, 0, 320, platform::Device::screenHeight() - 64 - 150}));
  EXPECT_THAT(eventIds(), ElementsAre("event_AwardList", "event_AwardListSuccess"));
  advance(1.3);
  // y = 568 - 264 = 304, the same height as the tally page's 568 - 64 - 200.
  EXPECT_EQ(list->img_bottom()->frame(), (platform::Rect{60, 568 - 264, 200, 178}));
  // With nothing claimed, the list shows welfare_1.png.
  EXPECT_EQ(picture(*list), "welfare_1.png");
  EXPECT_SCREEN_SNAPSHOT("WelfareListVC");
}

TEST_F(WelfareList, TheMorningGiftsGetTheirRowsOnlyFromSixOhOne) {
  // Advancing by kMidnight + 6 h minus the current time lands exactly on 06:00, however far the
  // clock has already moved.
  advance(kMidnight + 6 * 3600 - loop().now());
  openList();
  EXPECT_EQ(row("hufu"), -1) << "06:00 is not yet after six";
  EXPECT_EQ(row("tenyear"), -1);
  // The app gift's row is created at 06:00 as well; only the tally and ten-year rows wait.
  EXPECT_EQ(row("dailyhb"), 0);
  back();
  // Sixty seconds later, at 06:01, reopening the list creates the two morning rows.
  advance(60);
  openList();
  EXPECT_EQ(row("hufu"), 0);
  EXPECT_EQ(row("tenyear"), 0);
}

TEST_F(WelfareList, TheTigerTallyIsScratchedClaimedAndShownClaimedUntilMidnight) {
  auto list = openList();
  ASSERT_TRUE(platform::pickRow(3));
  transition();
  settle();
  auto page = topAs<varsk::WelfareVC>();
  ASSERT_TRUE(page);
  // The opened tally page carries the number 5, which comes from the check's answer.
  EXPECT_EQ(page->num(), 5);
  EXPECT_EQ(lastFields("AwardCheck").at("awardtype"), "hufu");
  auto cards = platform::findViewsOfClass<varsk::ScratchView>(page->view().get(), true);
  ASSERT_EQ(cards.size(), 1u);
  scratchOpen(*cards[0]);
  ASSERT_TRUE(platform::expectOnScreen("toast success: \"今日福利领取成功\""));
  EXPECT_EQ(row("hufu"), 1);
  back();
  // After the claim, the tally row reads as claimed today and turns light gray.
  EXPECT_EQ(state(*list, 3), "今日已领取");
  EXPECT_EQ(cell(*list, 3)->lab_right()->textColor(), platform::Color::lightGray());

  // A claimed tally asks nothing more of the service.
  const auto checks = requestCount("AwardCheck");
  // With the row already claimed, picking it shows a message instead of sending AwardCheck again.
  ASSERT_TRUE(platform::pickRow(3));
  EXPECT_TRUE(platform::expectOnScreen("\"今日福利已领取\""));
  EXPECT_EQ(requestCount("AwardCheck"), checks);

  // A new day: yesterday's row is no longer today's; the service gives the tally again.
  advance(kMidnight - loop().now() + 1);
  // One second past midnight, re-showing the list makes it look for the new day's rows.
  // Yesterday's claimed row no longer counts.
  coverAndUncover();
  EXPECT_EQ(state(*list, 3), "今日未领取");
  ASSERT_TRUE(platform::pickRow(3));
  transition();
  settle();
  EXPECT_TRUE(topAs<varsk::WelfareVC>()) << "before 06:00 the check runs without a row";
}

TEST_F(WelfareList, ATallyClaimedElsewhereIsMarkedByTheCheck) {
  auto list = openList();
  // The check reports rst 1: the tally was already taken, so the list marks the row and stays on
  // top.
  service().script("AwardCheck", envelope(0, "", Json{{"rst", 1}, {"num", 5}}));
  ASSERT_TRUE(platform::pickRow(3));
  EXPECT_TRUE(platform::expectOnScreen("\"今日福利已领取过\""));
  EXPECT_EQ(row("hufu"), 1);
  EXPECT_EQ(state(*list, 3), "今日已领取");
  EXPECT_EQ(topAs<WelfareListVC>(), list);
}

TEST_F(WelfareList, AFailedListLoadShowsTheFailureAndNoPicture) {
  // A dropped AwardType request leaves the list with no data.
  service().script("AwardType", testsupport::dropped());
  auto list = openList();
  EXPECT_TRUE(platform::expectOnScreen("\"请求失败，请稍后重试!\""));
  EXPECT_TRUE(list->dataAry().empty());
  // With no data, the bottom picture view is never created.
  EXPECT_FALSE(list->img_bottom());
}

// The picture counts the day's claimed rows against the listed gifts: the bought one-yuan gift
// counts too, the web gift (listed, never marked) never does.
TEST_F(WelfareList, TheAllClaimedPictureCountsClaimedRowsAgainstListedGifts) {
  auto list = openList();
  // The four listed gifts are the denominator for the picture.
  ASSERT_EQ(list->dataAry().size(), 4u);
  for (const char* type : {"dailyhb", "tenyear", "hufu"})
    varsk::FMDBTool::instance().updateWelfare(welfaretest::kUserId, type);
  coverAndUncover();
  EXPECT_EQ(picture(*list), "welfare_1.png") << "three claimed rows, four listed gifts";
  // A fourth claimed row, this time for the bought gift that is not in the list, is enough to
  // change the picture.
  varsk::FMDBTool::instance().updateWelfare(welfaretest::kUserId, "OneYuanApp");
  coverAndUncover();
  EXPECT_EQ(picture(*list), "welfare_3.png");
}

TEST_F(WelfareList, ThePagesOfTheGiftsOpenWhateverTheirState) {
  auto list = openList();
  // Marks two rows as already claimed, to show that their pages still open.
  addRow("tenyear", true);
  addRow("dailyhb", true);
  struct Case {
    int row;
    std::string title;
    bool barHidden;
  };
  // The web gift keeps the bottom bar, while the app and ten-year pages hide it when pushed.
  for (const auto& c :
       {Case{0, "网页礼包", false}, Case{1, "App专属礼包", true}, Case{2, "10周年礼包", true}}) {
    SCOPED_TRACE(c.title);
    ASSERT_TRUE(platform::pickRow(*list->tableView(), c.row));
    transition();
    ASSERT_NE(topAs<WelfareListVC>(), list);
    EXPECT_EQ(nav().topViewController()->title(), c.title);
    EXPECT_EQ(nav().topViewController()->hidesBottomBarWhenPushed(), c.barHidden);
    back();
  }
}

TEST_F(WelfareList, InReviewModeTheDisclaimerStandsUnderTheGifts) {
  login(testsupport::demo::userRecord("lanternfox58"));
  auto list = openList();
  EXPECT_TRUE(list->isShowApple());
  // The review account gets a 30-point footer that carries the disclaimer.
  EXPECT_EQ(list->heightForFooter(*list->tableView(), 0), 30);
  EXPECT_TRUE(shows("\"以上奖励均与苹果无关\""));
  back();
  login(testsupport::demo::userRecord());
  auto plain = openList();
  // An ordinary account gets a 20-point footer and no footer view.
  EXPECT_EQ(plain->heightForFooter(*plain->tableView(), 0), 20);
  EXPECT_FALSE(plain->viewForFooter(*plain->tableView(), 0));
}

TEST_F(WelfareList, TheRedPacketCheckOpensItsPageOrAnswers) {
  auto list = openList();
  const Json item = {{"type", "hongbao"}, {"name", "新年红包"}};
  addRow("hongbao", false);
  struct Case {
    int code, type;
    const char* shown;
    bool newYear, mob;
    long long rowAfter;
  };
  // Code 1 with type 1 opens the new-year page, and with type 2 the mobile page. Code -3 only
  // answers with a message. Code -2 answers and also marks the row as claimed.
  for (const auto& c :
       {Case{1, 1, "\"新年红包\"", true, false, 0}, Case{1, 2, "\"手机红包\"", false, true, 0},
        Case{-3, 1, "\"至少玩10局游戏才能领取红包\"", false, false, 0},
        Case{-2, 1, "\"今日红包已领取过\"", false, false, 1}}) {
    SCOPED_TRACE(c.code);
    service().script("2016hbchk", envelope(0, "", Json{{"code", c.code}}));
    // Calls the list's red-packet check directly with the item and the type, rather than through a
    // row pick.
    list->toGetYearWelfareWithDic(item, c.type);
    settle();
    transition();
    ASSERT_TRUE(platform::expectOnScreen(c.shown));
    EXPECT_EQ(static_cast<bool>(topAs<varsk::NewYearVC>()), c.newYear);
    EXPECT_EQ(static_cast<bool>(topAs<varsk::MobYearVC>()), c.mob);
    // The check sends the type it was given as hbtype.
    EXPECT_EQ(lastFields("2016hbchk").at("hbtype"), std::to_string(c.type));
    EXPECT_EQ(row("hongbao"), c.rowAfter);
    // Goes back only when a packet page was pushed over the list.
    if (topAs<WelfareListVC>() != list) back();
    advance(2.5);
  }
}

TEST_F(WelfareList, TheAppGiftCheckOpensItsPageOnlyWhileTheGiftIsFree) {
  auto list = openList();
  const Json item = {{"type", "dailyhb"}, {"name", "App专属礼包"}};
  // With the sim's default answer, the check pushes the app gift page for the item's type.
  list->toGetAppWelfareWithDic(item);
  settle();
  transition();
  auto page = topAs<varsk::WelfareAppVC>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->typeStr(), "dailyhb");
  back();
  // This answer says the gift was already taken: the list shows a message, marks the row and stays
  // on top.
  service().script("chkdailyhb", envelope(0, "", Json{{"code", 1}, {"data", 1}}));
  list->toGetAppWelfareWithDic(item);
  EXPECT_TRUE(platform::expectOnScreen("\"App专属礼包已领取过\""));
  EXPECT_EQ(row("dailyhb"), 1);
  EXPECT_EQ(topAs<WelfareListVC>(), list);
}

TEST_F(WelfareList, TheBindPromptPushesTheFirstBinding) {
  auto list = openList();
  // Called directly, so the prompt does not depend on the account's binding state.
  list->checkBangdingMob();
  ASSERT_TRUE(shows("alert \"提示\": \"您的Varsk账号尚未绑定手机号\" [取消] [现在就去]"));
  ASSERT_TRUE(platform::answerAlert("现在就去"));
  transition();
  auto binding = topAs<varsk::AccountOperationVC_mob>();
  ASSERT_TRUE(binding);
  // The pushed page is set up as a first binding and hides the bottom bar.
  EXPECT_EQ(binding->isFirstBandMob(), 1);
  EXPECT_TRUE(binding->hidesBottomBarWhenPushed());
}

}  // namespace
