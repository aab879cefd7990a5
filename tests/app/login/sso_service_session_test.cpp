/*
 * Checks that a ticket from a real login opens sessions at the simulated service interface only
 * for the account it was issued to. The fixture starts the login host, then a service host that
 * checks tickets against the same fixture registry, and reaches it with form-encoded HTTP posts.
 * session() rebuilds the fields an app session sends from the login's result block. call() posts
 * one command and parses the JSON reply.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/foundation/Json.h"
#include "sim/service/ServiceHost.h"
#include "sim/service/ServiceInterface.h"
#include "tests/app/login/sso_fixture.h"

namespace {

using Fields = std::map<std::string, std::string>;

// A login over the login host, then the service interface wired to the host's tickets, as
// maker-sim runs them.
class SsoServiceSessionTest : public ssotest::SsoTest {
 protected:
  void SetUp() override {
    SsoTest::SetUp();
    std::string error;
    // Port 0 again picks a free port for the service host.
    ASSERT_TRUE(service_.start(0, sim::SimAccounts::defaultDataDir(), &error)) << error;
    client_ = std::make_unique<httplib::Client>("127.0.0.1", service_.port());
    // A ten-second read timeout on the HTTP client.
    client_->set_read_timeout(10);
  }

  // The app's session record after a login.
  Fields session() {
    const auto& r = result();
    // ST is standard base64 of the whole 512-byte ticket, and userName is the login's base64 of
    // the 32-byte padded account.
    return {{"id", std::to_string(r.userId)},
            {"ST", ssotest::base64({reinterpret_cast<const char*>(r.ticket), sizeof r.ticket})},
            {"platform", "2"},
            {"srv_id", "30010"},
            {"userName", r.accountNameText}};
  }

  platform::Json call(const std::string& command, Fields fields) {
    fields["command"] = command;
    auto reply =
        client_->Post(sim::ServiceInterface::kPath, httplib::Params(fields.begin(), fields.end()));
    // A failed request or a body that does not parse both give a null Json, so value("code", -1)
    // then yields -1.
    if (!reply) return nullptr;
    return platform::parseJson(reply->body).value_or(nullptr);
  }

  // Built with the fixture's registry, so the service accepts only tickets this fixture's host
  // issued.
  sim::ServiceHost service_{{.loginTickets = &tickets_}};
  // Hides the base class's client_ inside this class only; login() and result() still use the
  // base's login client.
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(SsoServiceSessionTest, TheTicketOfALoginOpensThatAccountOnly) {
  ASSERT_EQ(login("demo", "demo1234", 1), 0) << errorText();
  const auto* demo = host_->accounts().findByAccount("demo");
  const auto* other = host_->accounts().findByAccount("mailfan");
  ASSERT_TRUE(demo && other);

  auto fields = session();
  fields["kind"] = "0";
  fields["devid"] = "1773108000ABCDEF";
  auto info = call("GetUserLoginInfo", fields);
  ASSERT_EQ(info.value("code", -1), 0) << info.dump();
  EXPECT_EQ(info["content"]["baseInfo"]["UserId"], std::to_string(demo->userId));
  EXPECT_EQ(info["content"]["baseInfo"]["UserName"], "demo");

  fields["id"] = std::to_string(other->userId);
  // The same ticket sent with another user's id gets 1100.
  EXPECT_EQ(call("GetUserLoginInfo", fields).value("code", -1), 1100);

  // Commands that send no user id are checked by the session's account name.
  Fields byName = session();
  byName.erase("id");
  byName["key"] = "VRKDEMOQRKEY0001";
  Fields wrongName = byName;
  // Built the same way as accountNameText, seven letters plus 25 zeros, so only the name differs
  // from the real session.
  wrongName["userName"] = ssotest::base64(std::string("mailfan") + std::string(25, '\0'));
  EXPECT_EQ(call("VrkAutoLogin", wrongName).value("code", -1), 1100);
  EXPECT_EQ(call("VrkAutoLogin", byName).value("code", -1), 0);
  // The QR key is recorded as confirmed by the session's userName text.
  EXPECT_EQ(service_.service().qrKeyConfirmedBy("VRKDEMOQRKEY0001"), session()["userName"]);
}

}  // namespace
