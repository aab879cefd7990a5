/*
 * Checks the page that sets a security question and answer, and the native first step of password
 * retrieval. A question must be picked from an action sheet, reached through row 0, before the
 * answer field takes focus or confirm sends anything, and every pick empties the answer. Confirm
 * checks the answer length on the page, then sends SetSecurityQuestionByUserId with question,
 * answer and session ticket; on success the page pops itself. A refusal or failure shows a toast
 * and keeps the page and the typed answer.
 */
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/password/AccountOperationVC_setQuestion.h"
#include "account/password/GetPwdVC.h"
#include "tests/support/PageTest.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::envelope;
using varsk::AccountOperationVC_setQuestion;
using varsk::GetPwdVC;

class SecurityQuestion : public testsupport::PageTest {
 protected:
  std::shared_ptr<AccountOperationVC_setQuestion> openPage() {
    return open<AccountOperationVC_setQuestion>();
  }
  void alertSays(const std::string& message) {
    EXPECT_THAT(screen(), HasSubstr("alert \"提示\": \"" + message + "\" [知道了]"));
    ASSERT_TRUE(platform::answerAlert("知道了"));
  }
  // The row, then the sheet's button.
  void choose(const std::string& button) {
    // The screen text goes into the failure message when the row or the sheet button is not found.
    ASSERT_TRUE(platform::pickRow(0)) << screen();
    ASSERT_TRUE(platform::answerAlert(button)) << screen();
    // One second on the loop lets the sheet close and the page apply the choice before the caller
    // reads it.
    loop().advance(1);
  }
};

TEST_F(SecurityQuestion, AsksForAQuestionBeforeTheAnswerCanBeTyped) {
  auto page = openPage();
  EXPECT_SCREEN_SNAPSHOT("AccountOperationVC_setQuestion_main");
  EXPECT_EQ(page->questionStr(), "请选择提示的问题");

  // Tapping the field raises an alert instead of giving it focus, as the isFirstResponder check
  // confirms.
  platform::tapView(*page->answerField());
  alertSays("请先选择问题");
  EXPECT_FALSE(page->answerField()->isFirstResponder());
  ASSERT_TRUE(platform::tap("确认"));
  alertSays("请先选择问题");
  // Both refusals happen on the page, so no request is made.
  EXPECT_EQ(requestCount("SetSecurityQuestionByUserId"), 0u);
}

TEST_F(SecurityQuestion, TheSheetOffersCancelThenTheSixQuestionsAndEveryAnswerEmptiesTheField) {
  auto page = openPage();
  ASSERT_TRUE(platform::pickRow(0));
  EXPECT_THAT(screen(), HasSubstr("sheet: [取消] [你小学班主任老师是？] [你父亲的生日是？] "
                                  "[你母亲的生日是？] [你的念的大学是？] [你的高中学校是？] "
                                  "[你的出生地是？]"));
  // Index 6 counts from the cancel button at 0, so it picks the last question.
  ASSERT_TRUE(platform::answerAlert(6));
  // The choice is applied after the sheet closes, hence the wait.
  ASSERT_TRUE(testsupport::waitUntil([&] { return page->questionStr() == "你的出生地是？"; }));
  EXPECT_EQ(page->questionStr(), "你的出生地是？");
  EXPECT_THAT(screen(), HasSubstr("你的出生地是？"));

  ASSERT_TRUE(platform::type("密码保护问题答案", "上海市人民"));
  // Choosing another question empties the answer typed for the old one.
  choose("你父亲的生日是？");
  EXPECT_EQ(page->questionStr(), "你父亲的生日是？");
  EXPECT_EQ(page->answerField()->text(), "");

  page->answerField()->setText("19600101");
  // Cancel keeps the question but still empties the answer.
  choose("取消");
  EXPECT_EQ(page->questionStr(), "你父亲的生日是？") << "cancel keeps the question";
  EXPECT_EQ(page->answerField()->text(), "");
}

