// The feedback page: the hint and the one-line text, what is refused before sending, the text
// as the service receives it, the failures, and the customer-service telephone.
#include <memory>
#include <string>
#include <vector>

#include "app/settings/FeedBackVC.h"
#include "app/settings/SettingsPageSettings.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/services/sound/PhoneDialer.h"
#include "platform/ui/ProgressHUD.h"
#include "tests/app/settings/settings_fixture.h"
#include "tests/support/ScriptedReplies.h"

namespace {

using settingstest::SettingsTest;
using varsk::FeedBackVC;

// Drives the feedback page as a player would. Each helper asserts that its action took effect, so
// a missed tap or a failed typing is reported at that step.
class FeedbackTest : public SettingsTest {
 protected:
  std::shared_ptr<FeedBackVC> open() { return push<FeedBackVC>(); }
  void write(FeedBackVC& page, const std::string& text) {
    ASSERT_TRUE(platform::typeInto(*page.textView(), text));
  }
  void send() { ASSERT_TRUE(platform::tap("发送")); }
  // The spinner is matched by its text in the screen description, so another HUD showing does not
  // count as the spinner.
  bool spinnerShows() { return shows("hud: spinner \"正在提交...\""); }
};

// The hint label hides at the first tap and stays hidden after Return ends editing. A typed
// newline is not kept: "卡顿\n" leaves "卡顿" and ends editing.
TEST_F(FeedbackTest, HintGoesAtTheFirstTapAndReturnEndsTheText) {
  auto page = open();
  EXPECT_TRUE(shows("亲爱的用户")) << screen();
  ASSERT_TRUE(platform::tapView(*page->textView()));
  EXPECT_TRUE(page->lab_top()->isHidden());
  ASSERT_TRUE(platform::pressReturn());
  EXPECT_FALSE(page->textView()->isEditing());
  EXPECT_TRUE(page->lab_top()->isHidden());

  write(*page, "卡顿\n");
  EXPECT_EQ(page->textView()->text(), "卡顿");
  EXPECT_FALSE(page->textView()->isEditing());
}

TEST_F(FeedbackTest, NothingIsSentForAnEmptyTextOrWithoutALogin) {
  struct Case {
    const char* name;
    bool loggedIn;
    std::string text;
    std::string alert;
  };
  // The empty case needs a login so that only the empty check can stop the send. The logged-out
  // case gets a two-button alert, and answerAlert(0) picks its first button, 取消, so no login
  // screen opens.
  const Case cases[] = {
      {"empty", true, "", "alert \"提示\": \"内容不能为空\" [知道了]"},
      {"logged out", false, "希望增加夜间模式", "alert \"提示\": \"请您先登录\" [取消] [确定]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.loggedIn) logIn();
    auto page = open();
    if (!c.text.empty()) write(*page, c.text);
    send();
    EXPECT_TRUE(shows(c.alert)) << screen();
    EXPECT_FALSE(spinnerShows());
    ASSERT_TRUE(platform::answerAlert(0));
    transition();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(service().lastRequest("FeedBack"));
    EXPECT_EQ(nav().topViewController(), page);
    // The cases share one fixture, so the empty case's login would leak into the next one.
    // Removing "baseInfo" alone is enough for the page to treat the player as logged out.
    platform::UserDefaults::standard().remove("baseInfo");
  }
}

// Without a login, 确定 on the prompt pushes the login screen with the tab bar hidden.
TEST_F(FeedbackTest, LoginPromptOpensTheLoginScreen) {
  auto page = open();
  write(*page, "希望增加夜间模式");
  send();
  ASSERT_TRUE(platform::answerAlert("确定"));
  transition();
  auto top = nav().topViewController();
  ASSERT_TRUE(top);
  EXPECT_EQ(top->className(), "LoginVC");
  EXPECT_TRUE(top->hidesBottomBarWhenPushed());
}

// The service receives the raw text Base64-encoded in "content" and the user id in "id". The sim
// decodes it back, so the stored feedback equals what was typed, plus signs and slashes included.
// Three spaces are sent rather than refused as empty.
TEST_F(FeedbackTest, SentTextArrivesAsBase64AndThePageGoesBackAfterTheToast) {
  // Spaces alone are a text too.
  for (const std::string text : {"充值后到账慢 a+b/c?", "   "}) {
    SCOPED_TRACE(text);
    logIn();
    auto page = open();
    write(*page, text);
    send();
    EXPECT_TRUE(spinnerShows()) << screen();
    ASSERT_TRUE(settle());
    // The spinner and toast change in work posted after the reply, which drain runs.
    loop().drain();
    EXPECT_FALSE(spinnerShows());
    EXPECT_TRUE(shows("hud: \"提交成功！\"")) << screen();

    auto request = service().lastRequest("FeedBack");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->fields.at("content"), varsk::ToolForCoding::BASE64EncodedString(text));
    EXPECT_EQ(request->fields.at("id"), settingstest::kUserId);
    ASSERT_FALSE(service().feedback().empty());
    EXPECT_EQ(service().feedback().back().text, text);
    EXPECT_EQ(service().feedback().back().userId, settingstest::kUserId);

    // The page pops two seconds after the toast: at 1.9 s it is still on top, at 2.0 s the pop
    // starts and transition() lets it end.
    loop().advance(1.9);
    EXPECT_EQ(nav().topViewController(), page);
    loop().advance(0.1);
    transition();
    EXPECT_EQ(nav().topViewController(), root());
    service().clearLog();
  }
}

// Both a refused reply (code 3001 with a message) and no answer leave the page open with the text
// kept, each with its own toast. goBack pops the page so the next case pushes a fresh one.
TEST_F(FeedbackTest, FailuresToastAndKeepTheText) {
  struct Case {
    const char* name;
    sim::ScriptedReply reply;
    std::string toast;
  };
  sim::ScriptedReply refused;
  refused.code = 3001;
  refused.msg = "反馈过于频繁";
  const sim::ScriptedReply dropped = testsupport::dropped();
  const Case cases[] = {
      {"refused", refused, FeedBackVC::kRefusedText},
      {"no answer", dropped, FeedBackVC::kFailedText},
  };
  logIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service().script("FeedBack", c.reply);
    auto page = open();
    write(*page, "闪退");
    send();
    ASSERT_TRUE(settle());
    loop().drain();
    EXPECT_FALSE(spinnerShows());
    EXPECT_TRUE(shows("hud: \"" + c.toast + "\"")) << screen();
    loop().advance(3);
    EXPECT_EQ(nav().topViewController(), page);
    EXPECT_EQ(page->textView()->text(), "闪退");
    ASSERT_TRUE(platform::goBack());
    transition();
  }
}

