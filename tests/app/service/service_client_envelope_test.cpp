// The reply envelope, the forced logout, transport failures and the window spinner, over real
// HTTP to the simulated service interface with scripted replies.
#include <string>
#include <vector>

#include "app/kit/Notifications.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Toast.h"
#include "tests/app/service/service_client_fixture.h"

namespace servicetest {
namespace {

using Kind = AFNetWorkTool::WindowEvent::Kind;

// Command name scripted on the simulated interface; replies are set per command.
constexpr const char* kProbe = "probe";

enum class Via { Get, Post };

std::string viaName(Via via) { return via == Via::Get ? "GET" : "POST"; }

class EnvelopeTest : public ServiceClientTest {
 protected:
  // Sends the probe command by the given transport and waits for its handler.
  Outcome probe(Via via, bool showProgress = false) {
    Outcome outcome;
    sendProbe(via, outcome, showProgress);
    waitFor(outcome);
    loop().drain();
    return outcome;
  }
  void sendProbe(Via via, Outcome& outcome, bool showProgress = false) {
    Json params = {{"command", kProbe}};
    if (via == Via::Get)
      client().getReqWithUrlStr(sim().interfaceUrl(), params, recordSuccess(outcome),
                                recordFailure(outcome), showProgress);
    else
      client().postReqWithUrlStr(sim().interfaceUrl(), params, recordSuccess(outcome),
                                 recordFailure(outcome), showProgress);
  }
  void scriptBody(const std::string& body, const std::string& contentType = "application/json") {
    sim::ScriptedReply reply;
    reply.body = body;
    reply.contentType = contentType;
    service().script(kProbe, reply);
  }
  std::vector<std::string> infoToasts() const {
    std::vector<std::string> out;
    // Only InfoToast events count; the timed toast of the forced logout is left out.
    for (const auto& event : AFNetWorkTool::windowEvents())
      if (event.kind == Kind::InfoToast) out.push_back(event.text);
    return out;
  }
};

struct Expect {
  Json content;
  // The success handler's second argument.
  bool ok;
  std::vector<std::string> toasts;
};

// Each reply has one expectation for GET and one for POST, since the two transports treat some
// codes differently.
struct EnvelopeCase {
  std::string name;
  std::string body;
  Expect get;
  Expect post;
};

std::vector<EnvelopeCase> envelopeCases() {
  // Code 0 as number or text, or no code at all, passes the content through with ok; another code
  // gives null content, ok false and the message as an information toast on both transports.
  std::vector<EnvelopeCase> cases = {
      {"ZeroAsNumber",
       R"({"code":0,"msg":"操作成功","content":{"NewsList":[1,2]}})",
       {{{"NewsList", {1, 2}}}, true, {}},
       {{{"NewsList", {1, 2}}}, true, {}}},
      {"ZeroAsText", R"({"code":"0","msg":"","content":[1]})", {{1}, true, {}}, {{1}, true, {}}},
      {"NoCode",
       R"({"msg":"x","content":{"a":1}})",
       {{{"a", 1}}, true, {}},
       {{{"a", 1}}, true, {}}},
      {"NoCodeNoContent", R"({"msg":"x"})", {nullptr, true, {}}, {nullptr, true, {}}},
      {"NullContent", R"({"code":0,"content":null})", {nullptr, true, {}}, {nullptr, true, {}}},
      {"OtherCode",
       R"({"code":1234,"msg":"服务器开小差了","content":{"a":1}})",
       {nullptr, false, {"服务器开小差了"}},
       {nullptr, false, {"服务器开小差了"}}},
      {"OtherCodeAsText",
       R"({"code":"-1","msg":"失败"})",
       {nullptr, false, {"失败"}},
       {nullptr, false, {"失败"}}},
  };
  // For these codes GET still toasts the message with null content, while POST hands over the
  // whole reply object and shows nothing.
  for (int code : {7007, 3101, 1702, 1705, 3507, 3510, 1109}) {
    Json reply = {
        {"code", code}, {"msg", "拒绝" + std::to_string(code)}, {"content", {{"take", "t1"}}}};
    cases.push_back({"WholeReply" + std::to_string(code),
                     reply.dump(),
                     {nullptr, false, {"拒绝" + std::to_string(code)}},
                     {reply, false, {}}});
  }
  // The same holds for a code written as text, 3507 here.
  Json textCode = {{"code", "3507"}, {"msg", "手机号已被绑定"}};
  cases.push_back({"WholeReplyCodeAsText",
                   textCode.dump(),
                   {nullptr, false, {"手机号已被绑定"}},
                   {textCode, false, {}}});
  // For these, POST hands over the code itself as a string, e.g. "2612", and drops the content.
  for (int code : {2612, 2613, 2616}) {
    Json reply = {{"code", code}, {"msg", "不符" + std::to_string(code)}, {"content", "x"}};
    cases.push_back({"CodeAsText" + std::to_string(code),
                     reply.dump(),
                     {nullptr, false, {"不符" + std::to_string(code)}},
                     {std::to_string(code), false, {}}});
  }
  return cases;
}

TEST_F(EnvelopeTest, RepliesReachTheSuccessHandlerByTheirCode) {
  for (const EnvelopeCase& row : envelopeCases()) {
    for (Via via : {Via::Get, Via::Post}) {
      SCOPED_TRACE(row.name + " by " + viaName(via));
      const Expect& expect = via == Via::Get ? row.get : row.post;
      AFNetWorkTool::clearWindowEvents();
      scriptBody(row.body);
      Outcome outcome = probe(via);
      // Every one of these replies, failing codes included, reaches the success handler exactly
      // once.
      EXPECT_EQ(outcome.successes, 1);
      EXPECT_EQ(outcome.failures, 0) << outcome.error;
      EXPECT_EQ(outcome.content, expect.content);
      EXPECT_EQ(outcome.ok, expect.ok);
      EXPECT_EQ(infoToasts(), expect.toasts);
      // What the window shows: the platform's information toast with the message.
      auto toast = platform::Toast::current();
      // The toast on screen must match the logged toasts: none, or exactly the one message.
      EXPECT_EQ(toast ? std::vector<std::string>{toast->text()} : std::vector<std::string>{},
                expect.toasts);
      // Dismissed so the next row starts with no toast showing.
      platform::Toast::dismiss();
    }
  }
}

class ForcedLogoutTest : public EnvelopeTest {
 protected:
  void SetUp() override {
    EnvelopeTest::SetUp();
    // A stored session plus saved keys; the logout must clear the session ones and keep
    // userSavedPwd_2 and imIP.
    storeSession();
    auto& defaults = platform::UserDefaults::standard();
    defaults.set("userSavedPwd", {{"account", "demo"}, {"type", 1}, {"pwd", "demo1234"}});
    defaults.set("PersonMsgID", "0");
    defaults.set("sso_verify_2", defaultSession());
    defaults.set("userSavedPwd_2", {{"account", "demo"}});
    defaults.set("imIP", "127.0.0.1");
    defaults.synchronize();
    // Observers record each logout notification and check it carries no object or user info.
    for (const char* name :
         {varsk::notifications::kLoginOutFirst, varsk::notifications::kLoginOutFourth})
      observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, [this](const platform::Notification& note) {
            posted_.push_back(note.name);
            EXPECT_TRUE(note.object.is_null());
            EXPECT_TRUE(note.userInfo.is_null());
            // Observers see the session gone already.
            EXPECT_FALSE(platform::UserDefaults::standard().has("sso_verify"));
          }));
  }