TEST_F(SecurityQuestion, AnswersOfSixToSixteenCharactersAreStored) {
  auto page = openPage();
  choose("你的高中学校是？");
  struct Case {
    const char* answer;
    bool sent;
  };
  // Length is counted in characters, not bytes: four Chinese characters are too short and sixteen
  // fit, while 5 and 17 are refused whatever the script.
  for (const Case& c : {Case{"12345", false}, Case{"12345678901234567", false},
                        Case{"第一中学第一中学第一中学第一中学X", false}, Case{"123456", true},
                        Case{"第一中学", false}, Case{"第一中学第一中学第一中学第一中学", true}}) {
    SCOPED_TRACE(c.answer);
    // Counted per case to show that a refused answer sends nothing.
    const auto before = requestCount("SetSecurityQuestionByUserId");
    page->answerField()->setText(c.answer);
    ASSERT_TRUE(platform::tap("确认"));
    if (!c.sent) {
      alertSays("答案的长度必须为6-16个字符");
      EXPECT_EQ(requestCount("SetSecurityQuestionByUserId"), before);
      continue;
    }
    ASSERT_TRUE(platform::expectOnScreen("hud: \"密保设置成功！\""));
    auto fields = lastFields("SetSecurityQuestionByUserId");
    EXPECT_EQ(fields.at("question"), "你的高中学校是？");
    EXPECT_EQ(fields.at("answer"), c.answer);
    // ST must equal the whole demo ticket, with nothing cut or recoded.
    EXPECT_EQ(fields.at("ST"), testsupport::demo::kTicket) << "the whole session goes along";
    EXPECT_EQ(service().account(testsupport::demo::kUserId)["securityAnswer"], c.answer);
    toastEnds();
    // After success the page pops to the root, so it is reopened and the question chosen again,
    // and each case starts alike.
    EXPECT_EQ(top(), root().get()) << "the page pops itself";
    page = openPage();
    choose("你的高中学校是？");
  }
  EXPECT_THAT(eventIds(), ::testing::Contains("dravSettingQuestionSuccess"));
}

TEST_F(SecurityQuestion, ARefusalOrFailureShowsItsToastAndThePageStays) {
  auto page = openPage();
  choose("你的出生地是？");
  struct Case {
    sim::ScriptedReply reply;
    const char* toast;
  };
  for (const Case& c : {Case{envelope(1706, "答案错误"), "密保设置失败，请稍后重试!"},
                        Case{testsupport::dropped(), "请求失败，请稍后重试!"}}) {
    SCOPED_TRACE(c.toast);
    // Scripts are cleared so the previous case's reply does not linger for this request.
    service().clearScripts();
    service().script("SetSecurityQuestionByUserId", c.reply);
    page->answerField()->setText("上海市黄浦区");
    ASSERT_TRUE(platform::tap("确认"));
    // A spinner shows while the request is in flight, before the result toast.
    EXPECT_THAT(screen(), HasSubstr("hud: spinner \"正在设置...\""));
    ASSERT_TRUE(platform::expectOnScreen("hud: \"" + std::string(c.toast) + "\""));
    toastEnds();
    EXPECT_EQ(top(), page.get());
    // The typed answer survives, so it can be sent again.
    EXPECT_EQ(page->answerField()->text(), "上海市黄浦区");
  }
}

TEST_F(SecurityQuestion, TheNativeRetrievalStepAsksForAnAccountAndTellsItsKind) {
  auto page = open<GetPwdVC>();
  EXPECT_SCREEN_SNAPSHOT("GetPwdVC_main");
  ASSERT_TRUE(platform::tap("下一步"));
  // An empty account is refused with an alert and no kind is set.
  alertSays("请输入账号");
  EXPECT_EQ(page->accountKind(), "");

  struct Case {
    const char* account;
    const char* kind;
  };
  // The kind follows the text's form, not its length: an address with @ is an email user and
  // 13800138000 a mobile user, while 12345678901, also eleven digits, counts as an account name.
  for (const Case& c : {Case{"demo", "账号用户"}, Case{"mailfan@varsk.example.com", "邮箱用户"},
                        Case{"13800138000", "手机用户"}, Case{"12345678901", "账号用户"}}) {
    page->accountTextField()->setText(c.account);
    ASSERT_TRUE(platform::tap("下一步"));
    EXPECT_EQ(page->accountKind(), c.kind) << c.account;
    EXPECT_THAT(screen(), Not(HasSubstr("alert")));
  }
  // This step only tells the kind; it does not move on.
  EXPECT_EQ(top(), page.get()) << "no next step yet";
}

}  // namespace
