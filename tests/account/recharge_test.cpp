/*
 * Drives the recharge pages against a scripted service sim and checks what each page shows, what
 * it sends and where navigation goes. The Recharge fixture resets the service settings and the
 * call recorder and saves the demo login before every test. Its helpers open the entry page, step
 * to the order page, open a row and pay, and each one settles the UI and drains the event loop so
 * that queued replies are handled before any assertion. RechargeAmount also opens the amount page
 * in its SetUp. RechargeRoads launches the whole app shell and follows the selected tab's
 * navigation stack, so payment results come back through the payment app's callback or its
 * URL-scheme return.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/recharge/RechargeVC_Vouchers.h"
#include "account/recharge/RechargeVC_first.h"
#include "account/recharge/RechargeVC_money.h"
#include "account/recharge/RechargeVC_second.h"
#include "account/recharge/RechargeVC_third.h"
#include "account/recharge/VoucherCell.h"
#include "account/security/AccountOperationVC_query.h"
#include "app/kit/ReviewAccount.h"
#include "app/kit/Skin.h"
#include "app/login/SessionRecords.h"
#include "home/HomeVC_first.h"
#include "home/HomeVC_fourth.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/TabBarController.h"
#include "shared/Config.h"
#include "sim/service/OrderBook.h"
#include "tests/support/PageTest.h"
#include "tests/support/PictureName.h"
#include "tests/support/ShellTest.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::Json;
using platform::PaymentApp;
using platform::ServiceSettings;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::envelope;
using varsk::RechargeVC_first;
using varsk::RechargeVC_money;
using varsk::RechargeVC_second;
using varsk::RechargeVC_third;
using varsk::RechargeVC_Vouchers;

// Builds the line the screen description uses for a HUD toast, with the message in quotes, so
// expectOnScreen matches one exact toast; for example, hud("支付成功") gives hud: "支付成功".
std::string hud(const std::string& text) { return "hud: \"" + text + "\""; }

// The demo player's last login as the login screen keeps it, dated now.
void saveDemoCredentials() {
  // Both fixtures call this in SetUp, so every page that reads the saved login finds the player
  // "demo", which becomes the order page's first row.
  varsk::SessionRecords::saveCredentials(varsk::SessionRecords::kAppCredentials, "demo", 1,
                                         "demo1234");
}

class Recharge : public testsupport::PageTest {
 protected:
  // The base SetUp runs first. Service settings and recorded calls are then reset, so a payment
  // road, a status or a call count set by an earlier test cannot leak into this one.
  void SetUp() override {
    PageTest::SetUp();
    ServiceSettings::shared().reset();
    platform::ServiceRecorder::shared().clear();
    saveDemoCredentials();
  }
  // The review-account key lives in the shared Config and outlives the test, so it is cleared here
  // before the base teardown.
  void TearDown() override {
    varsk::Config::shared().clear(varsk::kReviewAccount);
    PageTest::TearDown();
  }

  // settle() runs the UI work, and drain() then handles the service replies that work queued.
  // Without the drain, pages would still show their placeholders when the test checks them.
  void settleAll() {
    settle();
    loop().drain();
  }
  // The entry page loads its rebate and recharge types when it opens, and settleAll lets those
  // replies arrive before the page is returned.
  std::shared_ptr<RechargeVC_first> openEntry() {
    auto entry = open<RechargeVC_first>();
    settleAll();
    return entry;
  }
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
  // that return void. On failure this returns a null page, which callers then assert on or
  // dereference.
  std::shared_ptr<RechargeVC_second> openOrder() {
    openEntry();
    EXPECT_TRUE(platform::tap(RechargeVC_first::kPaymentRowTitle));
    transition();
    settleAll();
    auto order = topAs<RechargeVC_second>();
    EXPECT_TRUE(order);
    return order;
  }
  // Taps a row of the order page and lets the page it opens load.
  void openRow(const std::string& caption) {
    // A fatal failure inside this void helper returns only from the helper, so the calling test
    // keeps running after a failed tap.
    ASSERT_TRUE(platform::tap(caption));
    transition();
    settleAll();
  }
  // No transition follows the tap: the order page stays on top while its order request and any
  // toast play out.
  void pay() {
    ASSERT_TRUE(platform::tap(RechargeVC_second::kPayTitle));
    settleAll();
  }
  // Returns the order page's four rows in screen order: account name, amount, voucher and amount
  // due.
  std::vector<std::string> rows(const RechargeVC_second& order) {
    return {order.lab1()->text(), order.lab2()->text(), order.lab3()->text(), order.lab4()->text()};
  }
};

// The rebate reply sets recharge() to 1 on the entry page, and tapping the payment row hands that
// value to the order page it pushes.
TEST_F(Recharge, TheEntryPageShowsItsPaymentRowOnceTheRebateHasLoaded) {
  auto entry = openEntry();
  EXPECT_SCREEN_SNAPSHOT("RechargeVC_first_main");
  EXPECT_FLOAT_EQ(entry->recharge(), 1);
  EXPECT_EQ(entry->lab_right()->text(), RechargeVC_first::kPaymentRowNote);
  EXPECT_FALSE(shows(RechargeVC_first::kReviewNote));

  ASSERT_TRUE(platform::tap(RechargeVC_first::kPaymentRowTitle));
  transition();
  auto order = topAs<RechargeVC_second>();
  ASSERT_TRUE(order);
  EXPECT_FLOAT_EQ(order->recharge(), 1);
  EXPECT_TRUE(order->hidesBottomBarWhenPushed());
}

// The review note appears only when the configured review name matches the saved login name
// "demo".
TEST_F(Recharge, TheReviewAccountNameIsASetting) {
  varsk::Config::shared().set(varsk::kReviewAccount, "demo");
  openEntry();
  EXPECT_TRUE(shows(RechargeVC_first::kReviewNote));
}

TEST_F(Recharge, WithoutRechargeTypesThereIsNoPaymentRow) {
  // An error envelope and a dropped request both end in the same toast and leave no payment row.
  // Each round goes back, so the next round opens a fresh entry page.
  for (auto reply : {envelope(1001, "参数错误"), testsupport::dropped()}) {
    service().script("GetAllRechargeType", reply);
    auto entry = openEntry();
    EXPECT_TRUE(platform::expectOnScreen(hud("请求失败，请稍后重试!")));
    EXPECT_FALSE(entry->lab_right());
    EXPECT_FALSE(shows(RechargeVC_first::kPaymentRowTitle));
    // Waiting for the toast to end keeps this round's toast from satisfying the next round's
    // check.
    toastEnds();
    ASSERT_TRUE(platform::goBack());
    transition();
  }
}

// The default amount 100 meets the first voucher's requirement of 100 and takes its 10 off, so the
// due row reads 100 − 10 = 90.00元. The calculation request carries money 100 and vouid 1.
TEST_F(Recharge, TheOrderPageAppliesTheFirstVoucherToTheDefaultAmount) {
  auto order = openOrder();
  EXPECT_SCREEN_SNAPSHOT("RechargeVC_second_main");
  EXPECT_THAT(rows(*order), ElementsAre("demo", "100元", "满100减10", "90.00元"));
  // The third voucher has expired: two are offered, and a one-digit count gets a blank.
  EXPECT_EQ(order->lab_right_vouch()->text(), " 2张可用");
  EXPECT_FALSE(order->lab_right_vouch()->isHidden());
  // The two usable vouchers are the two the badge counts.
  EXPECT_EQ(order->daijinquanAry().size(), 2u);
  EXPECT_EQ(order->typeId(), 1);
  EXPECT_EQ(order->itemId(), 900101);
  EXPECT_FLOAT_EQ(order->money_voucher(), 10);
  EXPECT_FLOAT_EQ(order->money_require(), 100);
  EXPECT_EQ(lastFields("calcvoucher").at("money"), "100");
  EXPECT_EQ(lastFields("calcvoucher").at("vouid"), "1");
}

// Twelve vouchers give a two-digit count, so the badge has no leading blank, unlike " 2张可用" for
// two vouchers.
TEST_F(Recharge, TheVoucherBadgeCountsWithTwoPlaces) {
  Json infos = Json::array();
  for (int i = 0; i < 12; ++i)
    infos.push_back({{"ItemTypeId", 1}, {"ItemId", 100 + i}, {"DisableTime", 1893427140}});
  // The voucher-type list is empty, so no voucher can be matched to a title.
  Json reply = {{"ResCode", 0}, {"RowCount", 12}, {"Infos", infos}, {"TELK_VoucherType", {}}};
  service().script("chkvoucher", envelope(0, "", reply));
  auto order = openOrder();
  EXPECT_EQ(order->lab_right_vouch()->text(), "12张可用");
  // No type names this voucher: an empty title.
  EXPECT_EQ(order->daijinquanAry().at(0)["Title"], "");
}

// With an empty voucher list the voucher row shows the no-voucher text, the badge and arrow are
// hidden, no calculation is requested, and tapping the row pushes nothing. Paying then sends the
// full 100 and no voucher fields.
TEST_F(Recharge, APlayerWithoutVouchersCannotOpenTheVoucherPage) {
  patchAccount({{"vouchers", Json::array()}});
  auto order = openOrder();
  EXPECT_THAT(rows(*order), ElementsAre("demo", "100元", "无可用", "100.00元"));
  EXPECT_TRUE(order->lab_right_vouch()->isHidden());
  EXPECT_TRUE(order->nextImg_jiquan()->isHidden());
  EXPECT_EQ(requestCount("calcvoucher"), 0u);
  platform::tap("代金券");
  transition();
  EXPECT_EQ(top(), order.get());

  pay();
  auto fields = lastFields("RechargeAlipay_Srv");
  EXPECT_EQ(fields.at("total_fee"), "100");
  EXPECT_EQ(fields.count("voucher_typeid"), 0u);
}

TEST_F(Recharge, AFailedVoucherQueryOrCalculationKeepsThePreviousState) {
  // The envelope succeeds but the inner ResCode is 5, and the page treats that as a failed query.
  service().script("chkvoucher", envelope(0, "", {{"ResCode", 5}}));
  auto order = openOrder();
  EXPECT_TRUE(platform::expectOnScreen(hud("代金券查询失败")));
  EXPECT_THAT(rows(*order), ElementsAre("demo", "100元", "未使用", "100.00元"));
  toastEnds();

  service().script("calcvoucher", testsupport::dropped());
  // Hiding and showing the order page again repeats its voucher query and calculation. The dropped
  // calculation shows its toast and leaves the voucher text as it was.
  coverAndUncover();
  EXPECT_TRUE(platform::expectOnScreen(hud("代金券选择失败，请重新选择")));
  EXPECT_EQ(order->voucherStr(), "未使用");
}

// handedOver counts the orders the payment app already holds, so exactly one new order string must
// reach it. The fee sent is 100 − 10 = 90, the voucher fields name type 1, item 900101 and count
// 1, and the page's orderId must equal that string's out_trade_no.
TEST_F(Recharge, PayingWithAVoucherCreditsTheSimAndShowsTheResult) {
  auto order = openOrder();
  const auto handedOver = PaymentApp::shared().orders().size();
  pay();
  ASSERT_TRUE(platform::expectOnScreen(hud("支付成功")));
  auto fields = lastFields("RechargeAlipay_Srv");
  EXPECT_EQ(fields.at("total_fee"), "90");
  EXPECT_EQ(fields.at("voucher_typeid"), "1");
  EXPECT_EQ(fields.at("voucher_itemid"), "900101");
  EXPECT_EQ(fields.at("voucher_num"), "1");
  ASSERT_EQ(PaymentApp::shared().orders().size(), handedOver + 1);
  const std::string orderString = PaymentApp::shared().orders().back();
  auto paid = platform::ServiceRecorder::shared().calls(PaymentApp::kService, "payOrder");
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0].args["scheme"], "dravLarnek");
  EXPECT_EQ(order->orderId(), *PaymentApp::orderField(orderString, "out_trade_no"));
  // The payment app reported the payment to the sim before it returned.
  EXPECT_EQ(service().orderState(order->orderId()), sim::OrderBook::State::kCredited);
  // The demo account's balance is expected to rise from 1280 by 10000 once the sim credits the
  // order.
  EXPECT_EQ(service().account(testsupport::demo::kUserId)["tongBao"], 1280 + 10000);

  // The result page is pushed only after the success toast ends and the loop has run.
  toastEnds();
  settleAll();
  auto result = topAs<RechargeVC_third>();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->orderId(), order->orderId());
  EXPECT_FLOAT_EQ(result->money_voucher(), 10);
  EXPECT_TRUE(result->hidesBottomBarWhenPushed());
  EXPECT_SCREEN_SNAPSHOT("RechargeVC_third_main");
  // The analytics events must arrive in this order: the order is added, payment starts, then
  // status 1 is reported.
  EXPECT_THAT(eventIds(), ElementsAre("dravAddOrder", "dravOrderStart", "dravOrderStatus1"));

  // Recharging again starts at the entry page.
  ASSERT_TRUE(platform::tap(RechargeVC_third::kAgainTitle));
  transition();
  EXPECT_TRUE(topAs<RechargeVC_first>());
}

// Each refusal replaces the scripted reply on the same order page. Every case must show its toast,
// hand no order to the payment app and leave the order page on top.
TEST_F(Recharge, OrderRefusalsShowTheirToastsAndOpenNoPayment) {
  struct Case {
    sim::ScriptedReply reply;
    const char* toast;
  };
  auto order = openOrder();
  const auto handedOver = PaymentApp::shared().orders().size();
  for (const auto& c : {Case{envelope(2616, "不符合"), "金额不符合代金券使用条件"},
                        Case{envelope(2602, "充值金额错误"), "支付失败，请稍后重试!"},
                        Case{testsupport::dropped(), "请求失败，请稍后重试!"}}) {
    SCOPED_TRACE(c.toast);
    service().script("RechargeAlipay_Srv", c.reply);
    pay();
    EXPECT_TRUE(platform::expectOnScreen(hud(c.toast)));
    toastEnds();
    EXPECT_EQ(PaymentApp::shared().orders().size(), handedOver);
    EXPECT_EQ(top(), order.get());
  }
}

// Picking 200 keeps the first voucher and gives 200 − 10 = 190. The voucher page receives moneyStr
// "200", and picking row 1 switches to the second voucher, giving 200 − 30 = 170, with
// select_jiquan recording index 1.
TEST_F(Recharge, AChosenVoucherStaysWhenTheOrderPageAppearsAgain) {
  auto order = openOrder();
  openRow("充值金额");
  ASSERT_TRUE(platform::tap("200元"));
  transition();
  settleAll();
  EXPECT_THAT(rows(*order), ElementsAre("demo", "200元", "满100减10", "190.00元"));

  openRow("代金券");
  auto vouchers = topAs<RechargeVC_Vouchers>();
  ASSERT_TRUE(vouchers);
  EXPECT_EQ(vouchers->moneyStr(), "200");
  EXPECT_SCREEN_SNAPSHOT("RechargeVC_Vouchers_main");
  ASSERT_TRUE(platform::pickRow(1));
  // The first settle lets the picked voucher's calculation answer, the transition pops back to the
  // order page, and the second settle handles the queries the order page runs when it reappears.
  settleAll();
  transition();
  settleAll();
  ASSERT_EQ(top(), order.get());
  // The voucher query ran again on the return and left the player's choice in place.
  EXPECT_THAT(rows(*order), ElementsAre("demo", "200元", "满200减30", "170.00元"));
  EXPECT_EQ(order->select_jiquan(), 1);
  coverAndUncover();
  EXPECT_THAT(rows(*order), ElementsAre("demo", "200元", "满200减30", "170.00元"));

  pay();
  // The order carries the chosen voucher's discounted fee and type 2, not the first voucher's.
  EXPECT_EQ(lastFields("RechargeAlipay_Srv").at("total_fee"), "170");
  EXPECT_EQ(lastFields("RechargeAlipay_Srv").at("voucher_typeid"), "2");
}

// At 50 the first voucher's requirement of 100 is not met, so the page applies none and
// select_jiquan stays −1.
TEST_F(Recharge, AChosenVoucherWithoutDiscountIsRefusedBeforeAnyOrder) {
  auto order = openOrder();
  openRow("充值金额");
  ASSERT_TRUE(platform::tap("50元"));
  transition();
  settleAll();
  // The first voucher gives nothing for 50: none is applied.
  EXPECT_THAT(rows(*order), ElementsAre("demo", "50元", "未使用", "50.00元"));
  EXPECT_EQ(order->select_jiquan(), -1);

  openRow("代金券");
  auto vouchers = topAs<RechargeVC_Vouchers>();
  ASSERT_TRUE(vouchers);
  // The voucher page receives the same −1, so no row is marked selected.
  EXPECT_EQ(vouchers->select_jiquan(), -1);
  auto unmarked =
      std::dynamic_pointer_cast<varsk::VoucherCell>(vouchers->tableView()->cellForRow({0, 0}));
  ASSERT_TRUE(unmarked);
  EXPECT_EQ(testsupport::pictureName(unmarked->leftImgView()->image()), "select_jiquan.png");
  // Picking the voucher sets its title on the order page but a discount of 0. Pay then stops on
  // the page itself with the condition toast, and the order request count stays where it was.
  ASSERT_TRUE(platform::pickRow(0));
  settleAll();
  transition();
  settleAll();
  ASSERT_EQ(top(), order.get());
  EXPECT_EQ(order->voucherStr(), "满100减10");
  EXPECT_FLOAT_EQ(order->money_voucher(), 0);

  const auto asked = requestCount("RechargeAlipay_Srv");
  pay();
  EXPECT_TRUE(platform::expectOnScreen(hud("充值金额不符合代金券使用条件")));
  EXPECT_EQ(requestCount("RechargeAlipay_Srv"), asked);
}

TEST_F(Recharge, WhileANewAmountsDiscountIsOnItsWayTheOldOneIsNotSent) {
  auto order = openOrder();
  ASSERT_FLOAT_EQ(order->money_voucher(), 10);
  openRow("充值金额");
  // The new amount's discount is held until the order has gone out.
  auto discount = service().hold("chkvoucher");
  ASSERT_TRUE(platform::tap("50元"));
  transition();
  ASSERT_EQ(top(), order.get());
  // The amount row already shows 50 while the voucher row still shows the old voucher, and the due
  // row shows the raw "50元" without decimals.
  EXPECT_THAT(rows(*order), ElementsAre("demo", "50元", "满100减10", "50元"));
  // Waits until the held query has actually reached the sim before paying.
  ASSERT_TRUE(loop().runUntil([&] { return discount.held() == 1; }));
  // The query's spinner covers the page meanwhile; the pay action itself must not send the
  // discount computed for 100 either.
  const auto asked = requestCount("RechargeAlipay_Srv");
  // The spinner covers the pay button, so the action is called directly with a button made for the
  // purpose.
  auto payButton = platform::make<platform::Button>();
  order->buyBtnClickAction(*payButton);
  ASSERT_TRUE(loop().runUntil([&] { return requestCount("RechargeAlipay_Srv") > asked; }));
  // The order went out while the query was still held, and it carries 50 with no voucher fields,
  // not the 10 off computed for 100.
  EXPECT_EQ(discount.held(), 1u);
  discount.release();
  settleAll();
  auto fields = lastFields("RechargeAlipay_Srv");
  EXPECT_EQ(fields.at("total_fee"), "50");
  EXPECT_EQ(fields.count("voucher_typeid"), 0u);
  EXPECT_EQ(fields.count("voucher_itemid"), 0u);
}

// orderIdOf returns the quoted value after out_trade_no= wherever the field sits in the string,
// and an empty string when the field is absent.
TEST_F(Recharge, TheOrderIdIsTheValueOfOutTradeNo) {
  struct Case {
    const char* order;
    const char* id;
  };
  for (const auto& c : {
           Case{R"(partner="1"&seller_id="s"&out_trade_no="TELK2026"&sign="x")", "TELK2026"},
           // Letters of the field's name at the ends of the id stay.
           Case{R"(partner="1"&seller_id="s"&out_trade_no="on_trade9"&total_fee="1")", "on_trade9"},
           Case{R"(out_trade_no="t1"&partner="1")", "t1"},
           Case{R"(partner="1"&seller_id="s"&subject="x")", ""},
       }) {
    EXPECT_EQ(RechargeVC_second::orderIdOf(c.order), c.id) << c.order;
  }
}

// 34 characters are the 4-letter prefix, 14 time digits and 16 random digits. substr(18) compares
// only the random tails of two calls, which must differ.
TEST_F(Recharge, LocalOrderNumbersAreTimeAndSixteenRandomDigits) {
  const std::string first = RechargeVC_second::orderIdStr();
  ASSERT_EQ(first.size(), 34u);
  EXPECT_EQ(first.substr(0, 4), "TELK");
  EXPECT_EQ(first.find_first_not_of("0123456789", 4), std::string::npos);
  EXPECT_NE(first.substr(18), RechargeVC_second::orderIdStr().substr(18));
}

// For each skin, the pay button's background must equal accent(true) under the normal skin and
// accent(false) under the festival skin. Two goBack steps leave the order and entry pages, so the
// next skin opens fresh ones.
TEST_F(Recharge, ThePayButtonWearsTheSkin) {
  for (const char* skin : {varsk::Skin::kNormal, varsk::Skin::kFestival}) {
    platform::UserDefaults::standard().set(varsk::Skin::kKey, skin);
    auto order = openOrder();
    auto buttons = platform::findViewsOfClass<platform::Button>(order->view().get(), true);
    bool found = false;
    for (const auto& button : buttons) {
      if (button->currentTitle() != RechargeVC_second::kPayTitle) continue;
      found = true;
      EXPECT_EQ(button->backgroundColor(), varsk::Skin::accent(skin == varsk::Skin::kNormal));
    }
    EXPECT_TRUE(found);
    ASSERT_TRUE(platform::goBack());
    transition();
    ASSERT_TRUE(platform::goBack());
    transition();
  }
}

// Every test of this fixture starts on the amount page pushed from the order page. Both pages are
// kept so the tests can check which one ends up on top.
class RechargeAmount : public Recharge {
 protected:
  void SetUp() override {
    Recharge::SetUp();
    order_ = openOrder();
    openRow("充值金额");
    page_ = topAs<RechargeVC_money>();
    ASSERT_TRUE(page_);
  }
  // The fixture's page references are released before the base teardown runs.
  void TearDown() override {
    page_.reset();
    order_.reset();
    Recharge::TearDown();
  }
  std::shared_ptr<RechargeVC_second> order_;
  std::shared_ptr<RechargeVC_money> page_;
};

// Six typed digits leave five in the field. Done with "0" keeps the page open and otherMoney at
// "100", while tapping a preset amount returns to the order page with that amount.
TEST_F(RechargeAmount, TheFieldTakesFiveDigitsAndOnlyGoodAmountsLeave) {
  EXPECT_SCREEN_SNAPSHOT("RechargeVC_money_main");
  ASSERT_TRUE(platform::type(RechargeVC_money::kPlaceholder, "123456"));
  EXPECT_EQ(page_->moneyField()->text(), "12345");
  ASSERT_TRUE(platform::deleteBackward(5));

  ASSERT_TRUE(platform::type("", "0"));
  ASSERT_TRUE(platform::tap(RechargeVC_money::kDoneTitle));
  transition();
  EXPECT_EQ(top(), page_.get());
  EXPECT_EQ(page_->otherMoney(), "100");

  ASSERT_TRUE(platform::tap("50元"));
  transition();
  settleAll();
  EXPECT_EQ(top(), order_.get());
  EXPECT_EQ(order_->moneyStr(), "50");
}

// The five preset buttons are found by kFirstTag plus their index. Each is 90×45, with x stepping
// by 100 from 15 and the two rows at y 20 and 75, so the field takes the sixth slot at (215, 75).
TEST_F(RechargeAmount, FiveAmountButtonsInTwoRowsAndTheFieldInTheSixthPlace) {
  struct Place {
    const char* title;
    double x, y;
  };
  const Place places[] = {{"30元", 15, 20},
                          {"50元", 115, 20},
                          {"100元", 215, 20},
                          {"200元", 15, 75},
                          {"500元", 115, 75}};
  for (int i = 0; i < 5; ++i) {
    auto button = std::dynamic_pointer_cast<platform::Button>(
        page_->view()->viewWithTag(RechargeVC_money::kFirstTag + i));
    ASSERT_TRUE(button) << i;
    EXPECT_EQ(button->currentTitle(), places[i].title);
    EXPECT_EQ(button->frame(), platform::Rect(places[i].x, places[i].y, 90, 45));
  }
  EXPECT_EQ(page_->moneyField()->frame(), platform::Rect(215, 75, 90, 45));
  EXPECT_EQ(page_->moneyField()->keyboardType(), platform::KeyboardType::NumberPad);
}

TEST_F(RechargeAmount, ATypedAmountIsHandedBackOnceAsTyped) {
  // 888 matches no preset button, so only the typed path can produce it, and the order page shows
  // it as "888元".
  ASSERT_TRUE(platform::type(RechargeVC_money::kPlaceholder, "888"));
  ASSERT_TRUE(platform::tap(RechargeVC_money::kDoneTitle));
  transition();
  settleAll();
  // Ending the edit on the way out hands nothing back a second time: the order page stays.
  EXPECT_EQ(top(), order_.get());
  EXPECT_EQ(order_->moneyStr(), "888");
  EXPECT_EQ(order_->lab2()->text(), "888元");
}

TEST_F(RechargeAmount, LeavingWhileTypingKeepsAGoodAmount) {
  // Going back with the edit still open hands the typed 66 to the order page as well.
  ASSERT_TRUE(platform::type(RechargeVC_money::kPlaceholder, "66"));
  ASSERT_TRUE(platform::goBack());
  transition();
  settleAll();
  EXPECT_EQ(top(), order_.get());
  EXPECT_EQ(order_->moneyStr(), "66");
}

// Opens the voucher page on its own with index 0 preselected and money 100. A DisableTime of 0 is
// the Unix epoch, expected here as a 1970 date at 08:00, and the preselected row carries the
// selected image.
TEST_F(Recharge, TheVoucherListShowsTitleDescriptionAndValidity) {
  Json reply = {{"ResCode", 0},
                {"RowCount", 1},
                {"Infos", {{{"ItemTypeId", 1}, {"ItemId", 5}, {"DisableTime", 0}}}},
                {"TELK_VoucherType", {{{"TypeId", 1}, {"Title", "满100减10"}, {"Desc", "说明"}}}}};
  service().script("chkvoucher", envelope(0, "", reply));
  auto page = platform::make<RechargeVC_Vouchers>();
  page->setSelect_jiquan(0);
  page->setMoneyStr("100");
  open(page);
  settleAll();
  ASSERT_EQ(page->dataAry().size(), 1u);
  auto cell = std::dynamic_pointer_cast<varsk::VoucherCell>(page->tableView()->cellForRow({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->lab1()->text(), "满100减10");
  EXPECT_EQ(cell->lab2()->text(), "说明");
  EXPECT_THAT(cell->lab3()->text(), HasSubstr("有效期:1970"));
  EXPECT_THAT(cell->lab3()->text(), HasSubstr("08:00"));
  EXPECT_EQ(testsupport::pictureName(cell->leftImgView()->image()), "selected_jiquan.png");

  // Without an order page on the stack a good calculation writes nothing and stays.
  ASSERT_TRUE(platform::pickRow(0));
  settleAll();
  transition();
  EXPECT_EQ(top(), page.get());
}

// Scripts the order check and award-type replies, then opens the result page directly. With a fee
// of 90 and DepositQty 10000 the page is expected to show the points, discount and fee as each
// case lists them.
TEST_F(Recharge, TheResultPageShowsWhatThePaidOrderBrought) {
  struct Case {
    float recharge;
    float discount;
    const char* points;
    const char* discountText;
  };
  for (const auto& c :
       {Case{10, 10, "900积分", "10.00元（人民币）"}, Case{0, 0, "0积分", "0.00元（人民币）"}}) {
    SCOPED_TRACE(c.points);
    // The order check answers with the two keys the page reads, and no other.
    Json order = {{"Total_fee", 90}, {"DepositQty", "10000"}};
    service().script("CheckRechargeOrderByOrderId", envelope(0, "", order));
    service().script("AwardType", envelope(0, "", {{"types", {{{"type", "daily"}}}}}));
    auto page = platform::make<RechargeVC_third>();
    page->setOrderId("TELK1");
    page->setRecharge(c.recharge);
    page->setMoney_voucher(c.discount);
    open(page);
    settleAll();
    // The order check is sent with the page's orderId.
    EXPECT_EQ(lastFields("CheckRechargeOrderByOrderId").at("orderId"), "TELK1");
    EXPECT_EQ(page->heading()->text(), RechargeVC_third::kSucceeded);
    for (const char* text : {"demo", "10000通宝", c.points, c.discountText, "90.00元（人民币）"})
      EXPECT_TRUE(shows(text)) << text;
    // Without a "100lucky" award type the note stays empty.
    EXPECT_EQ(page->reslutLab()->text(), "");
    // No home or Mine root below: the button stays where it is.
    ASSERT_TRUE(platform::tap(RechargeVC_third::kHomeTitle));
    transition();
    EXPECT_EQ(top(), page.get());
    // Popping to the root clears the stack, so the next case opens a fresh result page.
    nav().popToRootViewController(false);
    settleAll();
  }
}

TEST_F(Recharge, AnOrderCheckThatFailsLeavesTheCaptionsWithoutValues) {
  struct Case {
    sim::ScriptedReply reply;
    const char* toast;
  };
  // An error code and a dropped request each give their own toast. The heading still reads the
  // success text, but no amount value is filled in.
  for (const auto& c : {Case{envelope(2601, "订单不存在"), "查询失败，请稍后重试!"},
                        Case{testsupport::dropped(), "请求失败，请稍后重试!"}}) {
    SCOPED_TRACE(c.toast);
    service().script("CheckRechargeOrderByOrderId", c.reply);
    auto page = open<RechargeVC_third>();
    EXPECT_TRUE(platform::expectOnScreen(hud(c.toast)));
    EXPECT_EQ(page->heading()->text(), RechargeVC_third::kSucceeded);
    EXPECT_FALSE(shows("元（人民币）"));
    toastEnds();
    nav().popToRootViewController(false);
    settleAll();
  }
}

TEST_F(Recharge, TheLuckyAwardTypeAnnouncesTheDraw) {
  auto page = open<RechargeVC_third>();
  settleAll();
  // With the sim's unscripted award-type reply, the note is the lucky-draw text.
  EXPECT_EQ(page->reslutLab()->text(), RechargeVC_third::kLuckyNote);
}

// Row 0 of the account query page pushes the recharge entry page with the bottom bar hidden.
TEST_F(Recharge, TheWalletsCurrencyRowOpensRecharge) {
  open<varsk::AccountOperationVC_query>();
  settleAll();
  ASSERT_TRUE(platform::pickRow(0));
  transition();
  auto entry = topAs<RechargeVC_first>();
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->hidesBottomBarWhenPushed());
}

// The whole road in the launched app: the home tile or the Mine tab's account menu, the
// payment app answering by callback or through the URL scheme, and the way back.
class RechargeRoads : public shelltest::ShellTest {
 protected:
  // Launches the shell and waits for the tab bar and the home spinner to go before logging in.
  void SetUp() override {
    ShellTest::SetUp();
    launchAndSettle();
    ASSERT_TRUE(testsupport::expectArrived("tabs:"));
    // The home tab's spinner covers its tiles until the list has loaded.
    ASSERT_TRUE(platform::expectGoneFromScreen("hud: spinner"));
    storeLogin();
    saveDemoCredentials();
    // Without vouchers, orders that stay unpaid hold none for the next one.
    service().patchAccount(shelltest::kUserId, {{"vouchers", Json::array()}});
  }

  // The selected tab's root is cast to a navigation controller without a check, and every page
  // check goes through its top.
  platform::NavigationController* navigation() {
    return static_cast<platform::NavigationController*>(
        delegate_->tabBarVC()->selectedViewController().get());
  }
  // Returns null when the top page is not a Page, so ASSERT_TRUE(topIs<...>()) checks which page
  // is on top.
  template <class Page>
  Page* topIs() {
    return dynamic_cast<Page*>(navigation()->topViewController().get());
  }
  // Waits for running transitions to finish before settling and draining, so the next check sees
  // the page that was pushed or popped.
  void step() {
    EXPECT_TRUE(testsupport::waitForTransitions());
    settle();
    loop().drain();
  }
  void toOrderPage() {
    ASSERT_TRUE(platform::tap(RechargeVC_first::kPaymentRowTitle));
    step();
    ASSERT_TRUE(topIs<RechargeVC_second>());
  }
  void payAndSee(const std::string& toast) {
    ASSERT_TRUE(platform::tap(RechargeVC_second::kPayTitle));
    settle();
    ASSERT_TRUE(platform::expectOnScreen("hud: \"" + toast + "\""));
  }
};

TEST_F(RechargeRoads, EachPaymentStatusHasItsToastAndEventOnBothRoads) {
  ASSERT_TRUE(platform::tap("fun_2.png"));
  step();
  ASSERT_TRUE(topIs<RechargeVC_first>());
  toOrderPage();
  struct Case {
    const char* status;
    const char* eventId;
    const char* toast;
  };
  // Every status is tried on both return roads. 9000 comes last, so only the final case of each
  // road moves on to the result page and comes back to a new order page.
  for (const char* road : {"callback", "url"}) {
    ServiceSettings::shared().set(PaymentApp::kReturnRoadSetting, road);
    for (const auto& c : {Case{"8000", "dravOrderStatus2", "正在处理中"},
                          Case{"4000", "dravOrderStatus3", "支付失败"},
                          Case{"6001", "dravOrderStatus4", "支付取消"},
                          Case{"6002", "dravOrderStatus5", "网络连接出错"},
                          Case{"9000", "dravOrderStatus1", "支付成功"}}) {
      SCOPED_TRACE(std::string(road) + " " + c.status);
      ServiceSettings::shared().set(PaymentApp::kResultStatusSetting, c.status);
      payAndSee(c.toast);
      // The last analytics event must be the one paired with the status.
      const auto& sent = platform::FirstAnalytics::shared().events();
      ASSERT_FALSE(sent.empty());
      EXPECT_EQ(sent.back().id, c.eventId);
      loop().advance(2.1);
      step();
      // Every status except 9000 leaves the order page on top.
      if (std::string(c.status) != "9000") {
        EXPECT_TRUE(topIs<RechargeVC_second>());
        continue;
      }
      auto* result = topIs<RechargeVC_third>();
      ASSERT_TRUE(result);
      EXPECT_TRUE(platform::expectOnScreen(RechargeVC_third::kSucceeded));
      ASSERT_TRUE(platform::tap(RechargeVC_third::kAgainTitle));
      step();
      ASSERT_TRUE(topIs<RechargeVC_first>());
      toOrderPage();
    }
  }
  // A status the table does not know changes nothing.
  ServiceSettings::shared().set(PaymentApp::kResultStatusSetting, "7777");
  ASSERT_TRUE(platform::tap(RechargeVC_second::kPayTitle));
  settle();
  loop().advance(2.1);
  step();
  // The unknown status sends no status event, so the last event stays the order start.
  EXPECT_EQ(platform::FirstAnalytics::shared().events().back().id, "dravOrderStart");
  EXPECT_TRUE(topIs<RechargeVC_second>());
  EXPECT_THAT(platform::describeScreen(), Not(HasSubstr("hud:")));
}

// The result page's home button leads to the root of the tab the player started from: HomeVC_first
// when coming from the home tile, HomeVC_fourth when coming from the Mine tab's account menu.
TEST_F(RechargeRoads, TheResultPageReturnsToTheTabThePlayerCameFrom) {
  // From the home tab's tile.
  ASSERT_TRUE(platform::tap("fun_2.png"));
  step();
  toOrderPage();
  payAndSee("支付成功");
  loop().advance(2.1);
  step();
  ASSERT_TRUE(topIs<RechargeVC_third>());
  // The sim's order check credits the paid order.
  EXPECT_TRUE(platform::expectOnScreen("\"10000通宝\""));
  EXPECT_TRUE(platform::expectOnScreen("\"100.00元（人民币）\""));
  ASSERT_TRUE(platform::tap(RechargeVC_third::kHomeTitle));
  step();
  EXPECT_TRUE(topIs<varsk::HomeVC_first>());

  // From the Mine tab through the account menu.
  ASSERT_TRUE(platform::switchTab("我的"));
  step();
  ASSERT_TRUE(platform::pickRow(0, 1));
  step();
  ASSERT_TRUE(platform::tap("账号充值"));
  step();
  ASSERT_TRUE(topIs<RechargeVC_first>());
  toOrderPage();
  payAndSee("支付成功");
  loop().advance(2.1);
  step();
  ASSERT_TRUE(topIs<RechargeVC_third>());
  ASSERT_TRUE(platform::tap(RechargeVC_third::kHomeTitle));
  step();
  EXPECT_TRUE(topIs<varsk::HomeVC_fourth>());
}

}  // namespace
