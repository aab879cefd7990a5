/*
 * Exercises the sim's PC login and operation-confirmation flow from both sides. The PC client's
 * pages are fetched over HTTP through an httplib client against a running ServiceHost, while the
 * phone's commands are passed straight to ServiceInterface::handle. The fixture swaps the service
 * clock for a read of now_, so a test moves time by assigning to now_ instead of sleeping. Shared
 * state runs through the service: a key shown on the page is the one the phone approves, and an
 * operation queued by the page turns up in the phone's personal messages. The tests check key
 * states (waiting, approved, expired, unknown), the decoded picture, independence from the
 * request's Host header, and single, timely answers.
 */
#include <atomic>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Image.h"
#include "platform/services/camera/BarcodeReader.h"
#include "sim/service/PcClientPage.h"
#include "sim/service/ServiceData.h"
#include "sim/service/ServiceHost.h"
#include "sim/service/ServiceInterface.h"
#include "tests/support/SandboxTest.h"

namespace {

using Json = platform::Json;
using Fields = std::map<std::string, std::string>;

// The PC client's pages on the service host, over HTTP; the phone's commands straight to the
// interface, with the demo player's session.
class PcClientPageTest : public testsupport::SandboxTest {
 protected:
  // Port 0 lets the host choose its port, and the ASSERT ends the test at once if the host fails
  // to start. The clock lambda reads now_ on every call, so time only moves when a test adds to
  // now_. The ticket registered here for uid 10001 and name demo-name is the one that approve and
  // answer send.
  void SetUp() override {
    SandboxTest::SetUp();
    std::string error;
    ASSERT_TRUE(host_.start(0, sim::ServiceData::defaultDataDir(), &error)) << error;
    service().setClock([this] { return now_.load(); });
    service().tickets().add("10001", "demo-name", "demo-st");
    // The client is built from the running host's base URL, so it reaches whatever port was chosen
    // for 0.
    client_ = std::make_unique<httplib::Client>(host_.baseUrl());
  }
  // The host stops before the sandbox's own teardown runs.
  void TearDown() override {
    host_.stop();
    SandboxTest::TearDown();
  }

  sim::ServiceInterface& service() { return host_.service(); }
  // Gives the base URL without its scheme. call uses it as the request's host, and the tests use
  // it to build the confirm link they expect.
  std::string host() { return platform::replaceAll(host_.baseUrl(), "http://", ""); }

  // A missing reply or a non-200 status is recorded as a failure, but the test goes on. An absent
  // or unparsable body yields an empty Json, so later field checks fail instead of crashing.
  Json getJson(const std::string& path) {
    auto reply = client_->Get(path);
    EXPECT_TRUE(reply && reply->status == 200) << path;
    return reply ? platform::parseJson(reply->body).value_or(Json()) : Json();
  }
  // The POST counterpart of getJson, sending params as a form, with the same handling of failures.
  Json postJson(const std::string& path, const httplib::Params& params = {}) {
    auto reply = client_->Post(path, params);
    EXPECT_TRUE(reply && reply->status == 200) << path;
    return reply ? platform::parseJson(reply->body).value_or(Json()) : Json();
  }

  // Skips HTTP and hands the request directly to the service. fields is taken by value, so adding
  // "command" leaves the caller's map untouched. An unparsable reply body becomes an empty Json.
  Json call(const std::string& command, Fields fields) {
    fields["command"] = command;
    sim::ServiceRequest request{"POST", sim::ServiceInterface::kPath, fields, {}, {}, host()};
    return platform::parseJson(service().handle(request).body).value_or(Json());
  }
  // Sends the phone's VrkAutoLogin for the demo session with the given key and returns the reply's
  // code, or -1 when there is none. The tests below expect 0 for an accepted key and 3701 for a
  // refused one.
  int approve(const std::string& key) {
    return call("VrkAutoLogin", {{"ST", "demo-st"},
                                 {"platform", "2"},
                                 {"srv_id", "30010"},
                                 {"userName", "demo-name"},
                                 {"key", key}})
        .value("code", -1);
  }
  // Sends the phone's appchkret answer, optrst, for an operation identified by optid and signed
  // with sign. Below, 0 means the answer was taken and 3601 means it was refused.
  int answer(long long optid, const std::string& sign, int optrst) {
    return call("appchkret", {{"uid", "10001"},
                              {"ST", "demo-st"},
                              {"srv_id", "30010"},
                              {"optid", std::to_string(optid)},
                              {"optsign", sign},
                              {"optrst", std::to_string(optrst)}})
        .value("code", -1);
  }

