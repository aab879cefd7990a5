/*
 * Runs the sign-on client against a simulated login host that LoginFaults can tell to refuse, send
 * a wrong message type or length, close early, claim lengths past the body, or stall at a given
 * step. The table of cases expects each such run to end with a set code and error text, and to
 * leave the result fields of later steps at zero. Further tests check how server texts are cut,
 * that errorText holds until the next run, that bad arguments and null handles are refused before
 * any connection, and that an unreachable or stalled host ends as a network error or a timeout.
 */
#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/app/login/sso_fixture.h"

namespace {

// One parameter row: the faults for the host, the login inputs, and the code and error text the
// run must end with.
struct FailureCase {
  const char* name;
  sim::LoginFaults faults;
  const char* account;
  const char* password;
  int loginType;
  int code;
  const char* text;
};

// A refusal at the given step, carrying the given text and a refusal code of 1 unless another is
// passed.
sim::LoginFaults refuseAt(int step, std::optional<std::string> text = std::nullopt,
                          std::uint32_t code = 1) {
  sim::LoginFaults f;
  f.refuseAt = step;
  f.refusalText = std::move(text);
  f.refusalCode = code;
  return f;
}

// Sets one int fault field, picked by member pointer, to a step number, so a single helper covers
// wrongTypeAt, wrongLengthAt, beyondAt and stallAt.
sim::LoginFaults fault(int sim::LoginFaults::*which, int step) {
  sim::LoginFaults f;
  f.*which = step;
  return f;
}

// afterBytes is how many bytes of that step's reply the host sends before closing; 0 closes before
// sending any.
sim::LoginFaults closeAt(int step, std::size_t afterBytes) {
  sim::LoginFaults f;
  f.closeAt = step;
  f.closeAfterBytes = afterBytes;
  return f;
}

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SsoFailures : public ssotest::SsoTest, public ::testing::WithParamInterface<FailureCase> {};

using F = sim::LoginFaults;

}  // namespace

TEST_P(SsoFailures, EndTheRunWithTheirCodeAndText) {
  const auto& c = GetParam();
  host_->setFaults(c.faults);
  EXPECT_EQ(login(c.account, c.password, c.loginType), c.code);
  EXPECT_EQ(errorText(), c.text);
  // A run that ends early leaves the fields of the later steps zero.
  const auto& f = c.faults;
  // Only a fault at step 8 comes after the user id and ticket length are read, so only those runs
  // may leave them set; the service fields stay zero in every case.
  bool endsAtStep8 = f.refuseAt == 8 || f.wrongTypeAt == 8 || f.closeAt == 8 || f.beyondAt == 8;
  if (!endsAtStep8) {
    EXPECT_EQ(result().userId, 0u);
    EXPECT_EQ(result().ticketTextLength, 0u);
  }
  EXPECT_EQ(result().serviceWord5, 0u);
  EXPECT_EQ(result().serviceFlag, 0);
}