  // Waits until the expired login has been read: the toast is up.
  bool waitForToast() {
    // The timed toast of the forced logout, not an information toast, marks the reply as read.
    return loop().runUntil(
        [] {
          for (const auto& event : AFNetWorkTool::windowEvents())
            if (event.kind == Kind::TimedToast) return true;
          return false;
        },
        10);
  }

  void expectLoggedOutAfterTwoSeconds(const Outcome& outcome) {
    const char* sessionKeys[] = {"sso_verify", "userSavedPwd", "baseInfo", "PersonMsgID",
                                 "sso_verify_2"};
    ASSERT_TRUE(waitForToast());
    settle();
    loop().drain();
    auto toastEvents = toasts();
    // Exactly one toast, of the timed kind, with the login-expired text.
    ASSERT_EQ(toastEvents.size(), 1u);
    EXPECT_EQ(toastEvents[0].kind, Kind::TimedToast);
    EXPECT_EQ(toastEvents[0].text, "登录超时，请重新登录");
    // On the window: the text toast, for its two seconds.
    EXPECT_NE(platform::describeScreen().find("登录超时，请重新登录"), std::string::npos)
        << platform::describeScreen();

    // At 1.9 seconds every session key is still there and no notification has gone out.
    loop().advance(1.9);
    for (const char* key : sessionKeys) EXPECT_TRUE(platform::UserDefaults::standard().has(key));
    EXPECT_TRUE(posted_.empty());

    // Past two seconds and the HUD's fade, the toast is off screen and the keys are gone both in
    // memory and in the file on disk.
    loop().advance(0.2);
    loop().advance(platform::ProgressHUD::kAnimationDuration);
    EXPECT_EQ(platform::describeScreen().find("登录超时"), std::string::npos);
    auto& defaults = platform::UserDefaults::standard();
    // A second reader of the same file, so the check covers what was written to disk and not only
    // the in-memory defaults.
    platform::UserDefaults onDisk(defaults.file());
    for (const char* key : sessionKeys) {
      EXPECT_FALSE(defaults.has(key)) << key;
      EXPECT_FALSE(onDisk.has(key)) << key;
    }
    EXPECT_TRUE(onDisk.has("userSavedPwd_2"));
    EXPECT_TRUE(onDisk.has("imIP"));
    // Exactly the first and the fourth logout notifications, in that order.
    EXPECT_EQ(posted_, (std::vector<std::string>{"loginOutNotification_first",
                                                 "loginOutNotification_fourth"}));
    // Neither handler of the expired request is ever called.
    EXPECT_EQ(outcome.calls(), 0);
  }

