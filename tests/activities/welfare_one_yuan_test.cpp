/*
 * Tests the one-yuan gift page, whose free button (btn_first) and paid button (btn_second) claim
 * two separate rows, dailyhb and OneYuanApp. SetUp seeds both rows unclaimed and resets the
 * service settings. The paid path runs a check, then the dailyoneyuan_Srv order, then an order in
 * the payment app. The payment result arrives as an "AlipayNotification2" notification carrying a
 * resultStatus. Only a successful status marks the paid row, and only after its toast has gone,
 * which the tests wait out with advance(2.1). Some tests post the notification themselves to drive
 * each status without an order.
 */
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activities/welfare/WelfareOneYuanVC.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/payment/PaymentApp.h"
#include "sim/service/OrderBook.h"
#include "tests/activities/welfare_fixture.h"
#include "tests/support/Snapshot.h"

namespace {

using platform::Json;
using ::testing::ElementsAre;
using testsupport::envelope;
using varsk::WelfareOneYuanVC;

// The grey used both for the free button's border and for the paid button's background once each
// is spent.
const platform::Color kGreyed = platform::Color::rgb(170, 170, 170);

class OneYuanGift : public welfaretest::WelfareTest {
 protected:
  void SetUp() override {
    WelfareTest::SetUp();
    // Resets the settings so a payment result status set by one test does not carry into the next.
    platform::ServiceSettings::shared().reset();
    addRow("dailyhb", false);
    addRow("OneYuanApp", false);
  }
  std::shared_ptr<WelfareOneYuanVC> openGift() {
    auto page = platform::make<WelfareOneYuanVC>();
    page->setTypeStr("dailyhb");
    page->setMyIdStr(welfaretest::kUserId);
    return openLoaded(page);
  }
  // Settles again after draining, so work started by the answers also finishes before the test
  // checks rows and buttons.
  void tapAndSettle(const std::string& title) {
    ASSERT_TRUE(platform::tap(title));
    settle();
    loop().drain();
    settle();
  }
  std::string toastText() {
    auto toast = platform::Toast::current();
    return toast ? toast->text() : "";
  }
};

TEST_F(OneYuanGift, TheFreeGiftIsClaimedOnceAndTheButtonGreys) {
  auto page = openGift();
  EXPECT_EQ(page->btn_first()->frame(), (platform::Rect{35, 250, 250, 40}));
  EXPECT_SCREEN_SNAPSHOT("WelfareOneYuanVC");
  tapAndSettle("免费领取");
  // The free claim toasts its award amounts and greys only its own button.
  EXPECT_EQ(toastText(), "成功领取25金币和20虎符");
  EXPECT_EQ(row("dailyhb"), 1);
  EXPECT_FALSE(page->btn_first()->isEnabled());
  EXPECT_EQ(page->btn_first()->layer().borderColor(), kGreyed);
  EXPECT_TRUE(page->btn_second()->isEnabled()) << "the bought gift is another row";
  EXPECT_THAT(eventIds(), ElementsAre("event_GetAppWelfare", "event_GetAppWelfareSuccess"));
}

TEST_F(OneYuanGift, AFreeGiftClaimedOnAnotherDeviceIsMarkedHere) {
  // Code 0 with an empty award list means the gift was already taken today. The page shows a
  // message and still marks the row.
  service().script("dailyhb", envelope(0, "", Json{{"code", 0}, {"data", Json::array()}}));
  auto page = openGift();
  tapAndSettle("免费领取");
  EXPECT_TRUE(platform::expectOnScreen("\"该礼包今日已领取过\""));
  EXPECT_EQ(row("dailyhb"), 1);
  EXPECT_FALSE(page->btn_first()->isEnabled());
}

TEST_F(OneYuanGift, InReviewModeOnlyTheFreeGiftIsOffered) {
  login(testsupport::demo::userRecord("lanternfox58"));
  auto page = openGift();
  EXPECT_FALSE(page->btn_second());
  // Without the paid button, the free button moves from y 250 down to 275.
  EXPECT_EQ(page->btn_first()->frame(), (platform::Rect{35, 275, 250, 40}));
  EXPECT_FALSE(shows("支付1元3倍领取"));
}

TEST_F(OneYuanGift, AGiftBoughtTodayIsMarkedWithoutAnOrder) {
  // The check reports 2612: the gift was already bought today, so the row is marked and no order
  // is made.
  service().script("chkdailyoneyuan", envelope(2612, "已购买"));
  auto page = openGift();
  tapAndSettle("支付1元3倍领取");
  EXPECT_TRUE(platform::expectOnScreen("\"该礼包今日已领取过\""));
  EXPECT_EQ(row("OneYuanApp"), 1);
  EXPECT_EQ(page->btn_second()->backgroundColor(), kGreyed);
  EXPECT_EQ(requestCount("dailyoneyuan_Srv"), 0u);
}

TEST_F(OneYuanGift, AGiftGrantedWithoutPaymentSkipsThePaymentApp) {
  // The order answer 2613 grants the gift outright. The row is marked and the payment app gets no
  // new order.
  service().script("dailyoneyuan_Srv", envelope(2613));
  auto page = openGift();
  const auto ordersBefore = platform::PaymentApp::shared().orders().size();
  tapAndSettle("支付1元3倍领取");
  EXPECT_EQ(toastText(), "1元App专属礼包领取成功");
  EXPECT_EQ(row("OneYuanApp"), 1);
  EXPECT_EQ(platform::PaymentApp::shared().orders().size(), ordersBefore);
}

TEST_F(OneYuanGift, ThePaidGiftGoesThroughThePaymentAppAndIsMarkedAfterTheToast) {
  auto page = openGift();
  const auto ordersBefore = platform::PaymentApp::shared().orders().size();
  tapAndSettle("支付1元3倍领取");
  const auto fields = lastFields("dailyoneyuan_Srv");
  EXPECT_EQ(fields.at("uid"), welfaretest::kUserId);
  EXPECT_EQ(fields.at("linkAddr"), "13800138000");
  // The order request names no amount.
  EXPECT_EQ(fields.count("money"), 0u);
  EXPECT_EQ(fields.at("orderId"), page->orderId());
  ASSERT_EQ(platform::PaymentApp::shared().orders().size(), ordersBefore + 1);
  // The payment app's order carries the same number as the page's order, as out_trade_no.
  EXPECT_EQ(platform::PaymentApp::orderField(platform::PaymentApp::shared().orders().back(),
                                             "out_trade_no"),
            page->orderId());
  ASSERT_TRUE(platform::expectOnScreen("\"支付成功\""));
  // The payment app reported the payment to the sim before it returned.
  EXPECT_EQ(service().orderState(page->orderId()), sim::OrderBook::State::kCredited);
  EXPECT_EQ(row("OneYuanApp"), 0) << "only once the toast has gone";
  // 2.1 s lets the success toast go. Then the row is marked, the button greys, and the purchase
  // toast appears.
  advance(2.1);
  settle();
  loop().drain();
  EXPECT_EQ(row("OneYuanApp"), 1);
  EXPECT_EQ(page->btn_second()->backgroundColor(), kGreyed);
  EXPECT_EQ(toastText(), "1元礼包购买成功\n充值满100还有抽奖机会，百万通宝等你领！");
  // The order's three events, in this exact order.
  EXPECT_THAT(eventIds(),
              ElementsAre("OnedravAddOrder", "OnedravOrderStart", "OnedravOrderStatus1"));
}

// The sim counts the gift bought only once its order is paid: after a cancelled payment the
// player orders it again, and the second order's payment buys it.
TEST_F(OneYuanGift, ACancelledPaymentLeavesTheGiftToBeBoughtAgain) {
  auto page = openGift();
  // Status 6001 makes the payment app report a cancelled payment.
  platform::ServiceSettings::shared().set(platform::PaymentApp::kResultStatusSetting, "6001");
  tapAndSettle("支付1元3倍领取");
  ASSERT_TRUE(platform::expectOnScreen("\"支付取消\""));
  const std::string cancelled = page->orderId();
  // The cancelled order stays unpaid in the sim, so the next check does not report the gift as
  // bought.
  EXPECT_EQ(service().orderState(cancelled), sim::OrderBook::State::kUnpaid);
  advance(2.1);
  EXPECT_EQ(row("OneYuanApp"), 0);
  EXPECT_TRUE(page->btn_second()->isEnabled());

  platform::ServiceSettings::shared().set(platform::PaymentApp::kResultStatusSetting, "9000");
  tapAndSettle("支付1元3倍领取");
  EXPECT_EQ(requestCount("dailyoneyuan_Srv"), 2u) << "the sim did not answer 2612";
  ASSERT_TRUE(platform::expectOnScreen("\"支付成功\""));
  // The second attempt gets a new order number. Only that order is credited, while the cancelled
  // one stays unpaid.
  EXPECT_NE(page->orderId(), cancelled);
  EXPECT_EQ(service().orderState(page->orderId()), sim::OrderBook::State::kCredited);
  EXPECT_EQ(service().orderState(cancelled), sim::OrderBook::State::kUnpaid);
  advance(2.1);
  EXPECT_EQ(row("OneYuanApp"), 1);
}

TEST_F(OneYuanGift, EachPaymentResultHasItsAnswerAndOnlySuccessMarks) {
  struct Case {
    const char* status;
    const char* toast;
  };
  auto page = openGift();
  // Each status shows its own message. The unknown "1234" shows no HUD at all.
  for (const auto& c : {Case{"8000", "正在处理中"}, Case{"4000", "支付失败"},
                        Case{"6001", "支付取消"}, Case{"6002", "网络连接出错"}, Case{"1234", ""}}) {
    SCOPED_TRACE(c.status);
    // Posts the result directly, as if the payment app had reported it, with no order behind it.
    platform::NotificationCenter::defaultCenter().post("AlipayNotification2",
                                                       Json{{"resultStatus", c.status}});
    if (*c.toast) {
      EXPECT_TRUE(shows("\"" + std::string(c.toast) + "\""));
    } else {
      EXPECT_FALSE(shows("hud:"));
    }
    advance(2.1);
    // No status in this list marks the paid row.
    EXPECT_EQ(row("OneYuanApp"), 0);
  }
  // Covered by another page, this one hears no result.
  nav().pushViewController(platform::make<platform::ViewController>(), false);
  platform::NotificationCenter::defaultCenter().post("AlipayNotification2",
                                                     Json{{"resultStatus", "9000"}});
  advance(2.1);
  EXPECT_EQ(row("OneYuanApp"), 0);
}

TEST_F(OneYuanGift, RefusedOrFailedClaimsAndOrdersSayWhyAndMarkNothing) {
  struct Case {
    const char* command;
    sim::ScriptedReply answer;
    const char* button;
    const char* toast;
  };
  auto page = openGift();
  for (const auto& c : {
           // Each command is refused once with an error code and once by a dropped request. Every
           // case must leave both rows unclaimed, both buttons enabled and the order count
           // unchanged.
           Case{"dailyhb", envelope(4001, "服务繁忙"), "免费领取", "App专属礼包领取失败"},
           Case{"dailyhb", testsupport::dropped(), "免费领取", "请求失败，请稍后重试!"},
           Case{"dailyoneyuan_Srv", envelope(4001, "服务繁忙"), "支付1元3倍领取",
                "支付失败，请稍后重试!"},
           Case{"dailyoneyuan_Srv", testsupport::dropped(), "支付1元3倍领取",
                "请求失败，请稍后重试!"},
       }) {
    SCOPED_TRACE(std::string(c.command) + " " + c.toast);
    const auto ordersBefore = platform::PaymentApp::shared().orders().size();
    service().script(c.command, c.answer);
    tapAndSettle(c.button);
    EXPECT_TRUE(platform::expectOnScreen("\"" + std::string(c.toast) + "\""));
    EXPECT_EQ(row("dailyhb"), 0);
    EXPECT_EQ(row("OneYuanApp"), 0);
    EXPECT_TRUE(page->btn_first()->isEnabled());
    EXPECT_TRUE(page->btn_second()->isEnabled());
    EXPECT_EQ(platform::PaymentApp::shared().orders().size(), ordersBefore);
    // The 2.5 s wait clears the previous message before the next case.
    advance(2.5);
  }
}

// After a paid gift, the lottery is announced only when the award types name it; otherwise,
// and when they cannot be had, the page names what the gift gave.
TEST_F(OneYuanGift, WithoutALotteryThePaidGiftNamesWhatItGave) {
  auto page = openGift();
  // Award types without the lottery, an error answer and a dropped request all lead to the same
  // closing toast.
  for (const auto& answer : {envelope(0, "", Json{{"types", Json::array({{{"type", "hufu"}}})}}),
                             envelope(4001, "服务繁忙"), testsupport::dropped()}) {
    service().script("AwardType", answer);
    platform::NotificationCenter::defaultCenter().post("AlipayNotification2",
                                                       Json{{"resultStatus", "9000"}});
    ASSERT_TRUE(shows("\"支付成功\""));
    advance(2.1);
    settle();
    loop().drain();
    // 75 and 60 are three times the free gift's 25 and 20.
    EXPECT_EQ(toastText(), "成功领取75金币和60虎符");
    EXPECT_EQ(row("OneYuanApp"), 1);
    advance(2.5);
  }
}

TEST_F(OneYuanGift, OrderNumbersAreDatedWithSixteenFreshDigits) {
  const std::string first = WelfareOneYuanVC::orderIdStr();
  const std::string second = WelfareOneYuanVC::orderIdStr();
  // 34 characters: a four-letter prefix, 14 characters fixed by the test clock, then 16 more
  // digits.
  ASSERT_EQ(first.size(), 34u);
  EXPECT_EQ(first.substr(0, 18), "TELK20260310100000");
  // Every character from index 4 onward must be a digit.
  EXPECT_EQ(first.find_first_not_of("0123456789", 4), std::string::npos);
  // Two calls made at the same clock time still differ in their last 16 digits.
  EXPECT_NE(first.substr(18), second.substr(18));
}

}  // namespace
