#include <string>

#include <gtest/gtest.h>

#include "activities/welfare/WelfareListVC.h"
#include "activities/welfare/WelfareOneYuanVC.h"
#include "app/database/FMDBTool.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "sim/service/OrderBook.h"
#include "tests/support/ShellTest.h"

namespace {

// The welfare list as the home tile and the Mine entry open it, in the launched app.
class WelfareInShell : public shelltest::ShellTest {
 protected:
  void start() {
    storeLogin();
    launchAndSettle();
    advance(0.1);
    // The home tab asks for its pages once the launch screens are gone.
    advance(3 + 1.5 + platform::kScreenTransitionDuration);
    ASSERT_EQ(delegate_->window()->topPresentedViewController(), delegate_->tabBarVC());
  }
  platform::NavigationController& tab(int index) {
    return static_cast<platform::NavigationController&>(
        *delegate_->tabBarVC()->viewControllers().at(static_cast<std::size_t>(index)));
  }
  template <class Page>
  std::shared_ptr<Page> top(int index) {
    return std::dynamic_pointer_cast<Page>(tab(index).topViewController());
  }
  void arrive() {
    loop().advance(platform::kScreenTransitionDuration);
    settle();
  }
};

TEST_F(WelfareInShell, TheHomeTileAndTheMineEntryOpenTheList) {
  start();
  ASSERT_TRUE(platform::tap("fun_6.png"));
  arrive();
  auto fromHome = top<varsk::WelfareListVC>(0);
  ASSERT_TRUE(fromHome);
  EXPECT_TRUE(fromHome->hidesBottomBarWhenPushed());
  EXPECT_TRUE(platform::expectOnScreen("\"每日虎符\""));
  ASSERT_TRUE(platform::goBack());
  arrive();
  ASSERT_TRUE(platform::switchTab("我的"));
  settle();
  ASSERT_TRUE(platform::pickRow(0, 0));
  arrive();
  EXPECT_TRUE(top<varsk::WelfareListVC>(3));
}

// The payment app comes back to the pay call or through the app's URL scheme (the application
// delegate posts the result): either way the one-yuan page on screen takes the result, and the
// gift is bought only when the sim was told of the payment.
TEST_F(WelfareInShell, APaymentReachesTheOneYuanPageOnBothReturnRoads) {
  start();
  ASSERT_TRUE(platform::tap("fun_6.png"));
  arrive();
  ASSERT_TRUE(platform::expectOnScreen("\"App专属礼包\""));
  ASSERT_TRUE(platform::pickRow(1));
  arrive();
  auto page = top<varsk::WelfareOneYuanVC>(0);
  ASSERT_TRUE(page);
  auto& settings = platform::ServiceSettings::shared();
  const auto ordersBefore = platform::PaymentApp::shared().orders().size();
  for (const char* road : {"callback", "url"}) {
    SCOPED_TRACE(road);
    settings.set(platform::PaymentApp::kReturnRoadSetting, road);
    settings.set(platform::PaymentApp::kResultStatusSetting, "6001");
    ASSERT_TRUE(platform::tap("支付1元3倍领取"));
    ASSERT_TRUE(platform::expectOnScreen("\"支付取消\""));
    EXPECT_EQ(service().orderState(page->orderId()), sim::OrderBook::State::kUnpaid);
    advance(2.1);
    EXPECT_EQ(varsk::FMDBTool::instance().queryStatus(shelltest::kUserId, "OneYuanApp"), 0);
    EXPECT_TRUE(page->btn_second()->isEnabled());
  }
  settings.set(platform::PaymentApp::kResultStatusSetting, "9000");
  ASSERT_TRUE(platform::tap("支付1元3倍领取"));
  ASSERT_TRUE(platform::expectOnScreen("\"支付成功\""));
  EXPECT_EQ(service().orderState(page->orderId()), sim::OrderBook::State::kCredited);
  ASSERT_TRUE(platform::expectOnScreen("1元礼包购买成功"));
  EXPECT_EQ(varsk::FMDBTool::instance().queryStatus(shelltest::kUserId, "OneYuanApp"), 1);
  EXPECT_FALSE(page->btn_second()->isEnabled());
  EXPECT_EQ(platform::PaymentApp::shared().orders().size(), ordersBefore + 3);
}

}  // namespace
