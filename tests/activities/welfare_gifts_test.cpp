/*
 * Tests the welfare activity's gift pages against the scripted sim service: the tally scratch
 * card, the ten-year gift, the web gift, the app gift, and the two red-packet pages. Most tests
 * seed the demo player's local row with addRow, open a page, scratch the card or tap its button,
 * then let the answer arrive through settle and loop().drain. They then check the request's
 * fields, the toast or on-screen text, and whether row() reads 1 (marked) or 0 (left). Looped
 * cases give each round a type of its own, so every round starts from an unclaimed row. Between
 * rounds they go back and wait 2.5 s so the previous page's message is gone.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activities/welfare/MobYearVC.h"
#include "activities/welfare/NewYearVC.h"
#include "activities/welfare/ScratchView.h"
#include "activities/welfare/Welfare10Gifts.h"
#include "activities/welfare/WelfareAppVC.h"
#include "activities/welfare/WelfareH5VC.h"
#include "activities/welfare/WelfareVC.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/testing/ViewQuery.h"
#include "shared/Config.h"
#include "tests/activities/welfare_fixture.h"
#include "tests/support/PictureName.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::Json;
using ::testing::HasSubstr;
using testsupport::envelope;

class WelfareGifts : public welfaretest::WelfareTest {
 protected:
  // Searches the page's whole view tree for scratch cards and takes the first one found. It
  // returns null when the page shows none, so callers must check before using it.
  std::shared_ptr<varsk::ScratchView> cardOn(platform::ViewController& page) {
    auto cards = platform::findViewsOfClass<varsk::ScratchView>(page.view().get(), true);
    return cards.empty() ? nullptr : cards.front();
  }
  // Opens the card on the page and lets the claim's answer arrive.
  void scratch(platform::ViewController& page) {
    auto card = cardOn(page);
    ASSERT_TRUE(card);
    scratchOpen(*card);
    // The scratch only starts the claim. Settling and then draining the loop lets the service's
    // answer be handled before the test reads rows, labels or toasts.
    settle();
    loop().drain();
  }
  // An empty string stands for "no toast". Tests compare against "" to require that a result was
  // shown some other way than a toast.
  std::string toastText() {
    auto toast = platform::Toast::current();
    return toast ? toast->text() : "";
  }
};

TEST_F(WelfareGifts, TheTigerTallyCardClaimsWhenScratchedOpen) {
  // Seeds an unclaimed row so the later row() reads can tell 0 (left) from 1 (marked) instead of
  // -1 (missing).
  addRow("hufu", false);
  auto page = platform::make<varsk::WelfareVC>();
  page->setTmpDic({{"type", "hufu"}, {"name", "每日虎符"}});
  page->setNum(5);
  openLoaded(page);
  advance(1.3);
  // The expected y works out as 568 - 64 - 200 = 304 once the 1.3 s wait has passed.
  EXPECT_EQ(page->img_bottom()->frame(), (platform::Rect{60, 568 - 64 - 200, 200, 178}));
  EXPECT_SCREEN_SNAPSHOT("WelfareVC");
  // Opening and showing the card sends no claim; only the scratch does.
  EXPECT_EQ(requestCount("AwardGet"), 0u);
  scratch(*page);
  EXPECT_EQ(lastFields("AwardGet").at("awardtype"), "hufu");
  EXPECT_EQ(lastFields("AwardGet").at("uid"), welfaretest::kUserId);
  // A successful AwardGet marks today's row, so it reads 1.
  EXPECT_EQ(row("hufu"), 1);
  auto toast = platform::Toast::current();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->kind(), platform::ToastKind::Success);
  EXPECT_EQ(toast->text(), "今日福利领取成功");
  EXPECT_FALSE(toast->imageView()->image()) << "the success style without its picture";
  // The events must come in exactly this order: the scratch first, then the claim, then its
  // success.
  EXPECT_THAT(eventIds(),
              ::testing::ElementsAre("event_ScratchView", "event_GetHufu", "event_GetHufuSuccess"));
}

TEST_F(WelfareGifts, ARefusedTallyClaimLeavesTheRowAndTheReviewCardThanksOnly) {
  // Logs in the review-mode account used elsewhere in these tests, with the card's number set to
  // 0.
  login(testsupport::demo::userRecord("lanternfox58"));
  addRow("hufu", false);
  // A zero-code envelope whose body carries rst 1: the request succeeds but the claim is refused.
  service().script("AwardGet", envelope(0, "", Json{{"rst", 1}}));
  auto page = platform::make<varsk::WelfareVC>();
  page->setTmpDic({{"type", "hufu"}});
  page->setNum(0);
  openLoaded(page);
  // With the number at 0, the card's message is the thanks-only text before any scratch.
  EXPECT_EQ(cardOn(*page)->mesageStr(), "谢谢惠顾!");
  scratch(*page);
  EXPECT_TRUE(platform::expectOnScreen("\"今日福利领取失败\""));
  // The refused claim leaves the row unclaimed at 0.
  EXPECT_EQ(row("hufu"), 0);
}

TEST_F(WelfareGifts, TheTenYearGiftAnswersByItsCode) {
  struct Case {
    int code;
    const char* toast;
    bool greyed;
  };
  // Codes 0, -2 and -3 grey the button and mark the row. Codes -1 and 1 leave both alone and show
  // the service's message.
  for (const auto& c : {Case{0, "成功领取10周年礼包*2", true}, Case{-2, "该礼包今日已领取过", true},
                        Case{-3, "该礼包今日已领取过", true}, Case{-1, "活动未开始", false},
                        Case{1, "活动未开始", false}}) {
    SCOPED_TRACE(c.code);
    // A type of its own for each case: a fresh row.
    const std::string type = "tenyear" + std::to_string(c.code);
    // A fresh unclaimed row for this case's type, because the page reads and marks its row by the
    // type passed to setTypeStr.
    addRow(type, false);
    service().script(
        "tygift",
        envelope(0, "", Json{{"ResponseCode", c.code}, {"ResponseMessage", "活动未开始"}}));
    auto page = platform::make<varsk::Welfare10Gifts>();
    page->setTypeStr(type);
    page->setMyIdStr(welfaretest::kUserId);
    openLoaded(page);
    // Only the first case takes the snapshot, before any tap, so the loop does not compare the
    // same screen five times.
    if (c.code == 0) {
      EXPECT_SCREEN_SNAPSHOT("Welfare10Gifts");
    }
    ASSERT_TRUE(platform::tap("tenGiftbtn1.png"));
    settle();
    loop().drain();
    // Code 0 answers with a toast, while the other codes put their text on screen. Each case is
    // therefore checked the way it is shown.
    if (c.code == 0) {
      EXPECT_EQ(toastText(), c.toast);
    } else {
      EXPECT_TRUE(shows("\"" + std::string(c.toast) + "\""));
    }
    EXPECT_EQ(row(type), c.greyed ? 1 : 0);
    EXPECT_EQ(page->pressBtn()->isEnabled(), !c.greyed);
    // The claim request carries the user name "demo", the same name that addRow passes when it
    // creates the row.
    EXPECT_EQ(lastFields("tygift").at("userName"), "demo") << "from baseInfo";
    back();
    // Going back and waiting 2.5 s clears the page and its message before the next case opens a
    // new page.
    advance(2.5);
  }
  // A claimed day opens the page with the greyed button.
  auto again = platform::make<varsk::Welfare10Gifts>();
  again->setTypeStr("tenyear0");
  again->setMyIdStr(welfaretest::kUserId);
  openLoaded(again);
  EXPECT_FALSE(again->pressBtn()->isEnabled());
  EXPECT_EQ(testsupport::pictureName(again->pressBtn()->currentBackgroundImage()),
            "tenGiftbtn2.png");
}

// The parameters follow the address as they stand: after a "?" of their own, or glued to the
// address's query. The ticket only goes to the maker's own pages.
TEST_F(WelfareGifts, TheWebGiftAddressCarriesTheSessionOnlyToTheMakersHosts) {
  // The session passed in below is "U1Q+/ab==+x". In the address, every "+" becomes "*" while "/"
  // and "=" stay as they are.
  const std::string tail = "srvId=30010&st=U1Q*/ab==*x&ver=2.3";
  // Hosts that do not get the session still carry srvId and ver, but with an empty st.
  const std::string withoutTicket = "srvId=30010&st=&ver=2.3";
  struct Case {
    std::string address, expected;
  };
  // The cases cover a plain path (gets "?"), an address ending in "?" (no second one), and an
  // existing query (parameters appended directly, with no "&"). They also cover another host and a
  // non-http scheme on the local host, both of which lose the session.
  for (const auto& c : std::vector<Case>{
           {"http://127.0.0.1:8381/h5/gift.html", "http://127.0.0.1:8381/h5/gift.html?" + tail},
           {"https://127.0.0.1/g?", "https://127.0.0.1/g?" + tail},
           {"http://127.0.0.1/g?a=1", "http://127.0.0.1/g?a=1" + tail},
           {"http://evil.example/g?a=1", "http://evil.example/g?a=1" + withoutTicket},
           {"http://evil.example/g", "http://evil.example/g?" + withoutTicket},
           {"ftp://127.0.0.1/g", "ftp://127.0.0.1/g?" + withoutTicket}}) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(varsk::WelfareH5VC::giftAddress(c.address, "30010", "U1Q+/ab==+x", "2.3"),
              c.expected);
  }
}