  // Atomic because the service's clock lambda loads it while the test body stores to it. It starts
  // at kTestEpoch, the date that queued messages are later expected to carry.
  std::atomic<double> now_{testsupport::kTestEpoch};
  sim::ServiceHost host_;
  std::unique_ptr<httplib::Client> client_;
};

// One key goes through its whole life: it is shown, encoded, embedded in the page, approved once,
// and then refused.
TEST_F(PcClientPageTest, ThePageShowsACodeThatThePhoneApprovesOnce) {
  Json state = getJson(sim::PcClientPage::kStatePath);
  const std::string key = state["key"];
  EXPECT_EQ(state["state"], "waiting");
  EXPECT_EQ(state["text"], "http://" + host() + "/pc/login/confirm?client=pc&key=" + key);
  // The key must be "PC" followed by 14 characters drawn from A–Z and 2–9.
  EXPECT_TRUE(platform::regexMatches("PC[A-Z2-9]{14}", key)) << key;

  // The picture holds the text, as the camera reads it.
  auto picture = client_->Get(sim::PcClientPage::kCodePath);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  auto image = platform::Image::fromData(picture->body);
  ASSERT_TRUE(image);
  // Decoding the PNG's pixels back to text shows that the picture holds exactly one code, whose
  // text is the state's text.
  auto codes = platform::BarcodeReader::read(image->pixels());
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0].text, state["text"]);

  auto page = client_->Get(sim::PcClientPage::kLoginPath);
  ASSERT_TRUE(page);
  // The login page embeds the picture by the same key that the state reports, and shows the scan
  // prompt.
  EXPECT_NE(page->body.find("src=\"/pc/login/code.png?key=" + key + "\""), std::string::npos);
  EXPECT_NE(page->body.find("请使用手机扫描二维码登录"), std::string::npos);

  EXPECT_EQ(approve(key), 0);
  state = getJson(sim::PcClientPage::kStatePath);
  // After approval, the state still reports the old key, now approved and tied to the demo account
  // name.
  EXPECT_EQ(state["key"], key) << "an approved code stays until a new one is asked for";
  EXPECT_EQ(state["state"], "approved");
  EXPECT_EQ(state["account"], "demo-name");
  EXPECT_NE(client_->Get(sim::PcClientPage::kLoginPath)->body.find("已登录：demo-name"),
            std::string::npos);
  // The same key, approved a second time, is refused with 3701.
  EXPECT_EQ(approve(key), 3701) << "a used code";
}

// Each request carries Host "elsewhere.example:8080". The state text, the page, the picture and a
// renewed code must all point at host() instead.
TEST_F(PcClientPageTest, TheCodeLeadsToTheSimsOwnAddressWhateverTheRequestCallsIt) {
  const std::string own = "http://" + host() + "/pc/login/confirm?client=pc&key=";
  const httplib::Headers elsewhere = {{"Host", "elsewhere.example:8080"}};
  auto state = client_->Get(sim::PcClientPage::kStatePath, elsewhere);
  ASSERT_TRUE(state);
  Json parsed = platform::parseJson(state->body).value_or(Json());
  const std::string key = platform::jsonText(parsed, "key");
  EXPECT_EQ(parsed["text"], own + key);

  auto page = client_->Get(sim::PcClientPage::kLoginPath, elsewhere);
  ASSERT_TRUE(page);
  // In HTML the query's "&" appears as "&amp;", so the page is searched for the escaped link, and
  // "elsewhere" must not appear anywhere in it.
  EXPECT_NE(page->body.find(platform::replaceAll(own + key, "&", "&amp;")), std::string::npos);
  EXPECT_EQ(page->body.find("elsewhere"), std::string::npos);

  auto picture = client_->Get(sim::PcClientPage::kCodePath, elsewhere);
  ASSERT_TRUE(picture);
  auto image = platform::Image::fromData(picture->body);
  ASSERT_TRUE(image);
  auto codes = platform::BarcodeReader::read(image->pixels());
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0].text, own + key);

  // A POST with an empty text/plain body and no "page" field gets JSON back, not a redirect.
  auto renewed = client_->Post(sim::PcClientPage::kNewCodePath, elsewhere, "", "text/plain");
  ASSERT_TRUE(renewed);
  Json fresh = platform::parseJson(renewed->body).value_or(Json());
  EXPECT_EQ(fresh["text"], own + platform::jsonText(fresh, "key"));
}