  std::vector<std::string> posted_;
  std::vector<platform::Subscription> observers_;
};

TEST_F(ForcedLogoutTest, ExpiredTicketOnAPostLogsOutAfterTheToast) {
  service().tickets().revoke(kUserId);
  Outcome outcome;
  client().GetPersonMsgWithId(0, recordSuccess(outcome), recordFailure(outcome), true);
  expectLoggedOutAfterTwoSeconds(outcome);
  // The spinner asked for by this request is gone as well.
  EXPECT_FALSE(AFNetWorkTool::windowHasSpinner());
}

TEST_F(ForcedLogoutTest, CodeAsTextOnAGetLogsOutTheSameWay) {
  scriptBody(R"({"code":"1100","msg":"登录超时","content":{"a":1}})");
  Outcome outcome;
  sendProbe(Via::Get, outcome);
  expectLoggedOutAfterTwoSeconds(outcome);
}

TEST_F(ForcedLogoutTest, RepliesThatExpireWhileItsToastShowsJoinTheLogoutUnderWay) {
  service().tickets().revoke(kUserId);
  Outcome first, second, third;
  client().GetPersonMsgWithId(0, recordSuccess(first), recordFailure(first), false);
  client().GetPersonMsgWithId(1, recordSuccess(second), recordFailure(second), false);
  ASSERT_TRUE(waitForToast());
  settle();
  loop().advance(1);
  // One more while the toast still shows.
  client().GetPersonMsgWithId(0, recordSuccess(third), recordFailure(third), false);
  settle();
  loop().advance(1.1 + platform::ProgressHUD::kAnimationDuration);
  // All three expired replies share the one toast and one pair of notifications, and none reaches
  // a handler.
  EXPECT_EQ(toasts().size(), 1u);
  EXPECT_EQ(posted_, (std::vector<std::string>{"loginOutNotification_first",
                                               "loginOutNotification_fourth"}));
  EXPECT_EQ(first.calls() + second.calls() + third.calls(), 0);

  // A later expiry, after the first logout ended, logs out again.
  storeSession();
  service().tickets().revoke(kUserId);
  client().GetPersonMsgWithId(0, nullptr, nullptr, false);
  settle();
  loop().advance(2.1 + platform::ProgressHUD::kAnimationDuration);
  EXPECT_EQ(toasts().size(), 2u);
  EXPECT_EQ(posted_.size(), 4u);
}