TEST_F(WelfareGifts, TheWebGiftPageLoadsTheGiftWithTheSessionAndMarksNothing) {
  addRow("h5url", false);
  const std::string base = sim().baseUrl() + "/h5/gift.html";
  auto page = platform::make<varsk::WelfareH5VC>();
  page->setTitleName("网页礼包");
  page->setUrlStr(base);
  openLoaded(page);
  // Waits outside the test's run loop until the web view stops loading. Only then is the final
  // request's URL read.
  ASSERT_TRUE(testsupport::waitForOutside([&] { return !page->webView()->isLoading(); }));
  loop().drain();
  const std::string url = page->webView()->request().url;
  EXPECT_THAT(url, HasSubstr(base + "?srvId=30010&st="));
  // The session reaches the web page with "*" in place of "+", as the address cases above show.
  EXPECT_THAT(url, HasSubstr("*"));
  EXPECT_THAT(url, ::testing::Not(HasSubstr("+")));
  EXPECT_THAT(url, HasSubstr("&ver=" + platform::Device::appShortVersion()));
  // Loading the web gift leaves its row at 0: this page never marks a claim.
  EXPECT_EQ(row("h5url"), 0);
  EXPECT_EQ(page->title(), "网页礼包");
  advance(1);
  // The sim's base URL is replaced with "SIM" so the text snapshot does not depend on the address
  // the sim was started on.
  EXPECT_TEXT_SNAPSHOT("WelfareH5VC", platform::replaceAll(screen(), sim().baseUrl(), "SIM"));
}

