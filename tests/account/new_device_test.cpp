/*
 * Tests the new-device SMS check that a login meets when the account asks for it. SetUp turns on
 * verifyNewDevices for a bound account, so the user-info call answers with code 7007 and a
 * challenge in its content. openVerification hands that content to an SMSVerVC through setTmpDic
 * and pushes the page. The page requests a code with ndvc, keeps the vid and sign from that reply,
 * and sends them with the typed code in chkndvc. On success the stack returns to the root, and the
 * same user-info call then yields the account.
 */
#include <memory>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/security/SMSVerVC.h"
#include "app/service/AFNetWorkTool.h"
#include "tests/support/PageTest.h"
#include "tests/support/Snapshot.h"

namespace {

using platform::Json;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::envelope;
using varsk::SMSVerVC;

constexpr const char* kMobile = "13700137000";

class NewDevice : public testsupport::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    patchAccount({{"IsBindMobile", 1}, {"Mobile", kMobile}, {"verifyNewDevices", true}});
  }
  // The user information of the login, as the login screen asks for it: 7007 on this phone.
  std::optional<Json> userInfo() {
    std::optional<Json> reply;
    varsk::AFNetWorkTool::sharedClient().getUserInfoSuccess(
        [&reply](const Json& content, bool) { reply = content; }, nullptr, 0, false);
    settle();
    loop().drain();
    return reply;
  }
  std::shared_ptr<SMSVerVC> openVerification() {
    auto challenge = userInfo();
    EXPECT_TRUE(challenge);
    // value_or keeps the test running with an empty Json when no reply came, because the EXPECT
    // above has already failed in that case.
    EXPECT_EQ(challenge.value_or(Json())["code"], 7007);
    auto page = platform::make<SMSVerVC>();
    page->setTmpDic(challenge.value_or(Json())["content"]);
    return open(page);
  }
};

TEST_F(NewDevice, TheCodeSentToTheAccountsMobileVerifiesThisPhone) {
  auto page = openVerification();
  EXPECT_SCREEN_SNAPSHOT("SMSVerVC_main");
  EXPECT_THAT(screen(), HasSubstr("\"137****7000\"")) << "the number as the service gave it";

  ASSERT_TRUE(platform::tap("获取短信验证码"));
  settle();
  loop().drain();
  auto asked = lastFields("ndvc");
  // The code request passes the challenge's take value on unchanged and carries no session fields.
  EXPECT_EQ(asked.at("take"), platform::jsonText(page->tmpDic(), "take"));
  EXPECT_FALSE(asked.count("ST") || asked.count("uid") || asked.count("userName"))
      << "the player is not logged in yet";
  EXPECT_THAT(screen(), HasSubstr("[60秒]"));
  EXPECT_THAT(screen(), EndsWith("hud: \"验证码发送成功，请注意查收！\"\n"));
  // A successful code request leaves a non-zero vid and a non-empty sign on the page, and the
  // check must send both back.
  EXPECT_NE(page->vid_int(), 0);
  EXPECT_FALSE(page->signStr().empty());
  toastEnds();

  ASSERT_TRUE(platform::type("短信验证码", smsTo(kMobile)));
  ASSERT_TRUE(platform::tap("开始验证"));
  EXPECT_THAT(screen(), HasSubstr("hud: spinner \"正在验证...\""));
  settle();
  loop().drain();
  auto checked = lastFields("chkndvc");
  EXPECT_EQ(checked.at("vid"), std::to_string(page->vid_int()));
  EXPECT_EQ(checked.at("sign"), page->signStr());
  // The check also goes without a session ticket, since no login has finished yet.
  EXPECT_FALSE(checked.count("ST"));
  EXPECT_THAT(screen(), EndsWith("hud: \"验证成功！\"\n"));
  toastEnds();
  // Success pops back to the root controller.
  EXPECT_EQ(top(), root().get());

  // The login can now finish on this phone.
  EXPECT_EQ(userInfo().value_or(Json())["baseInfo"]["UserId"], testsupport::demo::kUserId);
  std::weak_ptr<SMSVerVC> gone = page;
  page.reset();
  EXPECT_TRUE(gone.expired());
}

