/*
 * Drives the bound-mobile change flow end to end against the simulated service: from the security
 * menu's binding row to the change page, then the old-number proof page, the new-number page and
 * the success page, and back to the menu. SetUp marks the demo account as bound to kBound, so
 * every test starts from a bound account. openChange must run before any step that taps the change
 * button, because it leaves the change page on top. After each UI action the tests call settle and
 * loop().drain, so that requests and their replies finish before the screen is checked.
 */
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/security/AccountOperationVC.h"
#include "account/security/AccountOperationVC_mob.h"
#include "account/security/AccountOperationVC_mob_change.h"
#include "account/security/AccountOperationVC_mob_old.h"
#include "account/security/AccountOperationVC_mob_success.h"
#include "tests/support/PageTest.h"
#include "tests/support/Snapshot.h"

namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using testsupport::envelope;
using varsk::AccountOperationVC;
using varsk::AccountOperationVC_mob;
using varsk::AccountOperationVC_mob_old;

// The number the account is bound to in SetUp; the old-number page accepts only this value, as the
// two mismatch cases below show.
constexpr const char* kBound = "13700137000";
// A second eleven-digit number that the flow binds in place of kBound.
constexpr const char* kNext = "13700137555";
// The field's placeholder, which platform::type uses to find the old-number field.
constexpr const char* kOldNumberField = "请输入完整的手机号";

class MobileChange : public testsupport::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // Without this patch the account would not be bound, and openChange could not assert that the
    // binding row leads to the change page.
    patchAccount({{"IsBindMobile", 1}, {"Mobile", kBound}});
  }
  // The menu, then its binding row, which opens the change for a bound account.
  std::shared_ptr<AccountOperationVC> openChange() {
    auto menu = open<AccountOperationVC>();
    settle();
    loop().drain();
    // Row 2 of section 0 is the binding row; the settle and drain above load the menu's data
    // before the row is picked.
    EXPECT_TRUE(platform::pickRow(0, 2));
    transition();
    EXPECT_TRUE(topAs<varsk::AccountOperationVC_mob_change>());
    return menu;
  }
  // Checks the standard alert with its title and single button, then dismisses it so the next case
  // starts with no alert on screen.
  void alertSays(const std::string& message) {
    EXPECT_THAT(screen(), HasSubstr("alert \"提示\": \"" + message + "\" [知道了]"));
    ASSERT_TRUE(platform::answerAlert("知道了"));
  }
};

TEST_F(MobileChange, ProvesTheOldNumberThenBindsTheNewOneAndReturnsToTheMenu) {
  auto menu = openChange();
  EXPECT_SCREEN_SNAPSHOT("AccountOperationVC_mob_change_main");
  ASSERT_TRUE(platform::tap("更改绑定手机号"));
  transition();
  auto old = topAs<AccountOperationVC_mob_old>();
  ASSERT_TRUE(old);
  // The old-number page already holds the bound number before anything is typed, and its checks
  // compare the typed number against it.
  EXPECT_EQ(old->mobNumStr(), kBound);
  EXPECT_SCREEN_SNAPSHOT("AccountOperationVC_mob_old_main");

  ASSERT_TRUE(platform::type(kOldNumberField, kBound));
  ASSERT_TRUE(platform::tap("获取短信验证码"));
  settle();
  loop().drain();
  // The code request for the old number goes out as UnbindMobile with that number, and the button
  // then counts down from 60 seconds.
  EXPECT_EQ(lastFields("UnbindMobile").at("mobile"), kBound);
  EXPECT_THAT(screen(), HasSubstr("[60秒]"));
  ASSERT_TRUE(platform::type("短信验证码", smsTo(kBound)));
  ASSERT_TRUE(platform::tap("下一步"));
  EXPECT_THAT(screen(), HasSubstr("hud: spinner \"正在验证...\""));
  settle();
  loop().drain();
  // The check carries the bid held by the old page, sent as a decimal string.
  EXPECT_EQ(lastFields("CheckUnbindVerificationCode").at("bid"), std::to_string(old->bid()));
  EXPECT_THAT(screen(), EndsWith("hud: \"验证成功！\"\n"));
  toastEnds();

  // After the success toast the new-number page is on top, with isFirstBandMob 0, the same value
  // BackFromTheNewNumberGoesToTheMenu sets for this path.
  auto next = topAs<AccountOperationVC_mob>();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->isFirstBandMob(), 0);
  ASSERT_TRUE(platform::type("请输入你的手机号码", kNext));
  ASSERT_TRUE(platform::tap("获取短信验证码"));
  settle();
  loop().drain();
  ASSERT_TRUE(platform::type("短信验证码", smsTo(kNext)));
  ASSERT_TRUE(platform::tap("提交"));
  settle();
  loop().drain();
  toastEnds();
  ASSERT_TRUE(topAs<varsk::AccountOperationVC_mob_success>());
  // The service's account now holds the new number, and the six events come in this order:
  // message, request and success for the old number, then the same three for the new one.
  EXPECT_EQ(service().account(testsupport::demo::kUserId)["Mobile"], kNext);
  EXPECT_THAT(eventIds(), ElementsAre("dravChangeMobMessage", "dravChangeMob",
                                      "dravChangeMobSuccess", "dravChangeMobMessageForNew",
                                      "dravChangeMobForNew", "dravChangeMobForNewSuccess"));

  ASSERT_TRUE(platform::tap("返回"));
  transition();
  settle();
  loop().drain();
  // Going back from the success page lands on the original menu instance, which has refreshed its
  // mobile and shows the bound state.
  EXPECT_EQ(top(), menu.get());
  EXPECT_EQ(menu->mobile(), kNext);
  EXPECT_THAT(screen(), HasSubstr("\"已绑定\""));
}