TEST_F(WelfareGifts, TheAppGiftCardShowsTheTwoAwardsSecondOnTheLeft) {
  addRow("dailyhb", false);
  auto page = platform::make<varsk::WelfareAppVC>();
  page->setTypeStr("dailyhb");
  openLoaded(page);
  // Before the scratch, the card shows its loading text.
  EXPECT_EQ(page->scratchView()->lab_mesg1()->text(), "加载中...");
  EXPECT_SCREEN_SNAPSHOT("WelfareAppVC");
  scratch(*page);
  EXPECT_EQ(page->scratchView()->lab_mesg1()->text(), "达人虎符*20");
  EXPECT_EQ(page->scratchView()->lab_mesg2()->text(), "时间金币*25");
  EXPECT_EQ(row("dailyhb"), 1);
  // No toast: the success message appears on screen in another form, which the next line checks.
  EXPECT_EQ(toastText(), "");
  EXPECT_TRUE(shows("\"app专属礼包领取成功\""));
}

TEST_F(WelfareGifts, AnAppGiftAnswerWithOtherThanTwoAwardsKeepsTheLabels) {
  addRow("dailyhb", false);
  // An answer with a single award instead of two.
  service().script("dailyhb",
                   envelope(0, "",
                            Json{{"code", 1},
                                 {"data", Json::array({{{"AwardName", "金币"}, {"Amount", 1}}})},
                                 {"message", ""}}));
  auto page = platform::make<varsk::WelfareAppVC>();
  page->setTypeStr("dailyhb");
  openLoaded(page);
  scratch(*page);
  // With other than two awards, the labels keep their loading text, yet the row is still marked.
  EXPECT_EQ(page->scratchView()->lab_mesg1()->text(), "加载中...");
  EXPECT_EQ(row("dailyhb"), 1);
}

class RedPackets : public WelfareGifts {
 protected:
  // Seeds an unclaimed row of the given type and hands the type to the page through setTmpDic. It
  // returns the opened page. The default type is "hongbao".
  template <class Page>
  std::shared_ptr<Page> openPacket(const std::string& type = "hongbao") {
    addRow(type, false);
    auto page = platform::make<Page>();
    page->setTmpDic({{"type", type}});
    return openLoaded(page);
  }
};

TEST_F(RedPackets, TheNewYearPacketWritesBothAmounts) {
  // Gives the sim account battle counts before the packet is claimed.
  service().patchAccount(welfaretest::kUserId, {{"battles", {{"TL", 12}, {"Win", 3}}}});
  auto page = openPacket<varsk::NewYearVC>();
  advance(1.3);
  EXPECT_SCREEN_SNAPSHOT("NewYearVC");
  scratch(*page);
  // The new-year page sends hbtype "1", while the mobile page sends "2".
  EXPECT_EQ(lastFields("2016hongbao").at("hbtype"), "1");
  EXPECT_EQ(page->scratchView()->lab_mesg1()->text(), "时间金币*88");
  EXPECT_EQ(page->scratchView()->lab_mesg2()->text(), "达人虎符*10");
  EXPECT_EQ(row("hongbao"), 1);
  EXPECT_EQ(toastText(), "");
  EXPECT_TRUE(shows("\"领取成功\""));
}

