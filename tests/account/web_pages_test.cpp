/*
 * Checks the modal web pages over the account screens: the retrieval site and the points mall,
 * both pointed at the sim's host in SetUp. Each page is presented over the top controller, loads
 * its start address and watches every navigation. The retrieval page closes on its back address,
 * the mall on a path ending in its call-back command, and in both cases that address is never
 * loaded. A failed first load shows a toast, then closes the page. A shell test opens the mall
 * from the home tab.
 */
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/mall/StorePageSettings.h"
#include "account/mall/StoreVC.h"
#include "account/password/GetPwdWebVC.h"
#include "account/password/PasswordPageSettings.h"
#include "app/login/LoginVC.h"
#include "app/service/ServiceSettings.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/testing/ViewQuery.h"
#include "shared/Config.h"
#include "tests/support/PageTest.h"
#include "tests/support/ShellTest.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using ::testing::HasSubstr;
using varsk::GetPwdWebVC;
using varsk::StoreVC;

// Nothing listens here: a load fails at once.
constexpr const char* kClosedHost = "127.0.0.1:1";

// The modal web pages over the account pages, their sites on the sim's host.
class WebPages : public testsupport::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    host_ =
        platform::replaceAll(varsk::Config::shared().string(varsk::kServiceBaseUrl), "http://", "");
    auto& config = varsk::Config::shared();
    config.set(varsk::kUserCentreWebHost, host_);
    config.set(varsk::kPointsMallWebHost, host_);
  }

  // Presented over the page on top, as its opener does, once its first page has loaded.
  template <class Page>
  std::shared_ptr<Page> present(const std::string& title) {
    auto page = platform::make<Page>();
    top()->presentViewController(page, true);
    transition();
    EXPECT_TRUE(platform::expectOnScreen("web \"" + title + "\""));
    // The title shows before the style sheets the page asks for have come.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !page->webView()->isLoading(); }));
    return page;
  }
  // The modal page over the stack, if any.
  std::shared_ptr<platform::ViewController> presented() { return nav().presentedViewController(); }
  // Snapshots swap the host for SIM so they do not depend on the sim's address.
  std::string screenWithSim() const { return platform::replaceAll(screen(), host_, "SIM"); }
  // Both pages share one layout on a 320-wide screen: a 20-point strip on top and the web view
  // filling the rest, 20 + 548 = 568, scaled to fit and without bounce. Only the strip's color
  // differs.
  static void stripIs(platform::ViewController& page, const platform::Color& color) {
    auto strip = page.view()->subviews().at(0);
    EXPECT_EQ(strip->frame(), platform::Rect(0, 0, 320, 20));
    EXPECT_EQ(strip->backgroundColor(), color);
    auto web = platform::findViewsOfClass<platform::WebView>(page.view().get()).at(0);
    EXPECT_EQ(web->frame(), platform::Rect(0, 20, 320, 548));
    EXPECT_TRUE(web->scalesPageToFit());
    EXPECT_FALSE(web->scrollView()->bounces());
  }

  std::string host_;
};

TEST_F(WebPages, TheRetrievalSiteRunsItsStepsAndClosesThePageAtTheEnd) {
  auto page = present<GetPwdWebVC>("找回密码");
  EXPECT_EQ(page->webView()->request().url, "http://" + host_ + "/h5/retrieve");
  EXPECT_TEXT_SNAPSHOT("GetPwdWebVC_loaded", screenWithSim());
  stripIs(*page, platform::Color::rgb(53, 58, 64));

  ASSERT_TRUE(platform::type("Tolven账号/手机号/邮箱", "demo"));
  ASSERT_TRUE(platform::tap("下一步"));
  ASSERT_TRUE(platform::expectOnScreen("第2步（共2步）：请为账号 demo 设置新密码"));
  ASSERT_TRUE(platform::type("新密码", "newpass123"));
  ASSERT_TRUE(platform::type("再次输入新密码", "newpass123"));
  ASSERT_TRUE(platform::tap("确定"));
  ASSERT_TRUE(platform::expectOnScreen("密码重置成功"));
  // The page is still up when the success text shows; it closes only after the site moves on.
  EXPECT_EQ(presented(), page);
  // The last step moves on by itself to the address that closes the page.
  ASSERT_TRUE(platform::expectGoneFromScreen("web \"找回密码\""));
  transition();
  EXPECT_FALSE(presented());
}