TEST_F(ForcedLogoutTest, ALogoutWhoseToastWasThrownAwayHoldsUpNoLaterOne) {
  service().tickets().revoke(kUserId);
  client().GetPersonMsgWithId(0, nullptr, nullptr, false);
  ASSERT_TRUE(waitForToast());
  settle();
  // The run loop the toast's end waited on goes before it, as when a run ends.
  platform::RunLoop::resetMain();
  // The new loop runs on the manual clock from the test epoch, like the one it replaces.
  platform::RunLoop::main().useManualClock(testsupport::kTestEpoch);
  EXPECT_TRUE(posted_.empty());

  AFNetWorkTool::clearWindowEvents();
  client().GetPersonMsgWithId(0, nullptr, nullptr, false);
  // The abandoned logout must not block a new one.
  ASSERT_TRUE(waitForToast()) << "the next expiry logs out again";
  settle();
  loop().advance(2.1 + platform::ProgressHUD::kAnimationDuration);
  EXPECT_EQ(posted_, (std::vector<std::string>{"loginOutNotification_first",
                                               "loginOutNotification_fourth"}));
  EXPECT_FALSE(platform::UserDefaults::standard().has("sso_verify"));
}

TEST_F(ForcedLogoutTest, CommandsAfterTheLogoutGoWithoutSession) {
  scriptBody(R"({"code":1100})");
  Outcome outcome;
  sendProbe(Via::Post, outcome);
  ASSERT_TRUE(waitForToast());
  // Two seconds past the toast the logout has run.
  loop().advance(2);
  client().getAppHBSuccess(nullptr, nullptr, false);
  ASSERT_TRUE(loop().runUntil([&] { return service().lastRequest("dailyhb").has_value(); }, 10));
  // Without a session the heartbeat sends uid 0.
  EXPECT_EQ(lastFields("dailyhb"), (Fields{{"uid", "0"}}));
}

struct FailureCase {
  std::string name;
  sim::ScriptedReply reply;
  std::string reason;  // empty: any description
};

std::vector<FailureCase> failureCases() {
  auto reply = [](std::optional<int> status, std::string contentType, std::string body) {
    sim::ScriptedReply r;
    r.status = status;
    r.contentType = std::move(contentType);
    r.body = std::move(body);
    return r;
  };
  // No status: the simulated service drops the connection instead of answering.
  sim::ScriptedReply dropped = reply(std::nullopt, "application/json", R"({"code":0})");
  dropped.dropConnection = true;
  // Status, content type and body each fail on their own; a body over the default service reply
  // limit fails with the client's too-large text, since its content field alone is
  // kDefaultServiceReplyLimit characters and the envelope around it pushes the whole past the
  // limit.
  return {
      {"ServerError", reply(500, "application/json", R"({"code":0})"),
       "Request failed: internal server error (500)"},
      {"NotFound", reply(404, "text/html", "<h1>404</h1>"), "Request failed: not found (404)"},
      {"WrongContentType", reply(200, "text/xml", R"({"code":0})"),
       "Request failed: unacceptable content-type: text/xml"},
      {"ScriptTypeOnJson", reply(200, "application/javascript", R"({"code":0})"),
       "Request failed: unacceptable content-type: application/javascript"},
      {"NotJson", reply(200, "text/html", "<html>维护中</html>"), kUnreadable},
      {"EmptyBody", reply(200, "application/json", ""), kUnreadable},
      {"ArrayNotEnvelope", reply(200, "application/json", "[0,1]"), kUnreadable},
      {"DroppedConnection", dropped, ""},
      {"PastTheReplyLimit",
       reply(200, "application/json",
             R"({"code":0,"content":")" +
                 std::string(platform::HttpClient::kDefaultServiceReplyLimit, 'x') + R"("})"),
       platform::HttpClient::bodyTooLargeError(platform::HttpClient::kDefaultServiceReplyLimit)},
  };
}

