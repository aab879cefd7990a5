/*
 * Tests the mobile binding page, AccountOperationVC_mob, against the sim: requesting a code, the
 * countdown, input checks, field limits, submitting the code, and the page the flow returns to.
 * The fixture opens a first binding over whatever page is on top. Its helpers find fields and
 * buttons by their texts, and bind reads the code from the sim's outbox. BindingReturns repeats
 * the return checks for three openers: the account menu and the two pages of stand_in. Those pages
 * only set a title, because the binding finds its way back through the navigation stack alone.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/security/AccountOperationVC.h"
#include "account/security/AccountOperationVC_mob.h"
#include "account/security/AccountOperationVC_mob_success.h"
#include "app/kit/BaseNavigationViewController.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "tests/support/PageTest.h"
#include "tests/support/Snapshot.h"

// The pages of the activities and welfare that open a binding: the binding only finds them on
// the navigation stack.
namespace stand_in {

class WelfareListVC : public varsk::BaseNavigationViewController {
 public:
  void viewDidLoad() override {
    BaseNavigationViewController::viewDidLoad();
    setTitle("福利");
  }
};

class ActivityDetailVC : public varsk::BaseNavigationViewController {
 public:
  void viewDidLoad() override {
    BaseNavigationViewController::viewDidLoad();
    setTitle("活动详情");
  }
};

}  // namespace stand_in

namespace {

using platform::Json;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::envelope;
using varsk::AccountOperationVC_mob;
using varsk::AccountOperationVC_mob_success;

// Texts by which the fields and the code button are found on screen.
constexpr const char* kNumberField = "请输入你的手机号码";
constexpr const char* kCodeField = "短信验证码";
constexpr const char* kCodeButton = "获取短信验证码";
constexpr const char* kNewNumber = "13700137001";

class MobileBinding : public testsupport::PageTest {
 protected:
  // A first binding opened over the page on top, as the menu, an activity or the welfare list
  // opens it.
  std::shared_ptr<AccountOperationVC_mob> openBinding() {
    auto page = platform::make<AccountOperationVC_mob>();
    // Set before the page opens, so it loads as a first binding.
    page->setIsFirstBandMob(1);
    return open(page);
  }
  void requestCode(const std::string& number) {
    // Cleared first so the typed number replaces any earlier one.
    topAs<AccountOperationVC_mob>()->mobileNumField()->setText("");
    ASSERT_TRUE(platform::type(kNumberField, number));
    ASSERT_TRUE(platform::tap(kCodeButton));
    settle();
    loop().drain();
  }
  // The number typed, its code asked for and read from the sim's outbox, submitted.
  void bind(const std::string& number) {
    requestCode(number);
    ASSERT_TRUE(platform::type(kCodeField, smsTo(number)));
    ASSERT_TRUE(platform::tap("提交"));
    settle();
    loop().drain();
  }
  // Null once the button's title has turned into a countdown; tests use this to tell whether a
  // countdown started.
  std::shared_ptr<platform::Button> codeButton() {
    auto found = platform::findViewsWithText(kCodeButton);
    return found.empty() ? nullptr : std::dynamic_pointer_cast<platform::Button>(found[0]);
  }
  void alertSays(const std::string& message) {
    EXPECT_THAT(screen(), HasSubstr("alert \"提示\": \"" + message + "\" [知道了]"));
    ASSERT_TRUE(platform::answerAlert("知道了"));
  }
};

TEST_F(MobileBinding, BindsTheNumberWithTheCodeTheServiceSent) {
  auto page = openBinding();
  EXPECT_SCREEN_SNAPSHOT("AccountOperationVC_mob_main");

  requestCode(kNewNumber);
  EXPECT_EQ(lastFields("BindMobile").at("mobile"), kNewNumber);
  EXPECT_EQ(lastFields("BindMobile").at("userId"), testsupport::demo::kUserId);
  EXPECT_THAT(screen(), HasSubstr("[60秒]"));
  // The request returns a nonzero bid, which the submission sends back.
  EXPECT_NE(page->bid(), 0);
  EXPECT_FALSE(platform::type(kNumberField, "9")) << "the number is locked once a code went to it";

  const std::string code = smsTo(kNewNumber);
  ASSERT_EQ(code.size(), 6u);
  ASSERT_TRUE(platform::type(kCodeField, code));
  ASSERT_TRUE(platform::tap("提交"));
  EXPECT_THAT(screen(), HasSubstr("hud: spinner \"正在绑定...\""));
  settle();
  loop().drain();
  EXPECT_EQ(lastFields("CheckBindVerificationCode").at("bid"), std::to_string(page->bid()));
  // The code goes as the integer its text reads as, so leading zeros are dropped.
  EXPECT_EQ(lastFields("CheckBindVerificationCode").at("verificationCode"),
            std::to_string(std::stoi(code)));
  EXPECT_THAT(screen(), EndsWith("hud: \"手机绑定成功！\"\n"));
  // The success page is pushed only after the toast ends.
  EXPECT_EQ(top(), page.get()) << "the success page waits for the toast";

  toastEnds();
  auto success = topAs<AccountOperationVC_mob_success>();
  ASSERT_TRUE(success);
  EXPECT_EQ(success->mobNumStr(), kNewNumber);
  EXPECT_SCREEN_SNAPSHOT("AccountOperationVC_mob_success_main");
  // The stored record is updated in place: the binding fields change and the nickname stays.
  Json baseInfo = platform::UserDefaults::standard().dictionary("baseInfo");
  EXPECT_EQ(baseInfo["IsBindMobile"], 1);
  EXPECT_EQ(baseInfo["Mobile"], kNewNumber);
  EXPECT_EQ(baseInfo["NickName"], "演示玩家") << "the rest of the record stays";
  Json account = service().account(testsupport::demo::kUserId);
  EXPECT_EQ(account["IsBindMobile"], 1);
  EXPECT_EQ(account["Mobile"], kNewNumber);
  EXPECT_THAT(eventIds(), ElementsAre("dravBandMobMessage", "dravBandMob", "dravBandMobSuccess"));

  std::weak_ptr<AccountOperationVC_mob> bindGone = page;
  std::weak_ptr<AccountOperationVC_mob_success> successGone = success;
  page.reset();
  success.reset();
  // The success page's return skips the binding page, and both pages are freed.
  ASSERT_TRUE(platform::tap("返回"));
  transition();
  settle();
  loop().drain();
  EXPECT_EQ(top(), root().get());
  EXPECT_TRUE(bindGone.expired());
  EXPECT_TRUE(successGone.expired());
}

TEST_F(MobileBinding, ACodeRequestTheServiceRefusesSaysWhyAndStartsNoCountdown) {
  openBinding();
  // Another account has this number.
  requestCode("13900139000");
  EXPECT_THAT(screen(), EndsWith("hud: \"该手机号已被绑定！\"\n"));
  EXPECT_TRUE(codeButton()) << "no countdown";
  toastEnds();

  // A code went to the number a moment ago, from another page.
  requestCode(kNewNumber);
  // A new page asking for the same number again within the minute is refused as too frequent.
  ASSERT_TRUE(platform::goBack());
  transition();
  openBinding();
  requestCode(kNewNumber);
  EXPECT_THAT(screen(), EndsWith("hud: \"该手机操作过于频繁！\"\n"));
  EXPECT_TRUE(codeButton());
  toastEnds();

  // A refusal outside the handed-back codes: the service client shows the service's words.
  service().script("BindMobile", envelope(1001, "手机号码格式错误"));
  ASSERT_TRUE(platform::tap(kCodeButton));
  settle();
  loop().drain();
  EXPECT_THAT(screen(), HasSubstr("toast info: \"手机号码格式错误\""));
  EXPECT_THAT(screen(), HasSubstr("hud: \"获取短信验证码失败！\""));
  toastEnds();

  service().script("BindMobile", testsupport::dropped());
  ASSERT_TRUE(platform::tap(kCodeButton));
  settle();
  loop().drain();
  EXPECT_THAT(screen(), EndsWith("hud: \"请求失败，请稍后重试！\"\n"));
  EXPECT_TRUE(codeButton());
}

TEST_F(MobileBinding, InputErrorsAreAlertsAndSendNothing) {
  struct Case {
    const char* number;
    const char* code;
    const char* button;
    const char* alert;
  };
  openBinding();
  for (const Case& c : {Case{"", "", kCodeButton, "请先输入手机号码"},
                        Case{"1370013700", "", kCodeButton, "请您输入正确的手机号码"},
                        Case{"12345678901", "", kCodeButton, "请您输入正确的手机号码"},
                        Case{"", "123456", "提交", "请先输入手机号码"},
                        Case{"23700137001", "123456", "提交", "请您输入正确的手机号码"},
                        Case{kNewNumber, "", "提交", "短信验证码不能为空"},
                        Case{kNewNumber, "12345", "提交", "请您输入正确的短信验证码"}}) {
    SCOPED_TRACE(std::string(c.button) + " " + c.number + "/" + c.code);
    auto page = topAs<AccountOperationVC_mob>();
    // The fields are set directly, bypassing typing and its length limits, so the checks see the
    // full input.
    page->mobileNumField()->setText(c.number);
    page->smsField()->setText(c.code);
    ASSERT_TRUE(platform::tap(c.button));
    alertSays(c.alert);
  }
  settle();
  // No case sent either request, because every problem stopped at an alert.
  EXPECT_EQ(requestCount("BindMobile"), 0u);
  EXPECT_EQ(requestCount("CheckBindVerificationCode"), 0u);
}

TEST_F(MobileBinding, FieldsTakeElevenAndSixCharacters) {
  auto page = openBinding();
  // Typing stops at eleven characters, and a longer paste keeps its beginning; insertText returns
  // false when it cuts.
  ASSERT_TRUE(platform::type(kNumberField, "137001370019"));
  EXPECT_EQ(page->mobileNumField()->text(), kNewNumber);
  // A paste longer than the limit keeps its beginning.
  page->mobileNumField()->setText("");
  ASSERT_TRUE(page->mobileNumField()->becomeFirstResponder());
  EXPECT_FALSE(page->mobileNumField()->insertText("1380013800099"));
  EXPECT_EQ(page->mobileNumField()->text(), "13800138000");

  ASSERT_TRUE(platform::type(kCodeField, "1234567"));
  EXPECT_EQ(page->smsField()->text(), "123456");
  page->smsField()->setText("12");
  EXPECT_FALSE(page->smsField()->insertText("34567890"));
  EXPECT_EQ(page->smsField()->text(), "123456");
}

TEST_F(MobileBinding, TheCodeButtonCountsAMinuteOnTheTestClockThenAsksAgain) {
  auto page = openBinding();
  requestCode(kNewNumber);
  const int firstBid = page->bid();
  auto button = codeButton();
  ASSERT_FALSE(button);
  auto counting =
      std::dynamic_pointer_cast<platform::Button>(platform::findViewsWithText("60秒").at(0));
  EXPECT_FALSE(platform::tapView(*counting)) << "a counting button takes no taps";
  // The title counts down with two digits, for example "01秒" after 59 seconds, and at 60 seconds
  // it changes to the ask-again text and the orange colour.
  loop().advance(1);
  EXPECT_EQ(counting->currentTitle(), "59秒");
  loop().advance(58);
  EXPECT_EQ(counting->currentTitle(), "01秒");
  loop().advance(1);
  EXPECT_EQ(counting->currentTitle(), "重新获取验证码");
  EXPECT_EQ(counting->backgroundColor(), platform::Color::rgb(252, 133, 54));

  // The sim's own clock moves on 61 seconds, so the second request comes more than a minute after
  // the first.
  simTimePasses(61);
  ASSERT_TRUE(platform::tap("重新获取验证码"));
  settle();
  loop().drain();
  EXPECT_EQ(requestCount("BindMobile"), 2u);
  // A new bid is issued, and the countdown restarts on the same button.
  EXPECT_NE(page->bid(), firstBid);
  EXPECT_EQ(counting->currentTitle(), "60秒");
}

TEST_F(MobileBinding, TheServiceDecidesAboutACodeWithoutARequestOrWithLeadingZeros) {
  auto page = openBinding();
  ASSERT_TRUE(platform::type(kNumberField, kNewNumber));
  ASSERT_TRUE(platform::type(kCodeField, "012345"));
  ASSERT_TRUE(platform::tap("提交"));
  settle();
  loop().drain();
  // Submitting without a code request sends bid 0; "012345" goes as 12345. The sim refuses, no
  // spinner is left and the account stays unbound.
  EXPECT_EQ(lastFields("CheckBindVerificationCode").at("bid"), "0");
  EXPECT_EQ(lastFields("CheckBindVerificationCode").at("verificationCode"), "12345");
  EXPECT_THAT(screen(), EndsWith("hud: \"验证码错误！\"\n"));
  EXPECT_THAT(screen(), Not(HasSubstr("spinner")));
  toastEnds();
  EXPECT_EQ(top(), page.get());
  EXPECT_EQ(service().account(testsupport::demo::kUserId)["IsBindMobile"], 0);

  service().script("CheckBindVerificationCode", testsupport::dropped());
  ASSERT_TRUE(platform::tap("提交"));
  settle();
  loop().drain();
  EXPECT_THAT(screen(), EndsWith("hud: \"请求失败，请稍后重试!\"\n"));
}

// Where a binding ends: at the page that opened it, whichever that is.
struct StartCase {
  const char* name;
  std::function<std::shared_ptr<platform::ViewController>()> make;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class BindingReturns : public MobileBinding, public ::testing::WithParamInterface<StartCase> {};

TEST_P(BindingReturns, ToThePageThatOpenedIt) {
  // The opener is settled before the binding goes over it, so the binding's back and return have a
  // real page to reach.
  auto start = open(GetParam().make());
  settle();
  loop().drain();
  openBinding();
  ASSERT_TRUE(platform::goBack());
  transition();
  EXPECT_EQ(top(), start.get()) << "back";
  settle();

  openBinding();
  bind(kNewNumber);
  toastEnds();
  ASSERT_TRUE(topAs<AccountOperationVC_mob_success>());
  EXPECT_THAT(screen(), Not(HasSubstr("back.png"))) << "the success page has no back button";
  ASSERT_TRUE(platform::tap("返回"));
  transition();
  EXPECT_EQ(top(), start.get()) << "after the binding";
}

INSTANTIATE_TEST_SUITE_P(
    FromEachOpener, BindingReturns,
    ::testing::Values(
        StartCase{"AccountMenu", [] { return platform::make<varsk::AccountOperationVC>(); }},
        StartCase{"WelfareList", [] { return platform::make<stand_in::WelfareListVC>(); }},
        StartCase{"ActivityDetail", [] { return platform::make<stand_in::ActivityDetailVC>(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