TEST_F(WebPages, TheRetrievalPageClosesOnTheBackAddressAnywhereInANavigation) {
  struct Case {
    std::string address;
    bool closes;
  };
  const std::string site = "http://" + host_;
  // The back address closes the page whether plain, percent-encoded in either case, or held in a
  // query value; the same words as a path, or another path, load normally.
  for (const Case& c :
       {Case{"telk://back", true}, Case{"telk%3A%2F%2Fback", true},
        Case{site + "/h5/retrieve/done?from=1&next=telk://back", true},
        Case{site + "/h5/retrieve/done?from=1&next=telk%3a%2f%2fback", true},
        Case{"/h5/retrieve/verify?step=2", false}, Case{site + "/h5/telk/back", false}}) {
    SCOPED_TRACE(c.address);
    auto page = present<GetPwdWebVC>("找回密码");
    ASSERT_TRUE(platform::followLink(c.address));
    transition();
    settle();
    loop().drain();
    if (c.closes) {
      EXPECT_FALSE(presented());
      // The page URL is still the start address, so the back address was caught before loading.
      EXPECT_EQ(page->webView()->pageURL(), site + "/h5/retrieve") << "never loaded";
      continue;
    }
    EXPECT_EQ(presented(), page);
    // Dismissed by hand so the next case presents over the same stack.
    page->dismissViewController(false);
  }
}

TEST_F(WebPages, ALoadFailureTellsThePlayerAndClosesTheModalPages) {
  // Both hosts point at a port with no listener, so the first load of either page fails.
  varsk::Config::shared().set(varsk::kUserCentreWebHost, kClosedHost);
  varsk::Config::shared().set(varsk::kPointsMallWebHost, kClosedHost);
  for (bool store : {false, true}) {
    SCOPED_TRACE(store ? "mall" : "retrieval");
    std::shared_ptr<platform::ViewController> page;
    if (store)
      page = platform::make<StoreVC>();
    else
      page = platform::make<GetPwdWebVC>();
    top()->presentViewController(page, true);
    transition();
    ASSERT_TRUE(platform::expectOnScreen("hud: \"请求失败，请稍后重试!\""));
    // The mall's loading spinner is gone once the failure toast shows.
    EXPECT_THAT(screen(), ::testing::Not(HasSubstr("加载中...")));
    EXPECT_EQ(presented(), page) << "the toast shows on the page first";
    toastEnds();
    EXPECT_FALSE(presented());
  }
}

TEST_F(WebPages, TheMallStartsWithTheSessionInItsAddress) {
  // The demo ticket holds "+", "/" and "=".
  ASSERT_THAT(testsupport::demo::kTicket, HasSubstr("+"));
  // Only "+" changes (to "*"); "/" and "=" go as they stand.
  EXPECT_EQ(StoreVC::startURL(), "http://" + host_ +
                                     "/Account/LogOn?srvId=30010&st=U1QrdGlj/2V0K2Zvcj1kZW1v*" +
                                     "/8AAQ==&ver=" + platform::Device::appShortVersion());

  auto page = platform::make<StoreVC>();
  top()->presentViewController(page, true);
  // The spinner shows as soon as the mall is presented, before the transition ends.
  EXPECT_THAT(screen(), HasSubstr("hud: spinner \"加载中...\""));
  transition();
  ASSERT_TRUE(platform::expectOnScreen("web \"积分商城\""));
  // The page's pictures come before the load ends.
  ASSERT_TRUE(platform::expectGoneFromScreen("(loading)"));
  EXPECT_THAT(screen(), ::testing::Not(HasSubstr("加载中...")));
  EXPECT_TEXT_SNAPSHOT("StoreVC_loaded", screenWithSim());
  // The mall's strip is black, unlike the retrieval page's RGB 53, 58, 64.
  stripIs(*page, platform::Color::black());
  EXPECT_THAT(eventIds(), ::testing::ElementsAre("dravStore"));
}