TEST_F(EnvelopeTest, TransportFailuresGiveTheFailureText) {
  for (const FailureCase& row : failureCases()) {
    for (Via via : {Via::Get, Via::Post}) {
      SCOPED_TRACE(row.name + " by " + viaName(via));
      AFNetWorkTool::clearWindowEvents();
      service().script(kProbe, row.reply);
      // Asks for the spinner so the check below can see it removed after a failure.
      Outcome outcome = probe(via, true);
      EXPECT_EQ(outcome.failures, 1);
      EXPECT_EQ(outcome.successes, 0);
      const std::string prefix = via == Via::Get ? "GET请求失败的原因:" : "POST请求失败的原因:";
      EXPECT_TRUE(platform::startsWith(outcome.error, prefix)) << outcome.error;
      // Where the reason is not fixed, something must still follow the prefix.
      if (row.reason.empty())
        EXPECT_GT(outcome.error.size(), prefix.size());
      else
        EXPECT_EQ(outcome.error, prefix + row.reason);
      // The client shows nothing of its own, and its spinner is gone.
      EXPECT_TRUE(toasts().empty());
      EXPECT_FALSE(AFNetWorkTool::windowHasSpinner());
    }
  }
}

TEST_F(EnvelopeTest, RequestTimesOutAfterSixSecondsOnThePlatformClock) {
  // The probe is held unanswered so only the client's timeout can end it.
  auto held = service().hold(kProbe, 0);
  for (Via via : {Via::Get, Via::Post}) {
    SCOPED_TRACE(viaName(via));
    service().clearLog();
    Outcome outcome;
    sendProbe(via, outcome, true);
    ASSERT_TRUE(loop().runUntil([&] { return service().lastRequest(kProbe).has_value(); }, 10));
    // At 5.9 seconds no handler has run and the spinner still shows; 0.2 later, at 6.1, the
    // timeout failure has arrived and the spinner is gone.
    loop().advance(5.9);
    EXPECT_EQ(outcome.calls(), 0);
    EXPECT_TRUE(AFNetWorkTool::windowHasSpinner());
    loop().advance(0.2);
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_EQ(outcome.error, viaName(via) + "请求失败的原因:The request timed out.");
    EXPECT_FALSE(AFNetWorkTool::windowHasSpinner());
  }
}

TEST_F(EnvelopeTest, RefusedConnectionIsAFailure) {
  // Nothing listens on the discard port of the loopback address.
  Outcome outcome;
  // The interface path is never reached; the failure text past the prefix is left open.
  client().postReqWithUrlStr("http://127.0.0.1:9/APPMobileZRInterface/", {{"command", kProbe}},
                             recordSuccess(outcome), recordFailure(outcome), false);
  ASSERT_TRUE(waitFor(outcome));
  EXPECT_EQ(outcome.failures, 1);
  EXPECT_TRUE(platform::startsWith(outcome.error, "POST请求失败的原因:")) << outcome.error;
}

TEST_F(EnvelopeTest, EveryRequestCarriesTheClientHeadersAndItsFields) {
  scriptBody(R"({"code":0})");
  // Chinese, space and URL-reserved characters must arrive unchanged, and numbers arrive as their
  // decimal text.
  Json params = {{"command", kProbe}, {"text", "上海 a+b/c=d&e"}, {"n", 42}, {"x", 9.5}};
  for (Via via : {Via::Get, Via::Post}) {
    SCOPED_TRACE(viaName(via));
    service().clearLog();
    Outcome outcome;
    if (via == Via::Get)
      client().getReqWithUrlStr(sim().interfaceUrl(), params, recordSuccess(outcome),
                                recordFailure(outcome), false);
    else
      client().postReqWithUrlStr(sim().interfaceUrl(), params, recordSuccess(outcome),
                                 recordFailure(outcome), false);
    ASSERT_TRUE(waitFor(outcome));
    auto request = service().lastRequest(kProbe).value();
    EXPECT_EQ(request.method, viaName(via));
    EXPECT_EQ(request.headers["os"], "iOS");
    EXPECT_EQ(request.headers["ver"], platform::Device::appShortVersion());
    EXPECT_EQ(request.fields,
              (Fields{{"command", kProbe}, {"text", "上海 a+b/c=d&e"}, {"n", "42"}, {"x", "9.5"}}));
  }
}

