/*
 * Hands remote notifications, notification actions, URL opens, payment returns and share returns
 * to the launched app delegate, then checks what each produces. The checks cover the alert of each
 * kind, click reports, NewsNotification posts, the news page and what closing it leads back to,
 * and the clearing of badge and local notifications. deliver() passes a payload to the application
 * and returns the result its completion reported. For a tapped push it first sends the app to the
 * background. showShell() advances the run loop until the splash has presented the tab bar
 * controller. PushAlertTest runs the alert check once for each payload kind.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "home/NewsShowVC.h"
#include "platform/services/ApplicationLink.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/services/push/FirstPushService.h"
#include "platform/services/push/SecondPushService.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/TabBarController.h"
#include "tests/app/shell/delegate_fixture.h"

namespace shelltest::delegate {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class PushPayloadTest : public ShellTest {
 protected:
  Json newsPush(const std::string& url) {
    // The alert text doubles as the expected page title; equal urls give equal Json, which lets a
    // test compare the posted object with a freshly built payload.
    return {
        {"aps", {{"alert", "新英雄上线"}}}, {"push_type", "newsnotification"}, {"newsurl", url}};
  }
  std::string articleUrl() { return sim().baseUrl() + "/news/article.html"; }

  // The splash of a logged-out player hands over to the shell at once.
  void showShell() {
    // First 0.1 s, then 1.5 s plus one screen transition; after both the splash has handed over to
    // the tab bar controller.
    loop().advance(0.1);
    loop().advance(1.5 + platform::kScreenTransitionDuration);
    ASSERT_EQ(delegate_->window()->topPresentedViewController(), delegate_->tabBarVC());
  }

  std::shared_ptr<varsk::NewsShowVC> newsPage() {
    // Null when anything but a news page is on top, so EXPECT_FALSE(newsPage()) means no page
    // opened.
    return std::dynamic_pointer_cast<varsk::NewsShowVC>(
        delegate_->window()->topPresentedViewController());
  }

  platform::BackgroundFetchResult deliver(const Json& payload, bool tapped = false) {
    std::optional<platform::BackgroundFetchResult> result;
    // Being in the background turns the delivery into a push the player tapped rather than one
    // received in front.
    if (tapped) app().enterBackground();
    app().receiveRemoteNotification(payload, tapped,
                                    [&](platform::BackgroundFetchResult r) { result = r; });
    // An empty optional means the completion did not run synchronously; Failed is returned then,
    // so the caller's check fails too.
    EXPECT_TRUE(result) << "the completion runs at once";
    return result.value_or(platform::BackgroundFetchResult::Failed);
  }

  // Click reports the first push service has recorded; answering an alert or tapping a push each
  // adds one.
  std::size_t clickReports() { return platform::FirstPushService::shared().clickReports().size(); }
};

// One payload kind: the payload, and the tag, title, message and buttons of the alert it must
// raise; name becomes the test's suffix.
struct AlertCase {
  const char* name;
  Json payload;
  int tag;
  const char* title;
  const char* message;
  std::vector<std::string> buttons;
};

class PushAlertTest : public PushPayloadTest, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(PushAlertTest, APushInFrontShowsTheAlertOfItsKind) {
  const AlertCase& c = GetParam();
  launchAndSettle();
  // Received in front, the push raises one alert and reaches both push services. It is kept as
  // userInfoDic, and no click is reported until the alert is answered.
  EXPECT_EQ(deliver(c.payload), platform::BackgroundFetchResult::NewData);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].tag, c.tag);
  EXPECT_EQ(alerts[0].title, c.title);
  EXPECT_EQ(alerts[0].message, c.message);
  EXPECT_EQ(alerts[0].buttons, c.buttons);
  EXPECT_EQ(delegate_->userInfoDic(), c.payload);
  EXPECT_THAT(platform::FirstPushService::shared().receivedPayloads(), ElementsAre(c.payload));
  EXPECT_THAT(platform::SecondPushService::shared().handledPayloads(), ElementsAre(c.payload));
  EXPECT_EQ(clickReports(), 0u);
}

// Tags by kind: 20161 for push_type notification, 20162 for news, 20163 for any other kind or
// none. DisplayTypeFirst shows that display_type is read before push_type.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PushAlertTest,
    ::testing::Values(
        AlertCase{"Notice",
                  {{"aps", {{"alert", "账号提醒"}}},
                   {"push_type", "notification"},
                   {"body", {{"title", "安全提醒"}, {"text", "您的账号在新设备登录"}}}},
                  20161,
                  "安全提醒",
                  "您的账号在新设备登录",
                  {"知道了"}},
        AlertCase{"News",
                  {{"aps", {{"alert", "新英雄上线"}}}, {"push_type", "newsnotification"}},
                  20162,
                  "Varsk盒子新闻",
                  "新英雄上线",
                  {"忽略", "查看"}},
        AlertCase{"DisplayTypeFirst",
                  {{"aps", {{"alert", "x"}}},
                   {"display_type", "newsnotification"},
                   {"push_type", "notification"}},
                  20162,
                  "Varsk盒子新闻",
                  "x",
                  {"忽略", "查看"}},
        AlertCase{"Other",
                  {{"aps", {{"alert", "周末双倍经验"}}}, {"push_type", "activity"}},
                  20163,
                  "Varsk盒子通知",
                  "周末双倍经验",
                  {"知道了"}},
        AlertCase{"NoKind",
                  {{"aps", {{"alert", "维护公告"}}}},
                  20163,
                  "Varsk盒子通知",
                  "维护公告",
                  {"知道了"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushPayloadTest, ANoticeInFrontPollsBeforeItsAlertShows) {
  storeLogin("120");
  launchAndSettle();
  // Poll requests sent before the push, so the check below counts exactly the one it starts.
  std::size_t before = requestCount("QueryPersonMsgID");
  deliver({{"push_type", "notification"}, {"body", {{"title", "t"}, {"text", "m"}}}});
  // The notice starts a message poll before its alert shows; inFlightAtAlert holds the requests
  // under way at that moment.
  EXPECT_EQ(inFlightAtAlert, 1u) << "the poll's request was already under way";
  settle();
  EXPECT_EQ(requestCount("QueryPersonMsgID"), before + 1);
  // The click report comes from answering the alert, not from its appearance.
  ASSERT_TRUE(platform::answerAlert("知道了"));
  EXPECT_EQ(clickReports(), 1u);
}

TEST_F(PushPayloadTest, TheNewsAlertsViewButtonOpensTheNewsPageIgnoreDoesNot) {
  launchAndSettle();
  showShell();
  // Watches NewsNotification, which the ignore button must not post.
  NotificationLog log({"NewsNotification"});
  deliver(newsPush(articleUrl()));
  ASSERT_TRUE(platform::answerAlert("忽略"));
  EXPECT_EQ(clickReports(), 1u);
  EXPECT_TRUE(log.posted.empty());
  EXPECT_FALSE(newsPage());

  // The same push again, where only the view button posts the payload and, after one screen
  // transition, presents the news page with the push's alert as title and its url.
  deliver(newsPush(articleUrl()));
  ASSERT_TRUE(platform::answerAlert("查看"));
  EXPECT_EQ(clickReports(), 2u);
  ASSERT_EQ(log.posted.size(), 1u);
  EXPECT_EQ(log.posted[0].object, newsPush(articleUrl()));
  loop().advance(platform::kScreenTransitionDuration);
  auto page = newsPage();
  ASSERT_TRUE(page) << platform::describeScreen();
  EXPECT_EQ(page->titleStr(), "新英雄上线");
  EXPECT_EQ(page->urlStr(), articleUrl());
  // Opened over the shell, so the page is not the starting-push kind.
  EXPECT_FALSE(page->isAds());
  EXPECT_EQ(page->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);

  // Closing goes back to the tab that was in front.
  closeNewsPage();
  loop().advance(platform::kScreenTransitionDuration);
  EXPECT_EQ(delegate_->window()->topPresentedViewController(), delegate_->tabBarVC());
}

// A tapped push raises no alert; it is reported as a click and posted as NewsNotification with its
// payload even when it is a notice.
TEST_F(PushPayloadTest, ATappedPushIsReportedAndPostedWhateverItsKind) {
  launchAndSettle();
  showShell();
  NotificationLog log({"NewsNotification"});
  Json notice = {{"aps", {{"alert", "账号提醒"}}}, {"push_type", "notification"}};
  EXPECT_EQ(deliver(notice, true), platform::BackgroundFetchResult::NewData);
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(clickReports(), 1u);
  ASSERT_EQ(log.posted.size(), 1u);
  EXPECT_EQ(log.posted[0].object, notice);
  loop().advance(platform::kScreenTransitionDuration);
  // A notice posts but opens nothing.
  EXPECT_FALSE(newsPage()) << "only news pushes open a page";
}

TEST_F(PushPayloadTest, ATappedNewsPushOpensOverTheShell) {
  launchAndSettle();
  showShell();
  // With the shell already in front, a tapped news push opens its page over it.
  deliver(newsPush(articleUrl()), true);
  loop().advance(platform::kScreenTransitionDuration);
  auto page = newsPage();
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->isAds());
  EXPECT_THAT(platform::describeScreen(), HasSubstr("\"新英雄上线\""));
}

TEST_F(PushPayloadTest, ANewsPushThatStartedTheAppOpensBeforeTheShellAndLeadsIntoIt) {
  launchAndSettle();
  // No showShell(), so the splash is still up and the push counts as the one that started the app:
  // its page is marked isAds and holds the tab bar controller.
  deliver(newsPush(articleUrl()), true);
  loop().advance(platform::kScreenTransitionDuration);
  auto page = newsPage();
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->isAds());
  EXPECT_EQ(page->tabBarVC(), delegate_->tabBarVC());
  // Three seconds is past the splash's own hand-over, yet the page stays on top.
  loop().advance(3);
  EXPECT_EQ(newsPage(), page) << "the splash hands over to nothing while the page is up";

  // Closing a starting push's page presents the shell with a cross-dissolve rather than going back
  // to the splash.
  closeNewsPage();
  loop().advance(platform::kScreenTransitionDuration);
  EXPECT_EQ(delegate_->window()->topPresentedViewController(), delegate_->tabBarVC());
  EXPECT_EQ(delegate_->tabBarVC()->modalTransitionStyle(),
            platform::ModalTransitionStyle::CrossDissolve);
}

TEST_F(PushPayloadTest, OnlyWebAddressesOfPushesOpen) {
  launchAndSettle();
  // Each rejected url, including an empty one and a scheme with no host, is tried while the splash
  // is up.
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "tel://4006660000",
                          "dravLarnek://safepay/", "", "http:"}) {
    deliver(newsPush(url), true);
    loop().advance(platform::kScreenTransitionDuration);
    EXPECT_FALSE(newsPage()) << url;
  }
  showShell();
  // Once the shell is in front another scheme is rejected, while a capitalised HTTPS opens, so the
  // scheme check ignores case.
  deliver(newsPush("ftp://example.com/a"), true);
  loop().advance(platform::kScreenTransitionDuration);
  EXPECT_FALSE(newsPage());
  deliver(newsPush("HTTPS://example.com/a"), true);
  loop().advance(platform::kScreenTransitionDuration);
  EXPECT_TRUE(newsPage());
}

TEST_F(PushPayloadTest, NotificationActionsClearTheBadgeAndTheLocalNotifications) {
  auto delegate = launchAndSettle();
  // Five entry points; the last wraps receiveLocalNotification, which takes no completion, so the
  // wrapper calls done itself.
  std::vector<std::function<void(std::function<void()>)>> actions = {
      [&](std::function<void()> done) {
        app().handleRemoteNotificationAction("action1_identifier", {}, done);
      },
      [&](std::function<void()> done) {
        appDelegate().handleActionForRemoteNotification(app(), "action2_identifier", {}, done);
      },
      [&](std::function<void()> done) {
        app().handleLocalNotificationAction("action1_identifier", {}, done);
      },
      [&](std::function<void()> done) {
        appDelegate().handleActionForLocalNotification(app(), "action2_identifier", {}, done);
      },
      [&](std::function<void()> done) {
        app().receiveLocalNotification({});
        done();
      }};
  for (std::size_t i = 0; i < actions.size(); ++i) {
    // Badge and alarm are set again before each entry point, so each one starts from the same
    // state and must call done exactly once, zero the badge and cancel every scheduled local
    // notification.
    app().setApplicationIconBadgeNumber(4);
    delegate->scheduleAlarm();
    int completions = 0;
    actions[i]([&] { ++completions; });
    EXPECT_EQ(completions, 1) << i;
    EXPECT_EQ(app().applicationIconBadgeNumber(), 0) << i;
    EXPECT_TRUE(app().scheduledLocalNotifications().empty()) << i;
  }
}

TEST_F(PushPayloadTest, TheAlarmIsOneLocalNotificationTenSecondsAhead) {
  auto delegate = launchAndSettle();
  delegate->scheduleAlarm();
  // Scheduling twice still leaves one notification, so a second call replaces the first.
  delegate->scheduleAlarm();
  auto scheduled = app().scheduledLocalNotifications();
  ASSERT_EQ(scheduled.size(), 1u);
  // Fires 10 seconds after the loop's current time and does not repeat.
  EXPECT_EQ(scheduled[0].fireDate, loop().now() + 10);
  EXPECT_EQ(scheduled[0].alertBody, "通知主体");
  EXPECT_EQ(scheduled[0].badgeNumber, 1);
  EXPECT_EQ(scheduled[0].soundName, "default");
  EXPECT_EQ(scheduled[0].repeatInterval, 0);
  EXPECT_EQ(scheduled[0].userInfo["id"], 1);
  app().setApplicationIconBadgeNumber(1);
  // Exactly 10 s delivers it, and its arrival zeroes the badge set to 1 just before.
  loop().advance(10);
  EXPECT_EQ(app().applicationIconBadgeNumber(), 0) << "its arrival clears the badge";
}

TEST_F(PushPayloadTest, APaymentReturnPostsBothPaymentNotificationsOnceInOrder) {
  launchAndSettle();
  // These settings make the payment app return through the URL with status 6001 instead of calling
  // the callback.
  platform::ServiceSettings::shared().set(platform::PaymentApp::kReturnRoadSetting, "url");
  platform::ServiceSettings::shared().set(platform::PaymentApp::kResultStatusSetting, "6001");
  NotificationLog log({"AlipayNotification", "AlipayNotification2"});
  bool callback = false;
  platform::PaymentApp::shared().payOrder("partner=\"2088\"&sign=\"abc\"", "dravLarnek",
                                          [&](const Json&) { callback = true; });
  // Drained twice, so work queued while the first drain runs also runs before the checks.
  loop().drain();
  loop().drain();
  EXPECT_FALSE(callback) << "the result came back through the URL";
  EXPECT_THAT(log.names(), ElementsAre("AlipayNotification", "AlipayNotification2"));
  // Each of the two notifications carries the status taken from the settings.
  for (const auto& n : log.posted) EXPECT_EQ(n.object.value("resultStatus", ""), "6001");
  EXPECT_EQ(app().applicationState(), platform::ApplicationState::Active);
}

TEST_F(PushPayloadTest, AnyOtherURLIsAcceptedWithoutPaymentNotifications) {
  launchAndSettle();
  NotificationLog log({"AlipayNotification", "AlipayNotification2"});
  // Neither url is a payment return: both open paths answer true and post no payment notification.
  EXPECT_TRUE(app().openURLFromApplication("dravLarnek://elsewhere", "com.example"));
  EXPECT_TRUE(appDelegate().openURLWithOptions(app(), "wx3e0a7d6b2c41e9f5://oauth", {}));
  loop().drain();
  EXPECT_TRUE(log.posted.empty());
  // An unknown scheme falls through to the share sheet, whose answer here is false.
  EXPECT_FALSE(appDelegate().handleOpenURL(app(), "unknown://x")) << "the share sheet's answer";
}

TEST_F(PushPayloadTest, AShareTargetReturnsThroughTheURLEntry) {
  launchAndSettle();
  std::optional<platform::ShareResponse> response;
  auto& sheet = platform::ShareSheet::shared();
  sheet.present(sheet.appKey(), "看看我的战绩", nullptr, {platform::kShareWeChatSession},
                [&](const platform::ShareResponse& r) { response = r; });
  ASSERT_TRUE(sheet.choose(platform::kShareWeChatSession));
  // At most four drains, stopping as soon as the share target's reply has come back through the
  // URL entry.
  for (int i = 0; i < 4 && !response; ++i) loop().drain();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->outcome, platform::ShareOutcome::Success);
}

}  // namespace
}  // namespace shelltest::delegate