TEST_F(MobileChange, TheOldNumberIsCheckedBeforeAnyRequest) {
  openChange();
  ASSERT_TRUE(platform::tap("更改绑定手机号"));
  transition();
  struct Case {
    const char* number;
    const char* code;
    const char* button;
    const char* alert;
  };
  // Each case takes one tap and must stop at an alert: an empty number, a ten-digit number, a
  // well-formed number that is not kBound (tried with both buttons), then kBound with an empty
  // code and with a four-digit code. setText bypasses the typing limits.
  for (const Case& c : {Case{"", "", "获取短信验证码", "验证手机号不能为空"},
                        Case{"1370013700", "", "获取短信验证码", "请您输入正确的手机号码"},
                        Case{"13700137999", "", "获取短信验证码", "请您输入原来绑定的手机号码"},
                        Case{"13700137999", "123456", "下一步", "请您输入原来绑定的手机号码"},
                        Case{kBound, "", "下一步", "短信验证码不能为空"},
                        Case{kBound, "1234", "下一步", "请您输入正确的短信验证码"}}) {
    SCOPED_TRACE(std::string(c.button) + " " + c.number + "/" + c.code);
    auto old = topAs<AccountOperationVC_mob_old>();
    old->mobileField()->setText(c.number);
    old->smsField()->setText(c.code);
    ASSERT_TRUE(platform::tap(c.button));
    alertSays(c.alert);
  }
  settle();
  // settle gives any request the taps might have started time to reach the service; neither
  // endpoint was called.
  EXPECT_EQ(requestCount("UnbindMobile"), 0u);
  EXPECT_EQ(requestCount("CheckUnbindVerificationCode"), 0u);

  // The number field takes any length; the code field six.
  auto old = topAs<AccountOperationVC_mob_old>();
  old->mobileField()->setText("");
  // Typing goes through the field's input limit, unlike setText: all 15 digits stay in the number
  // field, while the seven-digit code is cut to its first six.
  ASSERT_TRUE(platform::type(kOldNumberField, "137001370001234"));
  EXPECT_EQ(old->mobileField()->text(), "137001370001234");
  old->smsField()->setText("");
  ASSERT_TRUE(platform::type("短信验证码", "1234567"));
  EXPECT_EQ(old->smsField()->text(), "123456");
}

TEST_F(MobileChange, RefusalsOfTheOldNumberStepKeepThePage) {
  openChange();
  ASSERT_TRUE(platform::tap("更改绑定手机号"));
  transition();
  auto old = topAs<AccountOperationVC_mob_old>();
  // A refused UnbindMobile reply with code 3510 shows the page's own shorter text, not the
  // server's message.
  service().script("UnbindMobile", envelope(3510, "该手机操作过于频繁，请稍后再试"));
  ASSERT_TRUE(platform::type(kOldNumberField, kBound));
  ASSERT_TRUE(platform::tap("获取短信验证码"));
  settle();
  loop().drain();
  EXPECT_THAT(screen(), HasSubstr("hud: \"该手机操作过于频繁！\""));
  toastEnds();

  // A second code request, then a code other than smsTo(kBound): the check fails with a toast, the
  // page stays on top and the account keeps kBound.
  ASSERT_TRUE(platform::tap("获取短信验证码"));
  settle();
  loop().drain();
  ASSERT_TRUE(platform::type("短信验证码", "000001"));
  ASSERT_TRUE(platform::tap("下一步"));
  settle();
  loop().drain();
  EXPECT_THAT(screen(), EndsWith("hud: \"验证码错误！\"\n"));
  toastEnds();
  EXPECT_EQ(top(), old.get());
  EXPECT_EQ(service().account(testsupport::demo::kUserId)["Mobile"], kBound);
}

TEST_F(MobileChange, BackFromTheNewNumberGoesToTheMenu) {
  auto menu = openChange();
  // Builds the old-number and new-number pages directly and pushes them over the change page,
  // skipping every request, so that only the back navigation is tested.
  auto old = platform::make<AccountOperationVC_mob_old>();
  old->setMobNumStr(kBound);
  open(old);
  auto next = platform::make<AccountOperationVC_mob>();
  next->setIsFirstBandMob(0);
  open(next);
  // Back from the new-number page skips the old-number and change pages and lands on the menu.
  ASSERT_TRUE(platform::goBack());
  transition();
  EXPECT_EQ(top(), menu.get());
  // Once the test drops its own references and the loop drains, nothing else may keep the popped
  // page alive.
  std::weak_ptr<AccountOperationVC_mob> gone = next;
  next.reset();
  old.reset();
  settle();
  loop().drain();
  EXPECT_TRUE(gone.expired());
}

}  // namespace