TEST_F(NewDevice, TheCodeFieldTakesSixAndNeedsSix) {
  auto page = openVerification();
  ASSERT_TRUE(platform::tap("开始验证"));
  EXPECT_THAT(screen(), HasSubstr("alert \"提示\": \"短信验证码不能为空\" [知道了]"));
  ASSERT_TRUE(platform::answerAlert("知道了"));
  // Five digits pass the empty check but fail the length check; typing two more fills the field to
  // six and drops the seventh, so it holds 123456.
  ASSERT_TRUE(platform::type("短信验证码", "12345"));
  ASSERT_TRUE(platform::tap("开始验证"));
  EXPECT_THAT(screen(), HasSubstr("alert \"提示\": \"请您输入正确的短信验证码\" [知道了]"));
  ASSERT_TRUE(platform::answerAlert("知道了"));
  ASSERT_TRUE(platform::type("短信验证码", "67"));
  EXPECT_EQ(page->smsField()->text(), "123456");
  settle();
  EXPECT_EQ(requestCount("chkndvc"), 0u);
}

TEST_F(NewDevice, WithoutACodeRequestTheCheckGoesWithNothingAndThePageStays) {
  auto page = openVerification();
  ASSERT_TRUE(platform::type("短信验证码", "012345"));
  ASSERT_TRUE(platform::tap("开始验证"));
  settle();
  loop().drain();
  auto checked = lastFields("chkndvc");
  // With no earlier code request the page still sends the check, with vid 0 and an empty sign.
  EXPECT_EQ(checked.at("vid"), "0");
  EXPECT_EQ(checked.at("sign"), "");
  EXPECT_EQ(checked.at("vercode"), "12345");
  EXPECT_THAT(screen(), HasSubstr("toast info: \"验证码错误\""));
  EXPECT_THAT(screen(), Not(HasSubstr("spinner")));
  // After the toast's time the page is still on top, and the typed code is kept for another try.
  loop().advance(5);
  EXPECT_EQ(top(), page.get());
  EXPECT_EQ(page->smsField()->text(), "012345");

  // A dropped reply shows the generic failure HUD instead of the toast.
  service().script("chkndvc", testsupport::dropped());
  ASSERT_TRUE(platform::tap("开始验证"));
  settle();
  loop().drain();
  EXPECT_THAT(screen(), EndsWith("hud: \"请求失败，请稍后重试!\"\n"));
}

TEST_F(NewDevice, ARefusedCodeRequestSaysWhyOnlyForTooOften) {
  openVerification();
  // Code 3510 gets the page's own toast text, code 3506 shows the server's message unchanged, and
  // a dropped request shows the generic failure HUD. After a refusal the button shows its label
  // again, so it can be tapped at once.
  service().script("ndvc", envelope(3510, "该手机操作过于频繁，请稍后再试"));
  ASSERT_TRUE(platform::tap("获取短信验证码"));
  settle();
  loop().drain();
  EXPECT_THAT(screen(), EndsWith("toast info: \"手机暂时不能发送发送验证码\"\n"));
  EXPECT_THAT(screen(), HasSubstr("[获取短信验证码]"));
  loop().advance(5);

  service().script("ndvc", envelope(3506, "验证已失效，请重新登录"));
  ASSERT_TRUE(platform::tap("获取短信验证码"));
  settle();
  loop().drain();
  EXPECT_THAT(screen(), EndsWith("toast info: \"验证已失效，请重新登录\"\n"));
  loop().advance(5);

  service().script("ndvc", testsupport::dropped());
  ASSERT_TRUE(platform::tap("获取短信验证码"));
  settle();
  loop().drain();
  EXPECT_THAT(screen(), EndsWith("hud: \"请求失败，请稍后重试！\"\n"));
}

TEST_F(NewDevice, AReplyAfterThePageHasGoneChangesNothing) {
  // The test holds the page only weakly, so going back while ndvc is in flight must free it, and
  // the reply that still arrives shows no success toast.
  std::weak_ptr<SMSVerVC> gone = openVerification();
  ASSERT_TRUE(platform::tap("获取短信验证码"));
  ASSERT_TRUE(platform::goBack());
  transition();
  EXPECT_TRUE(gone.expired()) << "the request does not keep the page";
  settle();
  loop().drain();
  EXPECT_EQ(requestCount("ndvc"), 1u);
  EXPECT_THAT(screen(), Not(HasSubstr("验证码发送成功")));
}

}  // namespace
