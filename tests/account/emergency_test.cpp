/*
 * Tests the emergency confirmation sheet, EmergencyVC, in the launched tab shell. The fixture logs
 * in a player whose head picture the sim serves. Tests either post the emergency notification with
 * a hand-built operation 7100, or queue an operation on the sim and advance the clock so the poll
 * finds it. A test picks an option and confirms it in the alert. It then checks the appchkret
 * requests sent, the local record kept through FMDBTool, the shared isOpenNotification flag, and
 * whether the sheet stays or goes.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/qr/EmergencyVC.h"
#include "app/database/FMDBTool.h"
#include "app/kit/AppState.h"
#include "app/kit/Notifications.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBarController.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ShellTest.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::Json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using varsk::AppState;
using varsk::EmergencyVC;

// The user id used to look up local records.
constexpr long long kUid = 10001;

// The tab shell of a logged-in player whose user record has a head picture on the sim.
class EmergencyTest : public shelltest::ShellTest {
 protected:
  // The shell must reach its tabs before the login is stored; the head picture points at the sim
  // so the avatar can load.
  void SetUp() override {
    ShellTest::SetUp();
    launchAndSettle();
    ASSERT_TRUE(testsupport::expectArrived("tabs:"));
    Json user = shelltest::userRecord();
    user["UserImage"] = sim().baseUrl() + "/img/head/10001.png";
    storeLogin("0", user);
  }

  // The operation carries id 7100 and a sign. A missing options value leaves the key out entirely,
  // which differs from an empty string.
  static Json message(const std::optional<std::string>& options) {
    Json m = {{"msg", "账号操作确认：修改密码"},
              {"opttitle", "修改密码"},
              {"opttext", "有人正在修改您的账号密码，请确认是否为本人操作"},
              {"optid", 7100},
              {"optsign", "sign-7100"},
              {"opttimeout", 300}};
    if (options) m["options"] = *options;
    return m;
  }

  // The poll's announcement, answered by the home tab.
  std::shared_ptr<EmergencyVC> announce(const Json& operation) {
    platform::NotificationCenter::defaultCenter().post(varsk::notifications::kEmergency, operation);
    EXPECT_TRUE(testsupport::waitForTransitions());
    return sheet();
  }

  // Fifteen seconds in one-second steps, so that the poll's requests are answered within their
  // time-out; then the sheet's presentation.
  void nextPoll() {
    for (int second = 0; second < 15; ++second) advance(1);
    EXPECT_TRUE(testsupport::waitForTransitions());
  }

  // Null when nothing is presented or when the top presented page is another kind.
  std::shared_ptr<EmergencyVC> sheet() {
    return std::dynamic_pointer_cast<EmergencyVC>(
        delegate_->window()->topPresentedViewController());
  }

  // Picks an option and confirms it in the alert.
  void choose(platform::Button& option, const std::string& answer = "确定") {
    // After the alert is answered, its dismissal time passes before settling, so the alert is gone
    // before replies are applied.
    ASSERT_TRUE(platform::tapView(option));
    ASSERT_THAT(platform::describeScreen(),
                HasSubstr("alert \"提示\": \"您确定要继续该操作吗？\" [取消] [确定]"));
    ASSERT_TRUE(platform::answerAlert(answer));
    loop().advance(platform::AlertView::kDismissDuration);
    settle();
    loop().drain();
  }

  // Each appchkret request is formatted as optid:optrst:optsign, in the order sent.
  std::vector<std::string> answersSent() {
    std::vector<std::string> out;
    for (const auto& request : service().requests("appchkret"))
      out.push_back(request.fields.at("optid") + ":" + request.fields.at("optrst") + ":" +
                    request.fields.at("optsign"));
    return out;
  }

  // A nonzero result from the lookup means the answer was stored locally.
  bool recorded(long long optid) {
    return varsk::FMDBTool::instance().queryNotificationWithUId(kUid, optid) != 0;
  }

  // Returns the first label whose text starts with the prefix, or an empty string.
  std::string labelText(const std::string& prefix) {
    for (const auto& label : platform::findViewsOfClass<platform::Label>())
      if (platform::startsWith(label->text(), prefix)) return label->text();
    return {};
  }
};

TEST_F(EmergencyTest, TheSheetShowsWhoIsAskedTheSceneAndTheTimeInShanghai) {
  // The device zone is set to New York to show the sheet formats its time in Shanghai regardless
  // of the device.
  platform::Device::setTimeZone("America/New_York");
  auto page = announce(message("是本人操作:1|不是本人操作:2"));
  ASSERT_TRUE(page);
  EXPECT_TRUE(AppState::shared().isOpenNotification);
  EXPECT_EQ(page->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);
  EXPECT_EQ(page->modalPresentationStyle(), platform::ModalPresentationStyle::FullScreen);
  settle();
  loop().drain();
  ASSERT_TRUE(page->avatar()->image()) << "the head picture came from the user record's address";
  EXPECT_SCREEN_SNAPSHOT("EmergencyVC_two_options");

  // 2026-03-10 10:00 in Shanghai is the evening before in New York.
  EXPECT_EQ(labelText("时间："), "时间：2026-03-10 10:00");
  // The sheet keeps the scene title, the formatted time, then the raw option strings.
  EXPECT_THAT(page->dataAry(),
              ElementsAre("修改密码", "2026-03-10 10:00", "是本人操作:1", "不是本人操作:2"));
  EXPECT_EQ(page->view()->backgroundColor(), platform::Color::rgb(238, 238, 238));

  // An empty Rect stands for a missing view, so the comparison fails instead of crashing.
  auto frameOf = [](const std::string& text) {
    auto views = platform::findViewsWithText(text);
    return views.empty() ? platform::Rect() : views.front()->frame();
  };
  EXPECT_EQ(frameOf("一键确认"), platform::Rect(110, 20, 100, 44));
  EXPECT_EQ(frameOf("关闭"), platform::Rect(260, 22, 60, 40));
  EXPECT_EQ(page->avatar()->frame(), platform::Rect(125, 25, 70, 70));
  EXPECT_EQ(frameOf("demo"), platform::Rect(60, 100, 200, 25));
  EXPECT_EQ(frameOf("场景：修改密码"), platform::Rect(50, 10, 220, 30));
  // The prompt starts where the scene box ends: 140 plus 100.5 is 240.5.
  EXPECT_EQ(frameOf("请确认是否为本人操作"), platform::Rect(0, 240.5, 320, 30));
  const auto scenes = platform::findViewsWithText("场景：修改密码");
  ASSERT_FALSE(scenes.empty());
  auto scene = scenes.front();
  ASSERT_TRUE(scene->superview() && scene->superview()->superview());
  EXPECT_EQ(scene->superview()->frame(), platform::Rect(0, 140, 320, 100.5));
  // The content sits below the 64-point header and is 504 points tall.
  EXPECT_EQ(scene->superview()->superview()->frame(), platform::Rect(0, 64, 320, 568 - 64));
  const auto titles = platform::findViewsWithText("一键确认");
  ASSERT_FALSE(titles.empty());
  auto header = titles.front()->superview();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frame(), platform::Rect(0, 0, 320, 64));
  EXPECT_EQ(header->backgroundColor(), platform::Color::rgb(53, 58, 64));

  ASSERT_EQ(page->optionButtons().size(), 2u);
  const auto& first = *page->optionButtons()[0];
  const auto& second = *page->optionButtons()[1];
  // The buttons are 40 points tall with a 10-point gap: 280 to 320, then 330.
  EXPECT_EQ(first.frame(), platform::Rect(20, 280, 280, 40));
  EXPECT_EQ(second.frame(), platform::Rect(20, 330, 280, 40));
  EXPECT_EQ(first.backgroundColor(), platform::Color::rgb(67, 191, 40));
  EXPECT_EQ(second.backgroundColor(), platform::Color::rgb(25, 40, 61));
  EXPECT_TRUE(first.showsTouchWhenHighlighted());
  EXPECT_EQ(first.layer().cornerRadius(), 2);
  EXPECT_TRUE(first.layer().masksToBounds());
  EXPECT_EQ(first.titleLabel()->font(), platform::Font::boldSystem(16));
}

TEST_F(EmergencyTest, TheFirstTwoOptionsBecomeButtonsAndTheirValuesTheAnswer) {
  struct Case {
    std::string name;
    std::optional<std::string> options;
    std::vector<std::string> titles;
    std::vector<std::string> answers;
  };
  // Options split on "|" and only the first two parts are used. Each part's title is the text
  // before its first colon and its value the last piece: "甲:乙:3" gives title 甲 and value 3. A part
  // without a colon is its own title and reads as a number, so "同意" gives 0 and "7" gives 7. An
  // empty string makes one button with an empty title.
  const std::vector<Case> cases{
      {"missing", std::nullopt, {}, {}},
      {"empty", "", {""}, {"7100:0:sign-7100"}},
      {"two",
       "是本人操作:1|不是本人操作:2",
       {"是本人操作", "不是本人操作"},
       {"7100:1:sign-7100", "7100:2:sign-7100"}},
      {"without a colon", "同意|7", {"同意", "7"}, {"7100:0:sign-7100", "7100:7:sign-7100"}},
      {"three or more",
       "甲:乙:3|丙:4|丁:5|戊:6",
       {"甲", "丙"},
       {"7100:3:sign-7100", "7100:4:sign-7100"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is cleared so that answersSent covers only this case.
    service().clearLog();
    auto page = announce(message(c.options));
    ASSERT_TRUE(page);
    std::vector<std::string> titles;
    for (const auto& button : page->optionButtons()) titles.push_back(button->currentTitle());
    EXPECT_EQ(titles, c.titles);
    for (const auto& button : page->optionButtons()) choose(*button);
    // The sim knows no operation 7100: the answers are refused, the sheet stays.
    EXPECT_THAT(answersSent(), ElementsAreArray(c.answers));
    EXPECT_EQ(sheet(), page);
    EXPECT_FALSE(recorded(7100));
    loop().advance(2.5);
    ASSERT_TRUE(platform::tap("关闭"));
    ASSERT_TRUE(testsupport::waitForTransitions());
    // Closing removes the sheet and clears the shared flag.
    EXPECT_FALSE(sheet());
    EXPECT_FALSE(AppState::shared().isOpenNotification);
  }
}

TEST_F(EmergencyTest, AConfirmedAnswerIsRecordedAndThePollAnnouncesItNoMore) {
  // With empty options, the sim builds the operation and returns it with its optid.
  Json queued = service().queueOperation(shelltest::kUserId, {});
  const long long optid = queued["optid"];
  nextPoll();
  auto page = sheet();
  ASSERT_TRUE(page) << "one poll brings the sheet";
  EXPECT_EQ(page->msgDic()["optid"], optid);

  // While the sheet is up the poll pauses.
  const auto polls = requestCount("QueryPersonMsgID");
  nextPoll();
  EXPECT_EQ(requestCount("QueryPersonMsgID"), polls);

  choose(*page->optionButtons()[1]);
  EXPECT_THAT(platform::describeScreen(), HasSubstr("hud: \"操作成功\""));
  EXPECT_TRUE(recorded(optid));
  ASSERT_EQ(service().operationAnswers().size(), 1u);
  // The second button's value reaches the sim as optrst 2.
  EXPECT_EQ(service().operationAnswers()[0].optrst, 2);
  EXPECT_EQ(sheet(), page) << "the sheet goes when the toast has gone";
  // The test drops its own reference so that expiry below shows the sheet was released.
  std::weak_ptr<EmergencyVC> weak = page;
  page.reset();
  // Two seconds of toast plus the transition take the sheet away.
  loop().advance(2 + platform::kScreenTransitionDuration);
  EXPECT_FALSE(sheet());
  EXPECT_FALSE(AppState::shared().isOpenNotification);
  settle();
  loop().drain();
  EXPECT_TRUE(weak.expired());

  nextPoll();
  // The poll resumes once the sheet is gone, yet the answered operation is not presented again.
  EXPECT_GT(requestCount("QueryPersonMsgID"), polls);
  EXPECT_FALSE(sheet()) << "the same operation is not announced again";
}

TEST_F(EmergencyTest, ClosingRecordsNothingAndTheNextPollAsksAgain) {
  Json queued = service().queueOperation(shelltest::kUserId, {});
  nextPoll();
  ASSERT_TRUE(sheet());
  ASSERT_TRUE(platform::tap("关闭"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  EXPECT_FALSE(sheet());
  // Closing without an answer sends nothing and stores nothing, so the next poll presents the same
  // optid.
  EXPECT_FALSE(recorded(queued["optid"]));
  EXPECT_TRUE(service().requests("appchkret").empty());

  nextPoll();
  ASSERT_TRUE(sheet());
  EXPECT_EQ(sheet()->msgDic()["optid"], queued["optid"]);
}

TEST_F(EmergencyTest, CancelInTheAlertSendsNothing) {
  auto page = announce(message("是本人操作:1|不是本人操作:2"));
  ASSERT_TRUE(page);
  choose(*page->optionButtons()[0], "取消");
  EXPECT_TRUE(service().requests("appchkret").empty());
  EXPECT_EQ(sheet(), page);
}

TEST_F(EmergencyTest, AnAnswerTheServiceDidNotTakeLeavesTheSheetAndRecordsNothing) {
  struct Case {
    std::string name;
    sim::ScriptedReply reply;
    std::string shown;
  };
  // A service refusal shows its own message as a toast, while a dropped request shows the generic
  // HUD; neither removes the sheet.
  sim::ScriptedReply refused;
  refused.code = 3601;
  refused.msg = "该操作已失效";
  const sim::ScriptedReply dropped = testsupport::dropped();
  for (const auto& c :
       std::vector<Case>{{"refused", refused, "toast info: \"该操作已失效\""},
                         {"transport", dropped, "hud: \"请求失败，请稍后重试!\""}}) {
    SCOPED_TRACE(c.name);
    auto page = announce(message("是本人操作:1|不是本人操作:2"));
    ASSERT_TRUE(page);
    service().script("appchkret", c.reply);
    choose(*page->optionButtons()[0]);
    EXPECT_THAT(platform::describeScreen(), HasSubstr(c.shown));
    loop().advance(3);
    EXPECT_EQ(sheet(), page);
    EXPECT_FALSE(recorded(7100));
    // Scripts are cleared before closing so the next case starts from the sim's normal replies.
    service().clearScripts();
    ASSERT_TRUE(platform::tap("关闭"));
    ASSERT_TRUE(testsupport::waitForTransitions());
  }
}

TEST_F(EmergencyTest, ASecondAnnouncementWhileTheSheetIsUpPresentsNothing) {
  auto page = announce(message("是本人操作:1|不是本人操作:2"));
  ASSERT_TRUE(page);
  Json other = message("好:1");
  other["optid"] = 7200;
  // A second announcement returns the sheet already up, presents nothing over it and keeps
  // operation 7100.
  EXPECT_EQ(announce(other), page);
  EXPECT_FALSE(page->presentedViewController());
  EXPECT_EQ(page->msgDic()["optid"], 7100);
}

}  // namespace