// With the ticket revoked, the sim refuses the session. The page's spinner outlasts the reply and
// goes only after the client's two-second toast and the HUD animation, by which point the stored
// session is gone.
TEST_F(FeedbackTest, ExpiredLoginTakesTheSpinnerAway) {
  logIn();
  service().tickets().revoke(settingstest::kUserId);
  auto page = open();
  write(*page, "闪退");
  send();
  ASSERT_TRUE(settle());
  loop().drain();
  EXPECT_TRUE(spinnerShows());
  // The service client's toast first, then the logout it announces.
  loop().advance(2 + platform::ProgressHUD::kAnimationDuration);
  EXPECT_FALSE(spinnerShows()) << screen();
  EXPECT_FALSE(platform::UserDefaults::standard().has("sso_verify"));
  // The send button can still be tapped, so the page stays open after the logout.
  EXPECT_TRUE(platform::tap("发送"));
}

TEST_F(FeedbackTest, TelephoneButtonOffersTheNumberAndDialsItWhenChosen) {
  varsk::Config::shared().set(varsk::kCustomerServicePhone, "021-5555-0101");
  // An alert controller from system 8 on, the older action sheet before.
  for (const std::string system : {"9.3.5", "7.1"}) {
    SCOPED_TRACE(system);
    platform::Device::setSystemVersion(system);
    open();
    // The dialler's record keeps growing across the loop's two versions, so each iteration
    // compares against its own starting count.
    const auto callsBefore = platform::PhoneDialer::calls().size();
    ASSERT_TRUE(platform::tap("call.png"));
    transition();
    EXPECT_TRUE(shows("[021-5555-0101]")) << screen();
    EXPECT_TRUE(shows("[取消]")) << screen();
    ASSERT_TRUE(platform::answerAlert("取消"));
    transition();
    EXPECT_EQ(platform::PhoneDialer::calls().size(), callsBefore);

    ASSERT_TRUE(platform::tap("call.png"));
    transition();
    ASSERT_TRUE(platform::answerAlert("021-5555-0101"));
    transition();
    ASSERT_EQ(platform::PhoneDialer::calls().size(), callsBefore + 1);
    EXPECT_EQ(platform::PhoneDialer::calls().back().number, "021-5555-0101");
    EXPECT_TRUE(platform::PhoneDialer::calls().back().dialled);
    ASSERT_TRUE(platform::goBack());
    transition();
  }
  // Later tests in the process see the first case's system version again.
  platform::Device::setSystemVersion("9.3.5");
}

}  // namespace
