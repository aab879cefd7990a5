/*
 * Tests the SMS binding codes of the sim service: "BindMobile" sends a code to a number and stores
 * it in an outbox, and "CheckBindVerificationCode" accepts or refuses that code. The fixture
 * starts a ServiceHost on port 0 with the default data, points the service's clock at the atomic
 * `now_`, and registers the ticket that `call` sends. `call` passes each request straight to
 * `handle` in the same process. Only the outbox test reaches the host over HTTP, on the port it
 * was given.
 */
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/foundation/Json.h"
#include "sim/service/ServiceData.h"
#include "sim/service/ServiceHost.h"
#include "sim/service/ServiceInterface.h"
#include "tests/support/SandboxTest.h"

namespace {

using Json = platform::Json;
using Fields = std::map<std::string, std::string>;
using ::testing::HasSubstr;

// Every code goes to this number; 13700137002 is never sent one, so its outbox stays empty.
constexpr const char* kMobile = "13700137001";

// The codes the service sends by SMS: what the phone receives, how long and how often a code
// serves, and the outbox the device console reads over HTTP.
class SmsOutboxTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    host_ = std::make_unique<sim::ServiceHost>();
    std::string error;
    ASSERT_TRUE(host_->start(0, sim::ServiceData::defaultDataDir(), &error)) << error;
    // The lambda reads `now_` at every call, so a test that assigns `now_` moves the service's
    // time from then on.
    service().setClock([this] { return now_.load(); });
    // Pairs user 10001 with ticket "demo-st", the same pair `call` puts in every request.
    service().tickets().add("10001", "demo-name", "demo-st");
  }

  sim::ServiceInterface& service() { return host_->service(); }

  // `fields` is taken by value so that the command and credentials can be added without changing
  // the caller's map. A body that is not JSON becomes a default Json, and the test goes on to fail
  // its expectations.
  Json call(const std::string& command, Fields fields) {
    fields["command"] = command;
    fields["userId"] = "10001";
    fields["ST"] = "demo-st";
    sim::ServiceRequest request{"POST", sim::ServiceInterface::kPath, fields, {}, {}, "sim.test"};
    return platform::parseJson(service().handle(request).body).value_or(Json());
  }
  // A binding code sent to kMobile; its id.
  std::string sendCode() {
    // A code is sent only when the reply's code is 0; its binding id comes back as "bid" under
    // "content".
    Json reply = call("BindMobile", {{"mobile", kMobile}});
    EXPECT_EQ(reply["code"], 0) << reply.dump();
    return platform::jsonText(reply["content"], "bid");
  }
  Json check(const std::string& bid, const std::string& code) {
    return call("CheckBindVerificationCode", {{"bid", bid}, {"verificationCode", code}});
  }

  std::atomic<double> now_{testsupport::kTestEpoch};
  std::unique_ptr<sim::ServiceHost> host_;
};

TEST_F(SmsOutboxTest, ThePhoneReceivesASixDigitCodeWithWhatItIsFor) {
  sendCode();
  auto sent = service().smsSentTo(kMobile);
  ASSERT_EQ(sent.size(), 1u);
  // Six digits, the first never 0, so the code never starts with a zero.
  EXPECT_THAT(sent[0].code, ::testing::MatchesRegex("[1-9][0-9]{5}"));
  EXPECT_EQ(sent[0].text, "【Tolven】您正在绑定手机，验证码" + sent[0].code +
                              "，10分钟内有效。如非本人操作，请忽略本短信。");
  // `smsCode` gives the same code the outbox holds for the number.
  EXPECT_EQ(service().smsCode(kMobile), sent[0].code);
  EXPECT_TRUE(service().smsSentTo("13700137002").empty());
}

TEST_F(SmsOutboxTest, ACodeServesOnceWithinTenMinutesAndFiveTries) {
  struct Case {
    const char* name;
    double age;
    int wrongTries;
    int code;
    const char* msg;
  };
  // The bounds are 600 seconds and five wrong tries. At age 599 with four wrong tries the code
  // works; at 601 it is refused as stale; after five wrong tries even the right code is refused.
  for (const Case& c : {Case{"fresh", 599, 4, 0, "手机绑定成功"},
                        Case{"stale", 601, 0, 3502, "验证码已过期，请重新获取"},
                        Case{"guessed at", 0, 5, 3502, "验证码错误次数过多，请重新获取"}}) {
    SCOPED_TRACE(c.name);
    // Unbinds the account, so that each case's "BindMobile" sends a fresh code.
    service().patchAccount("10001", {{"IsBindMobile", 0}, {"Mobile", ""}});
    // Each case's code is sent 61 seconds after the previous case's.
    now_ = now_.load() + 61;
    std::string bid = sendCode();
    std::string code = *service().smsCode(kMobile);
    // The wrong guess always differs from the real code.
    std::string wrong = code == "111111" ? "222222" : "111111";
    for (int i = 0; i < c.wrongTries; ++i) {
      Json refused = check(bid, wrong);
      EXPECT_EQ(refused["code"], 3502);
      EXPECT_EQ(refused["msg"], "验证码错误");
    }
    // The age is added after the wrong tries, so those tries all fall inside the code's lifetime.
    now_ = now_.load() + c.age;
    Json reply = check(bid, code);
    EXPECT_EQ(reply["code"], c.code);
    EXPECT_EQ(reply["msg"], c.msg);
  }
}

TEST_F(SmsOutboxTest, AUsedCodeIsRefusedWithItsReason) {
  std::string bid = sendCode();
  std::string code = *service().smsCode(kMobile);
  EXPECT_EQ(check(bid, code)["code"], 0);
  Json reused = check(bid, code);
  EXPECT_EQ(reused["code"], 3502);
  EXPECT_EQ(reused["msg"], "验证码已使用，请重新获取");
}

TEST_F(SmsOutboxTest, TheConsoleReadsTheOutboxOverHttp) {
  sendCode();
  httplib::Client client("127.0.0.1", host_->port());
  // The timeout is in seconds.
  client.set_read_timeout(10);
  auto reply = client.Get(std::string(sim::ServiceHost::kSmsOutboxPath) + "?mobile=" + kMobile);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  Json body = platform::parseJson(reply->body).value_or(Json());
  EXPECT_EQ(body["mobile"], kMobile);
  ASSERT_EQ(body["messages"].size(), 1u);
  EXPECT_EQ(body["messages"][0]["code"], *service().smsCode(kMobile));
  EXPECT_THAT(body["messages"][0]["text"].get<std::string>(), HasSubstr("绑定手机"));

  // An unknown number gets an empty "messages" array, while a request without `mobile` gets 400.
  auto none = client.Get(std::string(sim::ServiceHost::kSmsOutboxPath) + "?mobile=13700137002");
  ASSERT_TRUE(none);
  EXPECT_EQ(platform::parseJson(none->body).value_or(Json())["messages"], Json::array());
  auto missing = client.Get(sim::ServiceHost::kSmsOutboxPath);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 400);
}

}  // namespace