TEST_F(EnvelopeTest, SpinnerGoesOnlyAfterTheHandlerRan) {
  scriptBody(R"({"code":0,"content":"done"})");
  // The reply waits until the spinner has been seen, however quickly the loop turns.
  auto reply = service().hold(kProbe);
  bool spinnerDuringHandler = false;
  bool handled = false;
  client().postReqWithUrlStr(
      sim().interfaceUrl(), {{"command", kProbe}},
      [&](const Json&, bool) {
        handled = true;
        spinnerDuringHandler = AFNetWorkTool::windowHasSpinner();
      },
      nullptr, true);
  // Nothing shows before the loop turns.
  EXPECT_FALSE(AFNetWorkTool::windowHasSpinner());
  loop().drain();
  // One loop turn shows it.
  EXPECT_TRUE(AFNetWorkTool::windowHasSpinner());
  reply.release();
  ASSERT_TRUE(loop().runUntil([&] { return handled; }, 10));
  // The handler ran while the spinner was still up; it goes only with the drain after.
  EXPECT_TRUE(spinnerDuringHandler);
  loop().drain();
  EXPECT_FALSE(AFNetWorkTool::windowHasSpinner());
}

TEST_F(EnvelopeTest, ARequestWithoutSpinnerRemovesTheSpinnerOfAnother) {
  sim::ScriptedReply answered;
  answered.code = 0;
  service().script("slow", answered);
  service().script(kProbe, answered);
  // The quick reply comes when the test lets it, the slow ones after it.
  auto slow = service().hold("slow", 0);
  auto quick = service().hold(kProbe);

  Outcome slowOutcome, quickOutcome;
  client().postReqWithUrlStr(sim().interfaceUrl(), {{"command", "slow"}},
                             recordSuccess(slowOutcome), recordFailure(slowOutcome), true);
  loop().drain();
  // The slow request, sent with a spinner, shows it after one turn.
  ASSERT_TRUE(AFNetWorkTool::windowHasSpinner());
  sendProbe(Via::Post, quickOutcome, false);
  loop().drain();
  // Starting without a spinner also takes the other one away.
  EXPECT_FALSE(AFNetWorkTool::windowHasSpinner());

  // Shown again by a third request, then taken by the quick one's end.
  client().getReqWithUrlStr(sim().interfaceUrl(), {{"command", "slow"}}, nullptr, nullptr, true);
  loop().drain();
  EXPECT_TRUE(AFNetWorkTool::windowHasSpinner());
  quick.release();
  ASSERT_TRUE(waitFor(quickOutcome));
  loop().drain();
  // The quick request's end removes the third request's spinner while the slow ones are still
  // held.
  EXPECT_EQ(slowOutcome.calls(), 0);
  EXPECT_FALSE(AFNetWorkTool::windowHasSpinner());
  // Releasing the slow replies lets the first request finish, so nothing is left outstanding.
  slow.release();
  ASSERT_TRUE(waitFor(slowOutcome));
}

// The log tests read keeps the latest events only: at its size nothing goes, one past it the
// oldest goes and the rest keep their order.
TEST_F(EnvelopeTest, TheWindowLogKeepsTheLatestEvents) {
  // Size of the window log; 257 probes are sent so the check runs at the limit and one past it.
  constexpr int kKept = 256;
  auto text = [](int i) { return "m" + std::to_string(i); };
  for (int i = 0; i <= kKept; ++i) {
    scriptBody(R"({"code":9,"msg":")" + text(i) + R"("})");
    probe(Via::Post);
    // Checks start at i = 255, the 256th probe, when the log holds m0 to m255; at i = 256 it holds
    // m1 to m256.
    if (i < kKept - 1) continue;
    SCOPED_TRACE(i);
    const auto shown = infoToasts();
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kKept));
    EXPECT_EQ(shown.front(), text(i + 1 - kKept));
    EXPECT_EQ(shown.back(), text(i));
  }
}

}  // namespace
}  // namespace servicetest