// Codes in the table: 1 for bad credentials, for refusals at steps 2 and 3 and for a wrong type at
// step 2; 8 for a ban; 3 for network errors, including a wrong type at step 3 or 6; 15 for a wrong
// type at step 5; 6 for a refusal at step 6; and 4 for refusals and a wrong type at step 8.
INSTANTIATE_TEST_SUITE_P(
    Codes, SsoFailures,
    ::testing::Values(
        FailureCase{"UnknownAccount", {}, "nobody", "demo1234", 1, 1, "帐号不存在!"},
        FailureCase{"WrongPassword", {}, "demo", "demo12345", 1, 1, "帐号或密码错误!"},
        FailureCase{"BannedAccount", {}, "cheater", "cheat7890", 1, 8, "该帐号已被封号!"},
        FailureCase{"RefusedAtStep2WithText", refuseAt(2, "服务器维护中，请稍后再试"), "demo",
                    "demo1234", 1, 1, "服务器维护中，请稍后再试"},
        FailureCase{"BannedByRefusalCode", refuseAt(2, "冻结", F::kBannedRefusal), "demo",
                    "demo1234", 1, 8, "该帐号已被封号!"},
        FailureCase{"WrongTypeAtStep2", fault(&F::wrongTypeAt, 2), "demo", "demo1234", 1, 1,
                    "登录模块异常!"},
        FailureCase{"WrongLengthAtStep2", fault(&F::wrongLengthAt, 2), "demo", "demo1234", 1, 3,
                    "网络错误!"},
        FailureCase{"RefusedAtStep3WithText", refuseAt(3, "请先完成实名认证"), "demo", "demo1234",
                    1, 1, "请先完成实名认证"},
        FailureCase{"RefusedAtStep3WithoutText", refuseAt(3, ""), "demo", "demo1234", 1, 1,
                    "登录模块异常!"},
        FailureCase{"WrongTypeAtStep3", fault(&F::wrongTypeAt, 3), "demo", "demo1234", 1, 3,
                    "网络错误!"},
        FailureCase{"WrongLengthAtStep3", fault(&F::wrongLengthAt, 3), "demo", "demo1234", 1, 3,
                    "网络错误!"},
        FailureCase{"WrongTypeAtStep5", fault(&F::wrongTypeAt, 5), "demo", "demo1234", 1, 15,
                    "登录模块异常!"},
        FailureCase{"WrongLengthAtStep5", fault(&F::wrongLengthAt, 5), "demo", "demo1234", 1, 3,
                    "网络错误!"},
        FailureCase{"RefusedAtStep6", refuseAt(6), "demo", "demo1234", 1, 6, "登录模块异常!"},
        FailureCase{"WrongTypeAtStep6", fault(&F::wrongTypeAt, 6), "demo", "demo1234", 1, 3,
                    "网络错误!"},
        FailureCase{"WrongLengthAtStep6", fault(&F::wrongLengthAt, 6), "demo", "demo1234", 1, 3,
                    "网络错误!"},
        FailureCase{"RefusedAtStep8WithText", refuseAt(8, "服务暂不可用"), "demo", "demo1234", 1, 4,
                    "服务暂不可用"},
        FailureCase{"RefusedAtStep8WithoutText", refuseAt(8, ""), "demo", "demo1234", 1, 4,
                    "系统错误!"},
        FailureCase{"WrongTypeAtStep8", fault(&F::wrongTypeAt, 8), "demo", "demo1234", 1, 4,
                    "系统错误!"},
        FailureCase{"ClosedBeforeStep2", closeAt(2, 0), "demo", "demo1234", 1, 3, "网络错误!"},
        FailureCase{"ClosedBeforeStep5", closeAt(5, 0), "demo", "demo1234", 1, 3, "网络错误!"},
        FailureCase{"ClosedInsideTheHeaderAtStep3", closeAt(3, 20), "demo", "demo1234", 1, 3,
                    "网络错误!"},
        FailureCase{"ClosedShortOfContentLengthAtStep6", closeAt(6, 300), "demo", "demo1234", 1, 3,
                    "网络错误!"},
        FailureCase{"ClosedShortOfContentLengthAtStep8", closeAt(8, 120), "demo", "demo1234", 1, 3,
                    "网络错误!"},
        FailureCase{"SealedLengthBeyondTheBodyAtStep2", fault(&F::beyondAt, 2), "demo", "demo1234",
                    1, 3, "网络错误!"},
        FailureCase{"RecordLengthBeyondTheBodyAtStep3", fault(&F::beyondAt, 3), "demo", "demo1234",
                    1, 3, "网络错误!"},
        FailureCase{"SealedLengthBeyondTheBodyAtStep5", fault(&F::beyondAt, 5), "demo", "demo1234",
                    1, 3, "网络错误!"},
        FailureCase{"SealedLengthBeyondTheBodyAtStep6", fault(&F::beyondAt, 6), "demo", "demo1234",
                    1, 3, "网络错误!"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
using SsoFailure = ssotest::SsoTest;
}

TEST_F(SsoFailure, StepEightOffsetsBeyondTheBodyAreNotRead) {
  // The service word's offset past the end of an accepted reply.
  host_->setFaults(fault(&F::beyondAt, 8));
  // A reply accepted at step 8 whose service-word offset lies past the body ends as code 3, and
  // the word stays zero.
  EXPECT_EQ(login("demo", "demo1234", 1), 3);
  EXPECT_EQ(errorText(), "网络错误!");
  EXPECT_EQ(result().serviceWord5, 0u);
}

// A refusal at step 8 is a system error whatever its text length claims: the client keeps the
// whole characters of the text that arrived and reads nothing past them.
TEST_F(SsoFailure, StepEightRefusalsClaimingMoreTextThanSentKeepWhatArrived) {
  struct Case {
    std::string sent;
    const char* expected;
  };
  const Case cases[] = {
      {"服务暂不可用", "服务暂不可用"},
      {"服\xE5\x8A", "服"},  // the second character cut after two of its three bytes
      {"", "系统错误!"},
  };
  // Each pass makes a fresh login against the same step-8 refusal with an overstated text length.
  for (const auto& c : cases) {
    auto faults = refuseAt(8, c.sent);
    faults.beyondAt = 8;  // the text length claims 64 KiB more than is sent
    host_->setFaults(faults);
    // Code 4 in every case; only the kept text differs, falling back to the system-error text when
    // nothing usable arrived.
    EXPECT_EQ(login("demo", "demo1234", 1), 4) << c.expected;
    EXPECT_EQ(errorText(), c.expected);
    EXPECT_EQ(result().serviceWord5, 0u);
  }
}

TEST_F(SsoFailure, ServerTextsAreCutTo511BytesWithoutSplittingACharacter) {
  struct Case {
    int step;
    std::string text;
    std::string expected;
  };
  // Six hundred bytes of three-byte characters, more than the limit.
  std::string han;
  for (int i = 0; i < 200; ++i) han += "禁";  // 3 bytes each
  const std::string emoji = "\xF0\x9F\x98\x80";
  // 600 bytes of x keep 511; 600 bytes of three-byte characters keep 510, the last whole character
  // within 511; 302 bytes end in two bytes of a cut character and keep 300; 509 keep 507; and an
  // emoji cut to three bytes is dropped whole.
  const Case cases[] = {
      {8, std::string(600, 'x'), std::string(511, 'x')},
      {8, han, han.substr(0, 510)},
      {3, std::string(600, 'y'), std::string(511, 'y')},
      {2, han, han.substr(0, 510)},
      // The host cut its own text inside a character, at 511 bytes or short of it.
      {3, han.substr(0, 511), han.substr(0, 510)},
      {2, han.substr(0, 511), han.substr(0, 510)},
      {3, han.substr(0, 302), han.substr(0, 300)},
      {8, han.substr(0, 509), han.substr(0, 507)},
      {8, "ok" + emoji.substr(0, 3), "ok"},
  };
  for (const auto& c : cases) {
    host_->setFaults(refuseAt(c.step, c.text, 7));
    login("demo", "demo1234", 1);
    std::string text = errorText();
    // Compared whole, reported by length: the texts run to hundreds of bytes.
    EXPECT_TRUE(text == c.expected)
        << "step " << c.step << ", " << c.text.size() << " bytes sent: " << text.size() << " kept, "
        << c.expected.size() << " expected";
  }
}

TEST_F(SsoFailure, ErrorTextIsStableUntilTheNextRun) {
  host_->setFaults(refuseAt(3, "请先完成实名认证"));
  ASSERT_EQ(login("demo", "demo1234", 1), 1);
  // Reading the text twice gives the same result, so reading does not clear it.
  EXPECT_EQ(errorText(), "请先完成实名认证");
  EXPECT_EQ(errorText(), "请先完成实名认证");
  host_->setFaults({});
  ASSERT_EQ(login("demo", "demo1234", 1), 0);
  // A successful run replaces the old text with the success text.
  EXPECT_EQ(errorText(), "登录成功!");
}

TEST_F(SsoFailure, InvalidArgumentsReachNoHost) {
  std::string digest = varsk::passwordDigest("demo1234");
  // The raw client calls let each argument be null or zero in turn.
  varsk::SsoClientCreate(&client_);
  ASSERT_TRUE(client_);
  auto run = [&](const char* host, const char* account, const char* password,
                 std::int32_t serviceId) {
    return varsk::SsoClientRun(&client_, host, host_->port(), account, password, 60000, 1, 2,
                               serviceId);
  };
  // Code 2 for a null host, a null account, a null password or a zero service id.
  EXPECT_EQ(run(nullptr, "demo", digest.c_str(), 30010), 2);
  EXPECT_EQ(run("127.0.0.1", nullptr, digest.c_str(), 30010), 2);
  EXPECT_EQ(run("127.0.0.1", "demo", nullptr, 30010), 2);
  EXPECT_EQ(run("127.0.0.1", "demo", digest.c_str(), 0), 2);
  EXPECT_EQ(errorText(), "无效的参数!");
  // No connection reached the host, so the arguments are checked before connecting.
  EXPECT_EQ(host_->journal().connections(), 0u);
}

TEST_F(SsoFailure, NullClientHandles) {
  varsk::CSsoClient* none = nullptr;
  // A pointer to a null handle and a null pointer both return 4 without connecting.
  EXPECT_EQ(varsk::SsoClientRun(&none, "127.0.0.1", host_->port(), "demo", "x", 60000, 1, 2, 30010),
            4);
  EXPECT_EQ(
      varsk::SsoClientRun(nullptr, "127.0.0.1", host_->port(), "demo", "x", 60000, 1, 2, 30010), 4);
  EXPECT_EQ(none, nullptr);
  // Destroy accepts both null forms, and the host sees no connection afterwards.
  varsk::SsoClientDestroy(&none);
  varsk::SsoClientDestroy(nullptr);
  EXPECT_EQ(host_->journal().connections(), 0u);

  varsk::SsoClientCreate(&client_);
  ASSERT_TRUE(client_);
  // Destroy sets the caller's handle back to null.
  varsk::SsoClientDestroy(&client_);
  EXPECT_EQ(client_, nullptr);
}

TEST_F(SsoFailure, NoHostOrNoListenerIsANetworkError) {
  std::string digest = varsk::passwordDigest("demo1234");
  // A host name that cannot resolve and a port with no listener both end as code 3.
  EXPECT_EQ(loginWithDigest("demo", digest, 1, 30010, 60000, "no-such-host.invalid"), 3);
  EXPECT_EQ(errorText(), "网络错误!");

  host_->stop();
  EXPECT_EQ(loginWithDigest("demo", digest, 1), 3);
  EXPECT_EQ(errorText(), "网络错误!");
}

TEST_F(SsoFailure, AStalledHostUsesUpTheBudgetRaisedTo5000Ms) {
  host_->setFaults(fault(&F::stallAt, 3));
  auto start = std::chrono::steady_clock::now();
  // A 3000 ms budget is below the 5000 ms minimum; the stalled run ends as code 5 with the timeout
  // text.
  EXPECT_EQ(login("demo", "demo1234", 1, 30010, 3000), 5);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(errorText(), "系统超时!");
  // The budget given was 3000 ms; the run still waited out the minimum of 5000, all of it: a
  // wait that woke a fraction of a millisecond early ended as a network error.
  EXPECT_GE(elapsed, std::chrono::milliseconds(5000));
  // The upper bound shows that the wait ends within its budget.
  EXPECT_LT(elapsed, std::chrono::milliseconds(30000));
}