TEST_F(WebPages, TheMallClosesOnlyOnAnAddressEndingInTheCallBack) {
  struct Case {
    std::string address;
    bool closes;
  };
  // The call-back path must end the address: %54 decodes to T, so the encoded form matches, and a
  // query value ending in it matches too, but a query after it does not.
  for (const Case& c : {Case{"/Account/JSCallBackToAppCommand", true},
                        Case{"/Account/JSCallBack%54oAppCommand", true},
                        Case{"/Home/Index?from=app&go=/JSCallBackToAppCommand", true},
                        Case{"/Account/JSCallBackToAppCommand?again=1", false},
                        Case{"/Account/Exchange?item=1", false}}) {
    SCOPED_TRACE(c.address);
    auto page = present<StoreVC>("积分商城");
    const std::string shown = page->webView()->pageURL();
    ASSERT_TRUE(platform::followLink(c.address));
    transition();
    settle();
    loop().drain();
    if (c.closes) {
      EXPECT_FALSE(presented());
      EXPECT_EQ(page->webView()->pageURL(), shown) << "never loaded";
      continue;
    }
    EXPECT_EQ(presented(), page);
    page->dismissViewController(false);
  }
}

TEST_F(WebPages, TheLoginScreensRetrievalButtonOpensTheSiteAsAPageSheet) {
  open<varsk::LoginVC>();
  ASSERT_TRUE(platform::tap("找回密码>>"));
  transition();
  auto page = std::dynamic_pointer_cast<GetPwdWebVC>(presented());
  ASSERT_TRUE(page);
  // Opened from the login screen, the site comes up as a page sheet.
  EXPECT_EQ(page->modalPresentationStyle(), platform::ModalPresentationStyle::PageSheet);
  ASSERT_TRUE(platform::expectOnScreen("web \"找回密码\""));
}

class MallTile : public shelltest::ShellTest {};

// Runs the whole app shell against the sim, with the mall host on the sim's address and a stored
// login so launch reaches the tabs.
TEST_F(MallTile, TheHomeTabsMallTileFlipsTheMallIn) {
  varsk::Config::shared().set(varsk::kPointsMallWebHost,
                              platform::replaceAll(sim().baseUrl(), "http://", ""));
  storeLogin();
  launchAndSettle();
  // The splash goes and the tab shell comes.
  ASSERT_TRUE(testsupport::expectArrived("tabs:"));
  // The home tab's spinner covers its tiles until the list has loaded.
  ASSERT_TRUE(platform::expectGoneFromScreen("hud: spinner"));
  // Remembered so the wait below can tell that the mall has closed back to the tabs.
  auto tabs = delegate_->window()->topPresentedViewController();
  ASSERT_TRUE(platform::tap("fun_3.png"));
  auto store =
      std::dynamic_pointer_cast<StoreVC>(delegate_->window()->topPresentedViewController());
  ASSERT_TRUE(store);
  // The home tile flips the mall in horizontally.
  EXPECT_EQ(store->modalTransitionStyle(), platform::ModalTransitionStyle::FlipHorizontal);
  ASSERT_TRUE(platform::expectOnScreen("web \"积分商城\""));
  // The call-back address closes the mall; the wait covers the dismiss animation.
  ASSERT_TRUE(platform::followLink("/Account/JSCallBackToAppCommand"));
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return delegate_->window()->topPresentedViewController() == tabs &&
           !testsupport::screensInTransition();
  }));
  EXPECT_EQ(delegate_->window()->topPresentedViewController(), tabs);
}

}  // namespace