TEST_F(RedPackets, TheMobilePacketWritesTheWholeMessage) {
  service().script("2016hongbao", envelope(0, "", Json{{"code", 1}, {"message", "20,5"}}));
  auto page = openPacket<varsk::MobYearVC>();
  EXPECT_SCREEN_SNAPSHOT("MobYearVC");
  scratch(*page);
  // The mobile page puts the service's whole message, "20,5", after the label's prefix rather than
  // splitting it.
  EXPECT_EQ(page->scratchView()->lab_mesg3()->text(), "达人虎符*20,5");
  EXPECT_EQ(lastFields("2016hongbao").at("hbtype"), "2");
}

TEST_F(RedPackets, RefusalsAnswerAndOnlyAClaimedPacketMarksTheRow) {
  struct Case {
    int code;
    const char* shown;
    long long rowAfter;
  };
  // Code -2 marks the row and code -3 does not. Code 0 shows nothing and marks nothing, because
  // only code 1 counts as a claim here.
  for (const auto& c : {Case{-2, "\"今日红包已领取过\"", 1},
                        Case{-3, "\"至少玩10局游戏才能领取红包\"", 0}, Case{0, "", 0}}) {
    SCOPED_TRACE(c.code);
    const std::string type = "hongbao" + std::to_string(c.code);
    service().script("2016hongbao", envelope(0, "", Json{{"code", c.code}, {"message", "1,2"}}));
    auto page = openPacket<varsk::NewYearVC>(type);
    scratch(*page);
    // An empty expected text skips the screen check for the code-0 case.
    if (*c.shown) {
      EXPECT_TRUE(shows(c.shown));
    }
    // None of these answers uses a toast, and none fills the award label.
    EXPECT_EQ(platform::Toast::current(), nullptr);
    EXPECT_EQ(page->scratchView()->lab_mesg1()->text(), "");
    EXPECT_EQ(row(type), c.rowAfter);
    back();
    advance(2.5);
  }
}

TEST_F(RedPackets, AFailedClaimSaysSoAndMarksNothing) {
  struct Case {
    sim::ScriptedReply answer;
    const char* toast;
  };
  int round = 0;
  // A service error code with its message, and a dropped request. Each gets its own failure toast.
  for (const auto& c : {Case{envelope(4001, "服务繁忙"), "领取失败"},
                        Case{testsupport::dropped(), "请求失败，请稍后重试!"}}) {
    SCOPED_TRACE(c.toast);
    // The round counter gives each case its own fresh row type.
    const std::string type = "hongbao" + std::to_string(round++);
    service().script("2016hongbao", c.answer);
    auto page = openPacket<varsk::MobYearVC>(type);
    scratch(*page);
    EXPECT_TRUE(platform::expectOnScreen(std::string("\"") + c.toast + "\""));
    EXPECT_EQ(page->scratchView()->lab_mesg3()->text(), "");
    EXPECT_EQ(row(type), 0);
    back();
    advance(2.5);
  }
}

TEST_F(RedPackets, TheShareOffersTheEventBeforeAndAfterScratching) {
  auto page = openPacket<varsk::MobYearVC>();
  // Round 0 shares before any scratch. Round 1 shares after the card was scratched at the end of
  // round 0.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(platform::tap("nav_share.png"));
    auto request = platform::ShareSheet::shared().current();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->text(), varsk::YearRedPacketVC::kShareText);
    EXPECT_EQ(testsupport::pictureName(request->image()), "vrkYearBao.png");
    // The sheet must ask for exactly these four platforms, in this order.
    EXPECT_EQ(request->requestedPlatforms(),
              (std::vector<std::string>{"wxsession", "wxtimeline", "qq", "qzone"}));
    EXPECT_EQ(request->content("qq").messageKind, 0);
    EXPECT_EQ(request->content("wxtimeline").messageKind, 4);
    EXPECT_EQ(request->content("qzone").title, varsk::YearRedPacketVC::kShareTitle);
    EXPECT_EQ(request->content("wxsession").url, "http://127.0.0.1:8381/pageview/?id=newyear2016");
    // Choosing a platform closes the request before the card is scratched.
    ASSERT_TRUE(platform::ShareSheet::shared().choose("wxsession"));
    advance(1);
    scratch(*page);
    advance(2.5);
  }
}

}  // namespace