// Once a new code replaces the old one, only the newest unexpired code, or one of the data set's
// fixed keys, can be approved.
TEST_F(PcClientPageTest, OnlyTheCurrentYoungCodeCanBeApproved) {
  const std::string first = getJson(sim::PcClientPage::kStatePath)["key"];
  const std::string second = postJson(sim::PcClientPage::kNewCodePath)["key"];
  EXPECT_NE(first, second);
  // Asking for the state of the replaced key by ?key= reports "expired", while a key the service
  // never issued reports "unknown" and its picture returns 404.
  EXPECT_EQ(getJson(std::string(sim::PcClientPage::kStatePath) + "?key=" + first)["state"],
            "expired");
  EXPECT_EQ(approve(first), 3701) << "a code the client no longer shows";
  EXPECT_EQ(approve("PCNOSUCHKEY"), 3701);
  EXPECT_EQ(getJson(std::string(sim::PcClientPage::kStatePath) + "?key=PCNOSUCHKEY")["state"],
            "unknown");
  EXPECT_EQ(client_->Get(std::string(sim::PcClientPage::kCodePath) + "?key=PCNOSUCHKEY")->status,
            404);

  // A code lives two minutes; the client then shows a fresh one.
  now_ = now_ + sim::ServiceData::kPcKeyLifetime + 1;
  // With the clock one second past kPcKeyLifetime, the second code is refused, and the next state
  // request hands out a third key that can still be approved.
  EXPECT_EQ(approve(second), 3701);
  const std::string third = getJson(sim::PcClientPage::kStatePath)["key"];
  EXPECT_NE(third, second);
  EXPECT_EQ(approve(third), 0);

  // The data set's fixed keys wait until they are used.
  EXPECT_EQ(approve("VRKDEMOQRKEY0002"), 0);

  // The page's own button comes back to the page with a fresh code.
  auto renewed = client_->Post(sim::PcClientPage::kNewCodePath, httplib::Params{{"page", "1"}});
  ASSERT_TRUE(renewed);
  EXPECT_EQ(renewed->status, 303);
  EXPECT_EQ(renewed->get_header_value("Location"), sim::PcClientPage::kLoginPath);
  EXPECT_EQ(getJson(sim::PcClientPage::kStatePath)["state"], "waiting");
}

// The page queues an operation. The phone finds it in its messages and answers it once with the
// right sign; a later operation answered after its timeout is refused.
TEST_F(PcClientPageTest, AnOperationTheClientStartsIsPolledAndAnsweredOnceInItsTime) {
  Json queued = postJson(sim::PcClientPage::kOperationPath,
                         {{"uid", "10001"}, {"options", "同意:1|拒绝:2"}, {"opttimeout", "60"}});
  // optid and optsign from the queue reply are what the message poll and answer must match.
  const long long optid = queued["optid"];
  const std::string sign = queued["optsign"];
  // The sign is 32 lowercase hexadecimal characters.
  EXPECT_TRUE(platform::regexMatches("[0-9a-f]{32}", sign)) << sign;
  EXPECT_EQ(queued["opttitle"], "修改密码");
  EXPECT_EQ(queued["options"], "同意:1|拒绝:2");

  // The poll finds it as the newest personal message, of kind 13.
  Json messages = call("GetPersonMsg", {{"uid", "10001"},
                                        {"ST", "demo-st"},
                                        {"srv_id", "30010"},
                                        {"mid", std::to_string(queued["mid"].get<long long>())}});
  // msgs[0] is the newest message, of subType 13. Its date equals kTestEpoch, which shows that it
  // was stamped by the injected clock.
  Json newest = messages["content"]["msgs"][0];
  EXPECT_EQ(newest["subType"], 13);
  EXPECT_EQ(newest["date"], static_cast<long long>(testsupport::kTestEpoch));
  // The message's msg field is JSON held inside a string, so it is parsed a second time before its
  // optid, optsign and opttimeout are compared.
  Json inner = platform::parseJson(newest["msg"].get<std::string>()).value_or(Json());
  EXPECT_EQ(inner["optid"], optid);
  EXPECT_EQ(inner["optsign"], sign);
  EXPECT_EQ(inner["opttimeout"], 60);

  // The page polls the operation by uid and optid. It reports answered false until the phone
  // answers, then true with the optrst that was given.
  const std::string answerPath =
      std::string(sim::PcClientPage::kOperationPath) + "?uid=10001&optid=" + std::to_string(optid);
  EXPECT_EQ(getJson(answerPath)["answered"], false);
  // A forged sign is refused with 3601. The right sign with optrst 2 is accepted, and a second
  // answer with the right sign is refused as well.
  EXPECT_EQ(answer(optid, "forged", 1), 3601);
  EXPECT_EQ(answer(optid, sign, 2), 0);
  Json answered = getJson(answerPath);
  EXPECT_EQ(answered["answered"], true);
  EXPECT_EQ(answered["optrst"], 2);
  EXPECT_EQ(answer(optid, sign, 1), 3601) << "decided once";

  // Without "options", the operation gets the default pair of choices, and its optid is greater
  // than the earlier one's.
  Json late = postJson(sim::PcClientPage::kOperationPath, {{"uid", "10001"}, {"opttimeout", "60"}});
  EXPECT_EQ(late["options"], "是本人操作:1|不是本人操作:2");
  EXPECT_GT(late["optid"].get<long long>(), optid);
  // The operation's timeout is 60 seconds, so moving the clock 61 seconds puts the answer past it.
  now_ = now_ + 61;
  EXPECT_EQ(answer(late["optid"].get<long long>(), late["optsign"].get<std::string>(), 1), 3601)
      << "past its time";

  // A POST to the operation path with no fields is answered with 400.
  EXPECT_EQ(client_->Post(sim::PcClientPage::kOperationPath, httplib::Params{})->status, 400);
}

}  // namespace
