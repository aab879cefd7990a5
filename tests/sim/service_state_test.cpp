/*
 * Drives the simulated service's command interface directly, passing form fields to handle() and
 * reading the JSON replies, to check that each command's effect shows up in later replies or in
 * the service's own accessors. The fixture builds a service with two registered sessions and a
 * clock that reads the test's now_ field, so tests move time by assigning to now_ instead of
 * waiting. The helpers call, code and content each send one request, and content also expects code
 * 0. Payment tests place orders through the service, feed paidReport's fields to paymentNotify as
 * the payment app would, and then read the outcome through orderState and later replies.
 */
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "platform/services/payment/PaymentApp.h"
#include "shared/EncodingSettings.h"
#include "sim/service/OrderBook.h"
#include "sim/service/ServiceCodec.h"
#include "sim/service/ServiceData.h"
#include "sim/service/ServiceInterface.h"
#include "tests/sim/service_fields.h"
#include "tests/support/SandboxTest.h"

namespace {

using Json = platform::Json;
using simtest::aes;
using simtest::Fields;
using simtest::with;

// Seconds in a day. Adding it to now_ moves the service clock far enough that the daily awards and
// the one-yuan gift can be had again.
constexpr double kDay = 86400;

// The order id of an order string: its third field, out_trade_no="...".
std::string orderIdOf(const Json& orderString) {
  // Splits on '&' and takes index 2. fields.at throws if there are fewer than three fields, which
  // fails the test instead of reading past the end.
  auto fields = platform::split(orderString.get<std::string>(), "&");
  EXPECT_TRUE(platform::startsWith(fields.at(2), "out_trade_no=\""));
  // The prefix out_trade_no=" is 14 characters, and size - 15 also drops the closing quote. For
  // out_trade_no="AB", the size is 17 and substr(14, 2) gives AB.
  return fields.at(2).substr(14, fields.at(2).size() - 15);
}

// What the commands change, seen in later replies. The interface is driven without a
// transport; the HTTP side has its own tests.
class ServiceStateTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    // The base fixture's setup runs before the service is built.
    SandboxTest::SetUp();
    startService();
  }

  // A service as it starts, with a session for the demo player and one for the tester.
  void startService() {
    // Each call replaces service_ with a new interface over the default data directory, which
    // drops all state that earlier commands built. now_ is not reset, so time advanced before a
    // restart carries over.
    service_ = std::make_unique<sim::ServiceInterface>(sim::ServiceData::defaultDataDir());
    // The clock loads now_ on every read, so assigning now_ in a test moves time for all later
    // commands. The lambda captures this, which lives as long as the fixture.
    service_->setClock([this] { return now_.load(); });
    // Each line registers an id, name and ST triple. A request's session fields must match one
    // triple; with another player's ticket, commands such as UpdatePWD and VrkAutoLogin answer
    // 1100.
    service_->tickets().add("10001", "demo-name", "demo-st");
    service_->tickets().add("10002", "tester-name", "tester-st");
  }

  // The demo session with the player named by id. demoUid gives the same session under uid, which
  // other commands read instead.
  Fields demo() const {
    return {{"id", "10001"},
            {"ST", "demo-st"},
            {"platform", "2"},
            {"srv_id", "30010"},
            {"userName", "demo-name"}};
  }
  Fields demoUid() const {
    return {{"uid", "10001"}, {"ST", "demo-st"}, {"srv_id", "30010"}, {"userName", "demo-name"}};
  }
  Fields testerUid() const {
    return {
        {"uid", "10002"}, {"ST", "tester-st"}, {"srv_id", "30010"}, {"userName", "tester-name"}};
  }

  // Sends one command as a POST to the interface path, with the fields as form data and
  // sim.test:8380 as the host. That host is what the signed order strings later carry in their
  // notify_url. The command name is written into the fields, replacing any command field the
  // caller passed.
  Json call(const std::string& command, Fields fields = {}) {
    fields["command"] = command;
    sim::ServiceRequest request{"POST",         sim::ServiceInterface::kPath, fields, {}, {},
                                "sim.test:8380"};
    // A body that does not parse fails the expectation, naming the command, and a default Json is
    // returned in its place.
    auto parsed = platform::parseJson(service_->handle(request).body);
    EXPECT_TRUE(parsed) << command;
    return parsed.value_or(Json());
  }
  int code(const std::string& command, Fields fields = {}) {
    // Returns -1 when the reply has no code key, so a missing code never matches an expected one.
    return call(command, std::move(fields)).value("code", -1);
  }
  Json content(const std::string& command, Fields fields = {}) {
    Json reply = call(command, std::move(fields));
    // A nonzero code fails the expectation and dumps the whole reply, but the content is still
    // returned so the test can go on.
    EXPECT_EQ(reply.value("code", -1), 0) << command << ": " << reply.dump();
    return reply.value("content", Json());
  }
  Json userInfo(const std::string& devid = "device") {
    // Reads the demo player's information with kind -1 and a fixed device id. Tests read baseInfo,
    // tongBao and points from this reply to see what earlier commands changed.
    return content("GetUserLoginInfo", with(demo(), {{"kind", "-1"}, {"devid", devid}}));
  }

  // Service time in seconds, starting at the support epoch. It is atomic because the clock
  // callback loads it from inside the service.
  std::atomic<double> now_{testsupport::kTestEpoch};
  std::unique_ptr<sim::ServiceInterface> service_;
};

TEST_F(ServiceStateTest, MobileBindingAndUnbindingChangeTheUserInformation) {
  // BindMobile names the player by userId, so the id field from demo() is removed.
  Fields bind = with(demo(), {{"userId", "10001"}});
  bind.erase("id");
  // A five-digit number is refused with 1001 before any code is sent.
  EXPECT_EQ(code("BindMobile", with(bind, {{"mobile", "12345"}})), 1001);
  Json first = content("BindMobile", with(bind, {{"mobile", "13700137000"}}));
  // A repeat at the same clock time gives 3510. Sixty-one seconds later a new bid is issued, so
  // the resend gap is more than zero and at most 61 seconds.
  EXPECT_EQ(code("BindMobile", with(bind, {{"mobile", "13700137000"}})), 3510);
  now_ = now_ + 61;
  Json second = content("BindMobile", with(bind, {{"mobile", "13700137000"}}));
  ASSERT_NE(first["bid"], second["bid"]);
  // smsCode reads the code the service last sent to that number. The dereference relies on a code
  // having been sent.
  std::string sms = *service_->smsCode("13700137000");

  auto check = [&](const Json& bid, const std::string& code) {
    return call("CheckBindVerificationCode",
                with(bind, {{"bid", platform::jsonText(bid)}, {"verificationCode", code}}));
  };
  // A wrong code is refused with 3502, which is the same code a replay of the used code gets
  // below.
  EXPECT_EQ(check(second["bid"], "111111")["code"], 3502);
  EXPECT_EQ(check(second["bid"], sms)["code"], 0);
  EXPECT_EQ(check(second["bid"], sms)["code"], 3502);  // a code serves once
  // Each userInfo call is a fresh request, so both fields are read after the bind has taken
  // effect.
  EXPECT_EQ(userInfo()["baseInfo"]["IsBindMobile"], 1);
  EXPECT_EQ(userInfo()["baseInfo"]["Mobile"], "13700137000");

  // Once a number is bound, binding another gives 3507. The tester, whose number patchAccount
  // cleared, also gets 3507 for the number the demo player holds.
  EXPECT_EQ(code("BindMobile", with(bind, {{"mobile", "13600136000"}})), 3507);
  Fields tester = {{"userId", "10002"}, {"ST", "tester-st"}, {"userName", "tester-name"}};
  service_->patchAccount("10002", {{"IsBindMobile", 0}, {"Mobile", ""}});
  EXPECT_EQ(code("BindMobile", with(tester, {{"mobile", "13700137000"}})), 3507);

  // Unbinding has to name the bound number, and any other number gives 3505. The unbind then runs
  // through its own bid and SMS code.
  EXPECT_EQ(code("UnbindMobile", with(bind, {{"mobile", "13900000000"}})), 3505);
  Json unbind = content("UnbindMobile", with(bind, {{"mobile", "13700137000"}}));
  EXPECT_EQ(code("CheckUnbindVerificationCode",
                 with(bind, {{"bid", platform::jsonText(unbind["bid"])},
                             {"verificationCode", *service_->smsCode("13700137000")}})),
            0);
  EXPECT_EQ(userInfo()["baseInfo"]["IsBindMobile"], 0);
  EXPECT_EQ(userInfo()["baseInfo"]["Mobile"], "");
}

TEST_F(ServiceStateTest, PasswordChangeDecryptsTheFieldsAndKeepsTheNewPassword) {
  // Pairs each id with its own session ticket. The fields arrive already encrypted with aes, so
  // each case controls exactly what the service decrypts.
  auto change = [&](const std::string& userId, Fields encrypted) {
    const std::string st = userId == "10001" ? "demo-st" : "tester-st";
    return code("UpdatePWD", with({{"UserId", userId}, {"ST", st}, {"platform", "2"}}, encrypted));
  };
  struct Case {
    const char* old;
    const char* next;
    int code;
  };
  // No case changes the password. A wrong old password gives 1705. New passwords that are three
  // characters long, contain a hyphen, or are sixteen characters long give 1702, while
  // eight-character demo5678 is accepted later.
  for (const Case& c :
       {Case{"wrong99", "demo5678", 1705}, Case{"demo1234", "abc", 1702},
        Case{"demo1234", "demo-5678", 1702}, Case{"demo1234", "a234567890123456", 1702}}) {
    SCOPED_TRACE(c.next);
    EXPECT_EQ(change("10001", {{"OldPwd", aes(c.old)}, {"NewPwd", aes(c.next)}}), c.code);
  }
  // An OldPwd that aes did not produce gives 1705, the same as a wrong password, and not a field
  // error.
  EXPECT_EQ(change("10001", {{"OldPwd", "bm90IGEgY2lwaGVy"}, {"NewPwd", aes("demo5678")}}), 1705);
  // The demo player has no secondary password, so an encrypted empty SecPwd passes. After the
  // change, the old password gives 1705 and only the new one works.
  EXPECT_EQ(change("10001",
                   {{"OldPwd", aes("demo1234")}, {"NewPwd", aes("demo5678")}, {"SecPwd", aes("")}}),
            0);
  EXPECT_EQ(change("10001", {{"OldPwd", aes("demo1234")}, {"NewPwd", aes("demo9999")}}), 1705);
  EXPECT_EQ(change("10001", {{"OldPwd", aes("demo5678")}, {"NewPwd", aes("demo9999")}}), 0);

  // An account with a secondary password needs it too.
  EXPECT_EQ(change("10002",
                   {{"OldPwd", aes("test1234")}, {"NewPwd", aes("test5678")}, {"SecPwd", aes("")}}),
            1705);
  // For the tester, an empty SecPwd got 1705 above, the same as a wrong main password. With the
  // right secondary password the change succeeds.
  EXPECT_EQ(change("10002", {{"OldPwd", aes("test1234")},
                             {"NewPwd", aes("test5678")},
                             {"SecPwd", aes("sec2468")}}),
            0);

  // With the login host's password store wired in, it decides and learns the new password.
  std::map<std::string, std::string> store = {{"10001", "hostpass1"}};
  // Once the hooks are set, the first hook decides whether the old password matches and the second
  // receives the new one. The service's own stored password, demo9999 by now, is then refused.
  service_->setPasswordHooks(
      [&](const std::string& id, const std::string& pwd) { return store[id] == pwd; },
      [&](const std::string& id, const std::string& pwd) { store[id] = pwd; });
  EXPECT_EQ(change("10001", {{"OldPwd", aes("demo9999")}, {"NewPwd", aes("other111")}}), 1705);
  EXPECT_EQ(change("10001", {{"OldPwd", aes("hostpass1")}, {"NewPwd", aes("other111")}}), 0);
  // The setter hook received the decrypted new password.
  EXPECT_EQ(store["10001"], "other111");
}

TEST_F(ServiceStateTest, PasswordGuessesNeedTheSessionAndStopAfterAFewTries) {
  Fields session = {{"UserId", "10001"}, {"ST", "demo-st"}, {"platform", "2"}};
  auto change = [&](Fields fields, const char* old) {
    return code(
        "UpdatePWD",
        with(fields, {{"OldPwd", aes(old)}, {"NewPwd", aes("demo5678")}, {"SecPwd", aes("")}}));
  };
  // A missing ST, or the tester's ticket with the demo id, gives 1100 even with the right
  // password.
  Fields noTicket = session;
  noTicket.erase("ST");
  EXPECT_EQ(change(noTicket, "demo1234"), 1100);
  EXPECT_EQ(change(with(session, {{"ST", "tester-st"}}), "demo1234"), 1100);

  // Each of the five wrong guesses answers 1705.
  for (int guess = 0; guess < 5; ++guess) EXPECT_EQ(change(session, "guess99"), 1705) << guess;
  // Refused for a while, the right password too.
  EXPECT_EQ(change(session, "demo1234"), 1707);
  // Fourteen minutes on, the lock still holds. With 61 seconds more, 901 seconds after the last
  // wrong guess, it has ended, so the lock lasts more than 840 and at most 901 seconds.
  now_ = now_ + 14 * 60;
  EXPECT_EQ(change(session, "demo1234"), 1707);
  now_ = now_ + 61;
  EXPECT_EQ(change(session, "demo1234"), 0);
  // The account's password field now holds the new password as sent.
  EXPECT_EQ(service_->account("10001")["password"], "demo5678");
}

// Only wrong tries in a row count: a right password clears those before it, a wrong secondary
// password is a wrong try too, each account counts its own, and a lock that ended starts the
// count afresh.
TEST_F(ServiceStateTest, OnlyWrongPasswordsInARowLockThePasswordChange) {
  // w: the demo player's wrong password, r: its right one; s: the tester's right password with
  // a wrong secondary one, t: both right; +: the lock's fifteen minutes and a second later.
  auto attempt = [&](char step) {
    // Steps w and r use the demo account, and s and t use the tester's. NewPwd equals OldPwd, so a
    // successful step leaves the right password unchanged for the steps after it.
    const bool demo = step == 'w' || step == 'r';
    const char* old = step == 'w' ? "guess99" : demo ? "demo1234" : "test1234";
    Fields fields = {{"UserId", demo ? "10001" : "10002"},
                     {"ST", demo ? "demo-st" : "tester-st"},
                     {"platform", "2"},
                     {"OldPwd", aes(old)},
                     {"NewPwd", aes(old)},
                     {"SecPwd", aes(step == 's' ? "sec1357" : step == 't' ? "sec2468" : "")}};
    return code("UpdatePWD", fields);
  };
  // A case's codes list has one entry per letter other than '+', in order, because '+' moves the
  // clock and records nothing.
  constexpr int kWrong = 1705, kLocked = 1707;
  struct Case {
    const char* name;
    const char* steps;
    std::vector<int> codes;  // one a try
  };
  const Case cases[] = {
      {"four wrong, a right one, four wrong, a right one", "wwwwrwwwwr",
       {kWrong, kWrong, kWrong, kWrong, 0, kWrong, kWrong, kWrong, kWrong, 0}},
      {"five wrong lock out the right one", "wwwwwr",
       {kWrong, kWrong, kWrong, kWrong, kWrong, kLocked}},
      {"wrong secondary passwords lock too", "ssssst",
       {kWrong, kWrong, kWrong, kWrong, kWrong, kLocked}},
      {"one account's lock leaves another alone", "wwwwwt",
       {kWrong, kWrong, kWrong, kWrong, kWrong, 0}},
      {"after the lock, four wrong do not lock again", "wwwww+wwwwr",
       {kWrong, kWrong, kWrong, kWrong, kWrong, kWrong, kWrong, kWrong, kWrong, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts a new service, so wrong tries from earlier cases do not count. now_ is not
    // reset; only '+' depends on elapsed time, and it adds its own span.
    startService();
    std::vector<int> codes;
    for (const char* step = c.steps; *step; ++step) {
      // 15 * 60 + 1 = 901 seconds, the span after which the previous test shows the lock has
      // ended.
      if (*step == '+')
        now_ = now_ + 15 * 60 + 1;
      else
        codes.push_back(attempt(*step));
    }
    // Comparing whole vectors reports every mismatched step in one message.
    EXPECT_EQ(codes, c.codes);
  }
}

TEST_F(ServiceStateTest, OnlyAnAwardOnOfferIsGranted) {
  // Unknown and empty types, and types such as dailyhb and 100lucky, all give 1001 from AwardGet.
  // hufu is granted with rst 0.
  for (const char* type : {"nosuch", "dailyhb", "100lucky", ""}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(code("AwardGet", with(demoUid(), {{"awardtype", type}})), 1001);
  }
  EXPECT_EQ(content("AwardGet", with(demoUid(), {{"awardtype", "hufu"}}))["rst"], 0);
}

TEST_F(ServiceStateTest, AQrLoginIsApprovedForTheSessionsPlayerOnly) {
  // Registers a key that waits for approval. qrKeyConfirmedBy stays empty until a player approves
  // it.
  service_->addQrKey("PCKEY2");
  Fields qr = {{"ST", "demo-st"}, {"platform", "2"}, {"srv_id", "30010"}, {"key", "PCKEY2"}};
  // The demo ticket with the demo id, naming the tester: not the tester's login to approve.
  EXPECT_EQ(code("VrkAutoLogin", with(qr, {{"id", "10001"}, {"userName", "tester-name"}})), 1100);
  // Naming the player by uid instead of id gets the same refusal, so both field names are checked
  // against the ticket's user name.
  EXPECT_EQ(code("VrkAutoLogin", with(qr, {{"uid", "10001"}, {"userName", "tester-name"}})), 1100);
  // A refused approval leaves the key unconfirmed.
  EXPECT_FALSE(service_->qrKeyConfirmedBy("PCKEY2").has_value());
  // The key is confirmed only when the name matches the ticket's player, and it records that user
  // name.
  EXPECT_EQ(code("VrkAutoLogin", with(qr, {{"id", "10001"}, {"userName", "demo-name"}})), 0);
  EXPECT_EQ(service_->qrKeyConfirmedBy("PCKEY2"), "demo-name");
}

TEST_F(ServiceStateTest, SignUpCancelAndCheckInChangeTheActivities) {
  auto reply = [&](const std::string& command, Fields fields) {
    return content(command, with(demoUid(), fields));
  };
  // Finds the activity in the first page of 20 for the city and returns its local entry count, or
  // -1 when it is not on that page.
  auto entries = [&](long long actId) {
    Json list = content("actgetall", {{"city", "上海市"}, {"ps", "20"}, {"pi", "1"}});
    for (const auto& item : list["ResponseData"])
      if (item["ActInfo"]["ActId"] == actId) return item["ActInfo"]["LocalEntryCount"].get<int>();
    return -1;
  };
  int before = entries(1001);
  // Without a bound mobile, sign-up gives 4. After binding, the first sign-up gives 0, a repeat
  // gives 1, and the count rises by one only.
  EXPECT_EQ(reply("actreg", {{"actid", "1001"}, {"area", "上海市"}})["ResponseCode"], 4);
  service_->patchAccount("10001", {{"IsBindMobile", 1}, {"Mobile", "13700137000"}});
  EXPECT_EQ(reply("actreg", {{"actid", "1001"}, {"area", "上海市"}})["ResponseCode"], 0);
  EXPECT_EQ(reply("actreg", {{"actid", "1001"}, {"area", "上海市"}})["ResponseCode"], 1);
  EXPECT_EQ(entries(1001), before + 1);
  Json info = content("actgetsignupinfo", {{"uid", "10001"}, {"actid", "1001"}});
  // A fresh sign-up is not yet checked in.
  EXPECT_EQ(info["ResponseData"]["SignIn"], 0);
  bool joined = false;
  // actgetjoin with as 2 lists the activities the player joined. The loop accepts 1001 anywhere on
  // the first page of ten.
  Json mine = content("actgetjoin", {{"uid", "10001"}, {"as", "2"}, {"ps", "10"}, {"pi", "1"}});
  for (const auto& item : mine["ResponseData"]) joined = joined || item["ActInfo"]["ActId"] == 1001;
  EXPECT_TRUE(joined);

  // Cancelling restores the count and removes the record, which then reads as null.
  EXPECT_EQ(reply("actcancelreg", {{"actid", "1001"}, {"area", "上海市"}})["ResponseCode"], 0);
  EXPECT_EQ(entries(1001), before);
  EXPECT_TRUE(
      content("actgetsignupinfo", {{"uid", "10001"}, {"actid", "1001"}})["ResponseData"].is_null());
  // Formed: the sign-up may no longer be cancelled.
  EXPECT_EQ(reply("actcancelreg", {{"actid", "1002"}, {"area", "上海市"}})["ResponseCode"], -2);
  // An unknown activity id gives -1.
  EXPECT_EQ(reply("actreg", {{"actid", "9999"}, {"area", "上海市"}})["ResponseCode"], -1);

  // Check-in at 1001 gives 1. At 1003 the first check-in gives 0, a second gives 2, and SignIn
  // then reads 1.
  EXPECT_EQ(reply("actsign", {{"actid", "1001"}})["ResponseCode"], 1);
  EXPECT_EQ(reply("actsign", {{"actid", "1003"}})["ResponseCode"], 0);
  EXPECT_EQ(reply("actsign", {{"actid", "1003"}})["ResponseCode"], 2);
  EXPECT_EQ(
      content("actgetsignupinfo", {{"uid", "10001"}, {"actid", "1003"}})["ResponseData"]["SignIn"],
      1);
}

// Players take an open activity's places up to its limit: the last place is given, the next
// sign-up hears that the activity is full, and the count stays at the limit.
TEST_F(ServiceStateTest, TheLastPlaceIsGivenAndTheNextSignUpIsRefusedAsFull) {
  constexpr long long kActivity = 1008;  // sign-up open
  // Returns the ActInfo of the activity from the first page of 20, or a null Json when it is
  // absent, which the is_object check below catches.
  auto info = [&] {
    Json list = content("actgetall", {{"city", "上海市"}, {"ps", "20"}, {"pi", "1"}});
    for (const auto& item : list["ResponseData"])
      if (item["ActInfo"]["ActId"] == kActivity) return item["ActInfo"];
    return Json();
  };
  // Each player gets a fresh ticket and a bound mobile made from its id: 20001 gives st20001 and
  // 13720001000. Sign-up needs a bound mobile, as the previous test shows.
  auto signUp = [&](int player) {
    const std::string id = std::to_string(player);
    service_->tickets().add(id, "player" + id, "st" + id);
    service_->patchAccount(id, {{"IsBindMobile", 1}, {"Mobile", "137" + id + "000"}});
    return content("actreg", {{"uid", id},
                              {"ST", "st" + id},
                              {"srv_id", "30010"},
                              {"userName", "player" + id},
                              {"actid", std::to_string(kActivity)},
                              {"area", "上海市"}});
  };
  const Json before = info();
  ASSERT_TRUE(before.is_object());
  const int limit = before["PeopleCount"].get<int>();
  int player = 20001;
  // Fills every free place from the current count up to PeopleCount, one new player each. If the
  // activity is already full, the loop runs zero times.
  for (int taken = before["LocalEntryCount"].get<int>(); taken < limit; ++taken) {
    SCOPED_TRACE(taken);
    ASSERT_EQ(signUp(player++)["ResponseCode"], 0);
  }
  EXPECT_EQ(info()["LocalEntryCount"], limit);

  // The next player is the one after the last place taken. It is refused with 2, the count stays
  // at the limit, and it has no sign-up record.
  const Json full = signUp(player);
  EXPECT_EQ(full["ResponseCode"], 2);
  EXPECT_EQ(full["ResponseMessage"], "报名人数已满");
  EXPECT_EQ(info()["LocalEntryCount"], limit);
  EXPECT_TRUE(content("actgetsignupinfo", {{"uid", std::to_string(player)},
                                           {"actid", std::to_string(kActivity)}})["ResponseData"]
                  .is_null());
}

TEST_F(ServiceStateTest, CityListPagesAndFallsBackToOtherCities) {
  auto city = [&](const std::string& name, const std::string& page) {
    return content("actgetall", {{"city", name}, {"ps", "10"}, {"pi", page}});
  };
  // With pages of 10, the city's eleven activities fill page 1 with 10 and page 2 with one, and
  // page 3 is null instead of an empty array.
  Json first = city("上海市", "1");
  EXPECT_EQ(first["ResponseCode"], 0);
  EXPECT_EQ(first["ResponseData"].size(), 10u);
  EXPECT_EQ(city("上海市", "2")["ResponseData"].size(), 1u);
  EXPECT_TRUE(city("上海市", "3")["ResponseData"].is_null());
  // A city with no activities of its own answers ResponseCode 1 with activities from elsewhere,
  // none of them with ActStatus 5.
  Json elsewhere = city("深圳市", "1");
  EXPECT_EQ(elsewhere["ResponseCode"], 1);
  for (const auto& item : elsewhere["ResponseData"]) EXPECT_NE(item["ActInfo"]["ActStatus"], 5);
  // actgetcreate with as 5 lists the activities the player created. The demo player has exactly
  // one, 1011.
  Json created =
      content("actgetcreate", {{"uid", "10001"}, {"as", "5"}, {"ps", "10"}, {"pi", "1"}});
  ASSERT_EQ(created["ResponseData"].size(), 1u);
  EXPECT_EQ(created["ResponseData"][0]["ActInfo"]["ActId"], 1011);
}

TEST_F(ServiceStateTest, WelfareGiftsAreClaimedOncePerDay) {
  Fields hufu = with(demoUid(), {{"awardtype", "hufu"}});
  // Before the claim, AwardCheck reports rst 0 and num 5. After AwardGet, both the check and a
  // second claim give rst 1.
  EXPECT_EQ(content("AwardCheck", hufu), (Json{{"rst", 0}, {"num", 5}}));
  EXPECT_EQ(content("AwardGet", hufu)["rst"], 0);
  EXPECT_EQ(content("AwardCheck", hufu)["rst"], 1);
  EXPECT_EQ(content("AwardGet", hufu)["rst"], 1);

  // The first dailyhb answers code 1 and the second answers 0 or below, while chkdailyhb's data
  // goes from 0 to 1.
  EXPECT_EQ(content("chkdailyhb", demoUid())["data"], 0);
  EXPECT_EQ(content("dailyhb", demoUid())["code"], 1);
  EXPECT_LE(content("dailyhb", demoUid())["code"].get<int>(), 0);
  EXPECT_EQ(content("chkdailyhb", demoUid())["data"], 1);

  // tygift succeeds once and then gives -2. After the type 1 hongbao is claimed, 2016hbchk gives
  // -2 for it, -4 for type 2, and -3 for the tester.
  EXPECT_EQ(content("tygift", demoUid())["ResponseCode"], 0);
  EXPECT_EQ(content("tygift", demoUid())["ResponseCode"], -2);
  EXPECT_EQ(content("2016hongbao", with(demoUid(), {{"hbtype", "1"}}))["message"], "88,10");
  EXPECT_EQ(content("2016hbchk", with(demoUid(), {{"hbtype", "1"}}))["code"], -2);
  EXPECT_EQ(content("2016hbchk", with(demoUid(), {{"hbtype", "2"}}))["code"], -4);
  EXPECT_EQ(content("2016hbchk", with(testerUid(), {{"hbtype", "1"}}))["code"], -3);

  // A day later, the hufu award and dailyhb are available again.
  now_ = now_ + kDay;
  EXPECT_EQ(content("AwardCheck", hufu)["rst"], 0);
  EXPECT_EQ(content("dailyhb", demoUid())["code"], 1);
}

// A one-yuan order number in the shape the client makes: "TELK", date and time, 16 digits.
std::string oneYuanId(int n) { return platform::formatString("TELK20260310100000%016d", n); }

// The payment app's report of a paid order, as it posts it to the order's notify address.
Fields paidReport(const std::string& orderString) {
  using platform::PaymentApp;
  // Copies out_trade_no, total_fee and sign from the signed order string and adds a fixed trade
  // number and a success status. The dereferences rely on the order string carrying all three
  // fields. Tests replace single fields with with() to make bad reports.
  return {{"out_trade_no", *PaymentApp::orderField(orderString, "out_trade_no")},
          {"trade_no", "PAY1"},
          {"total_fee", *PaymentApp::orderField(orderString, "total_fee")},
          {"trade_status", "TRADE_SUCCESS"},
          {"sign", *PaymentApp::orderField(orderString, "sign")}};
}

TEST_F(ServiceStateTest, TheOneYuanGiftIsBoughtWhenItsOrderIsPaidNotWhenItIsPlaced) {
  using Result = sim::OrderBook::NotifyResult;
  // Code 0 means the gift can still be bought today, and 2612 means it already has been.
  EXPECT_EQ(code("chkdailyoneyuan", {{"uid", "10001"}}), 0);
  Fields order = {
      {"userName", "demo"}, {"uid", "10001"}, {"orderId", "TELK202603101000000000000000000123"}};
  // Placing an order returns the signed order string and buys nothing. The gift stays available
  // and the order sits in the book as unpaid until a report arrives.
  std::string cancelled = content("dailyoneyuan_Srv", order).get<std::string>();
  EXPECT_EQ(orderIdOf(cancelled), "TELK202603101000000000000000000123");
  EXPECT_TRUE(platform::contains(cancelled, "total_fee=\"1.00\""));
  EXPECT_TRUE(platform::contains(cancelled, "notify_url=\"http://sim.test:8380/pay/notify\""));
  // The player cancelled in the payment app: no report came, the gift can still be bought.
  EXPECT_EQ(code("chkdailyoneyuan", {{"uid", "10001"}}), 0);
  EXPECT_EQ(service_->orderState("TELK202603101000000000000000000123"),
            sim::OrderBook::State::kUnpaid);
  // A number the book holds already is no new order.
  EXPECT_EQ(code("dailyoneyuan_Srv", order), 9999);
  // The account name mailfan with the same fields gives 1003.
  EXPECT_EQ(code("dailyoneyuan_Srv", with(order, {{"userName", "mailfan"}})), 1003);

  std::string paid =
      content("dailyoneyuan_Srv", with(order, {{"orderId", "TELK202603101000000000000000000456"}}))
          .get<std::string>();
  EXPECT_EQ(code("chkdailyoneyuan", {{"uid", "10001"}}), 0);
  // A report with its sign replaced is refused and buys nothing. The genuine report credits the
  // order, and from then on the gift reads as bought, including for a new order on the same day.
  EXPECT_EQ(service_->paymentNotify(with(paidReport(paid), {{"sign", "0123"}})), Result::kRefused);
  EXPECT_EQ(code("chkdailyoneyuan", {{"uid", "10001"}}), 0);
  EXPECT_EQ(service_->paymentNotify(paidReport(paid)), Result::kCredited);
  EXPECT_EQ(code("chkdailyoneyuan", {{"uid", "10001"}}), 2612);
  EXPECT_EQ(
      code("dailyoneyuan_Srv", with(order, {{"orderId", "TELK202603101000000000000000000789"}})),
      2612);
  // The purchase counts per player and per day.
  EXPECT_EQ(code("chkdailyoneyuan", {{"uid", "10002"}}), 0) << "another player's gift";
  now_ = now_ + kDay;
  EXPECT_EQ(code("chkdailyoneyuan", {{"uid", "10001"}}), 0);

  // An account the service grants the gift to without a payment.
  EXPECT_EQ(code("dailyoneyuan_Srv",
                 {{"userName", "mailfan"}, {"uid", "10002"}, {"orderId", oneYuanId(1)}}),
            2613);
  // For mailfan the order call answers 2613 and the gift counts as bought at once, with no report.
  EXPECT_EQ(code("chkdailyoneyuan", {{"uid", "10002"}}), 2612);
}

TEST_F(ServiceStateTest, RechargeOrdersAreCreditedOnceWhenThePaymentAppReportsThemPaid) {
  using Result = sim::OrderBook::NotifyResult;
  // The demo player's third voucher has expired: neither offered nor computed.
  EXPECT_EQ(content("chkvoucher", demoUid())["RowCount"], 2);
  // calcvoucher computes a voucher's discount for an amount: 100 gives 10, 99.5 gives 0, and the
  // expired voucher 3 gives 2603.
  auto discount = [&](const char* money, const char* type = "1") {
    return call("calcvoucher", {{"uid", "10001"}, {"money", money}, {"vouid", type}});
  };
  EXPECT_EQ(discount("100")["content"]["Discount"], 10);
  EXPECT_EQ(discount("99.5")["content"]["Discount"], 0);
  EXPECT_EQ(discount("100", "3")["code"], 2603);

  // This command names the player only by userName, and the voucher fields select voucher 1, item
  // 900101. With this voucher, a fee of 40 gives 2616 and a fee of 90 gives a signed order.
  Fields pay = {{"platform", "2"},
                {"userName", "demo"},
                {"voucher_typeid", "1"},
                {"voucher_itemid", "900101"},
                {"voucher_num", "1"}};
  EXPECT_EQ(code("RechargeAlipay_Srv", with(pay, {{"total_fee", "40"}})), 2616);
  std::string orderString =
      content("RechargeAlipay_Srv", with(pay, {{"total_fee", "90"}})).get<std::string>();
  std::string orderId = orderIdOf(orderString);
  EXPECT_TRUE(platform::contains(orderString, "notify_url=\"http://sim.test:8380/pay/notify\""));
  Fields check = {{"orderId", orderId}, {"userId", "10001"}};
  // The order check answers the two keys the result page reads, and nothing else.
  Json order = content("CheckRechargeOrderByOrderId", check);
  EXPECT_EQ(order, (Json{{"Total_fee", 90}, {"DepositQty", 0}}));
  // Placing the order credits nothing: the balance stays at 1280 and DepositQty at 0.
  EXPECT_EQ(userInfo()["tongBao"]["balance"], 1280);

  Fields report = paidReport(orderString);
  // Each bad report changes one field of the genuine one. A wrong sign, a lower fee and a pending
  // status are refused, and an unknown order number gets kUnknownOrder. None of them takes the
  // order out of unpaid.
  struct Bad {
    const char* field;
    const char* value;
    Result result;
  };
  for (const auto& bad :
       {Bad{"sign", "0123", Result::kRefused}, Bad{"total_fee", "0.01", Result::kRefused},
        Bad{"trade_status", "WAIT_BUYER_PAY", Result::kRefused},
        Bad{"out_trade_no", "TELK1", Result::kUnknownOrder}}) {
    EXPECT_EQ(service_->paymentNotify(with(report, {{bad.field, bad.value}})), bad.result)
        << bad.field;
  }
  EXPECT_EQ(service_->orderState(orderId), sim::OrderBook::State::kUnpaid);

  // The genuine report credits the order once, and a repeat answers kAlreadyPaid with no second
  // credit.
  EXPECT_EQ(service_->paymentNotify(report), Result::kCredited);
  EXPECT_EQ(service_->paymentNotify(report), Result::kAlreadyPaid);
  EXPECT_EQ(service_->orderState(orderId), sim::OrderBook::State::kCredited);
  order = content("CheckRechargeOrderByOrderId", check);
  // After the credit, the fee of 90 shows DepositQty 10000. The balance rises by that amount,
  // points rise by 90, and voucher 1 is spent, so a new order on it gives 2603.
  EXPECT_EQ(order, (Json{{"Total_fee", 90}, {"DepositQty", 10000}}));
  // Another user id cannot read the order and gets 2601.
  EXPECT_EQ(code("CheckRechargeOrderByOrderId", with(check, {{"userId", "10002"}})), 2601);
  EXPECT_EQ(userInfo()["tongBao"]["balance"], 1280 + 10000);
  EXPECT_EQ(userInfo()["points"]["balance"], 350 + 90);
  EXPECT_EQ(content("chkvoucher", demoUid())["RowCount"], 1);
  EXPECT_EQ(code("RechargeAlipay_Srv", with(pay, {{"total_fee", "90"}})), 2603);
}

// A 90 order on voucher 1, item 900101, for the named account. This is the same voucher order the
// recharge test credits.
Fields voucherOrder(const char* userName = "demo") {
  return {{"platform", "2"},       {"userName", userName},       {"total_fee", "90"},
          {"voucher_typeid", "1"}, {"voucher_itemid", "900101"}, {"voucher_num", "1"}};
}

TEST_F(ServiceStateTest, AReportAfterThePayWindowPaysNothing) {
  using Result = sim::OrderBook::NotifyResult;
  std::string recharge = content("RechargeAlipay_Srv", voucherOrder()).get<std::string>();
  std::string gift = content("dailyoneyuan_Srv",
                             {{"userName", "demo"}, {"uid", "10001"}, {"orderId", oneYuanId(7)}})
                         .get<std::string>();
  // Advancing exactly kPayWindowSeconds makes both reports late. A late report credits nothing,
  // leaves the order unpaid, does not spend the voucher and does not buy the gift.
  now_ = now_ + sim::OrderBook::kPayWindowSeconds;
  EXPECT_EQ(service_->paymentNotify(paidReport(recharge)), Result::kLate);
  EXPECT_EQ(service_->paymentNotify(paidReport(gift)), Result::kLate);
  EXPECT_EQ(service_->orderState(orderIdOf(recharge)), sim::OrderBook::State::kUnpaid);
  EXPECT_EQ(userInfo()["tongBao"]["balance"], 1280);
  EXPECT_EQ(content("chkvoucher", demoUid())["RowCount"], 2) << "the voucher is not spent";
  EXPECT_EQ(code("chkdailyoneyuan", {{"uid", "10001"}}), 0) << "the gift is not bought";
}

TEST_F(ServiceStateTest, OneVoucherPaysForOneOrderOnly) {
  using Result = sim::OrderBook::NotifyResult;
  // Two orders on one voucher, both inside their pay window.
  std::string first = content("RechargeAlipay_Srv", voucherOrder()).get<std::string>();
  std::string second = content("RechargeAlipay_Srv", voucherOrder()).get<std::string>();
  // Both orders hold voucher 1. The first report credits and spends it, so the second report,
  // though still inside its window, is refused and its order stays unpaid.
  EXPECT_EQ(service_->paymentNotify(paidReport(first)), Result::kCredited);
  EXPECT_EQ(service_->paymentNotify(paidReport(second)), Result::kRefused);
  EXPECT_EQ(service_->orderState(orderIdOf(second)), sim::OrderBook::State::kUnpaid);
  EXPECT_EQ(userInfo()["tongBao"]["balance"], 1280 + 10000);

  // An order whose window ended, a new one on the voucher paid, then the old one reported.
  std::string late =
      content("RechargeAlipay_Srv",
              with(voucherOrder(),
                   {{"voucher_itemid", "900102"}, {"voucher_typeid", "2"}, {"total_fee", "180"}}))
          .get<std::string>();
  // Once the window has passed, chkvoucher lists one voucher. A new order on voucher 2 at 180 is
  // credited with 21000, while the report for the old order on it comes back late.
  now_ = now_ + sim::OrderBook::kPayWindowSeconds;
  Json vouchers = content("chkvoucher", demoUid());
  EXPECT_EQ(vouchers["RowCount"], 1);
  std::string again =
      content("RechargeAlipay_Srv",
              with(voucherOrder(),
                   {{"voucher_itemid", "900102"}, {"voucher_typeid", "2"}, {"total_fee", "180"}}))
          .get<std::string>();
  EXPECT_EQ(service_->paymentNotify(paidReport(again)), Result::kCredited);
  EXPECT_EQ(service_->paymentNotify(paidReport(late)), Result::kLate);
  EXPECT_EQ(userInfo()["tongBao"]["balance"], 1280 + 10000 + 21000);
}

TEST_F(ServiceStateTest, AnOrderOpenedWithoutASessionHoldsNoVoucher) {
  // Anybody may open an order for an account name: it must not keep the owner from the voucher.
  content("RechargeAlipay_Srv", voucherOrder());
  // An order placed without a session leaves the voucher listed, and calcvoucher still accepts it.
  // The player's own later order on it is credited and spends it.
  EXPECT_EQ(content("chkvoucher", demoUid())["RowCount"], 2);
  EXPECT_EQ(call("calcvoucher", {{"uid", "10001"}, {"money", "100"}, {"vouid", "1"}})["code"], 0);
  std::string own = content("RechargeAlipay_Srv", voucherOrder()).get<std::string>();
  EXPECT_EQ(service_->paymentNotify(paidReport(own)), sim::OrderBook::NotifyResult::kCredited);
  EXPECT_EQ(content("chkvoucher", demoUid())["RowCount"], 1);
  // Another account's name finds none of the demo player's vouchers.
  EXPECT_EQ(code("RechargeAlipay_Srv", with(voucherOrder("mailfan"), {{"voucher_itemid", "900102"},
                                                                      {"voucher_typeid", "2"}})),
            2603);
}

TEST_F(ServiceStateTest, TheOneYuanGiftIsBoughtOnceADayHoweverManyOrdersArePaid) {
  using Result = sim::OrderBook::NotifyResult;
  Fields order = {{"userName", "demo"}, {"uid", "10001"}};
  std::string first =
      content("dailyoneyuan_Srv", with(order, {{"orderId", oneYuanId(1)}})).get<std::string>();
  std::string second =
      content("dailyoneyuan_Srv", with(order, {{"orderId", oneYuanId(2)}})).get<std::string>();
  // The second order is paid first and buys the gift. The first order's later report is refused
  // and its order stays unpaid, so only one purchase a day counts, whichever order is paid.
  EXPECT_EQ(service_->paymentNotify(paidReport(second)), Result::kCredited);
  EXPECT_EQ(service_->paymentNotify(paidReport(first)), Result::kRefused);
  EXPECT_EQ(service_->orderState(oneYuanId(1)), sim::OrderBook::State::kUnpaid);
  EXPECT_EQ(code("chkdailyoneyuan", {{"uid", "10001"}}), 2612);
}

TEST_F(ServiceStateTest, AmountsAreDecimalYuanWithAtMostTwoDecimals) {
  struct Case {
    const char* amount;
    int code;
  };
  // Accepted amounts are plain decimals from 0.01 to 100000 with at most two decimals. Hex,
  // exponent forms, inf, nan, negatives, zero, a leading space, a trailing point, the empty string
  // and anything above the top give 2602.
  const Case cases[] = {
      {"0.001", 2602}, {"0.004", 2602},     {"0x10", 2602}, {"1e2", 2602},  {"inf", 2602},
      {"nan", 2602},   {"-5", 2602},        {"0", 2602},    {"0.00", 2602}, {" 16", 2602},
      {"16.", 2602},   {"100000.01", 2602}, {"", 2602},     {"0.01", 0},    {"16", 0},
      {"99.5", 0},     {"100000", 0},
      // A third decimal above the floor: refused for its form, not for its size.
      {"1.005", 2602}, {"16.999", 2602},    {"0.015", 2602}, {"99.50", 0},  {"100000.00", 0},
      {"1000000", 2602},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    Json reply = call("RechargeAlipay_Srv",
                      {{"platform", "2"}, {"userName", "demo"}, {"total_fee", c.amount}});
    ASSERT_EQ(reply["code"], c.code) << reply.dump();
    // For an accepted amount, the signed total_fee is that amount with two decimals: 99.5 becomes
    // 99.50 and 16 becomes 16.00.
    if (c.code == 0) {
      EXPECT_EQ(*platform::PaymentApp::orderField(reply["content"].get<std::string>(), "total_fee"),
                platform::formatString("%.2f", std::strtod(c.amount, nullptr)));
    }
  }
  // calcvoucher answers a hex amount with 1001, not 2602.
  EXPECT_EQ(call("calcvoucher", {{"uid", "10001"}, {"money", "0x64"}, {"vouid", "1"}})["code"],
            1001);
}

TEST_F(ServiceStateTest, TheOneYuanOrderNumberIsCheckedBeforeItIsSigned) {
  Fields order = {{"userName", "demo"}, {"uid", "10001"}};
  // The refused numbers are one with quote and ampersand characters like the order string's own
  // separators, a short one, a 35-character one, one with a lowercase prefix, one with a trailing
  // newline, and an empty one. Each gives 1001 and leaves nothing in the book.
  for (const std::string& bad :
       {std::string("X\"&total_fee=\"0.01&notify_url=\"http://elsewhere/"), std::string("T1"),
        std::string("TELK2026031010000012345678901234567"),
        std::string("telk") + oneYuanId(1).substr(4), oneYuanId(1) + "\n", std::string()}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(code("dailyoneyuan_Srv", with(order, {{"orderId", bad}})), 1001);
    EXPECT_FALSE(service_->orderState(bad).has_value());
  }
  std::string signed_ =
      content("dailyoneyuan_Srv", with(order, {{"orderId", oneYuanId(3)}})).get<std::string>();
  EXPECT_EQ(orderIdOf(signed_), oneYuanId(3));
}

TEST(OrderBookTest, OrderNumbersAreTheTimeInShanghaiAndSixteenRandomDigits) {
  // 2026-03-10 02:00:00 UTC is 10:00 in Shanghai.
  std::string first = sim::OrderBook::newOrderId(1773108000);
  std::string second = sim::OrderBook::newOrderId(1773108000);
  // The 34 characters are the four-letter prefix, 14 digits of local date and time, and 16 digits.
  // Two ids made for the same second differ, so the last 16 digits do not come from the time
  // alone.
  ASSERT_EQ(first.size(), 34u);
  EXPECT_EQ(first.substr(0, 18), "TELK20260310100000");
  EXPECT_EQ(first.find_first_not_of("0123456789", 4), std::string::npos);
  EXPECT_NE(first, second);
}

TEST_F(ServiceStateTest, PersonalMessagesPageDownByIdAndConfirmationsAreAnswered) {
  // With mid 0, the query reports the newest id, 112, and a count of 12. From 110 it counts the 2
  // messages above it.
  EXPECT_EQ(content("QueryPersonMsgID", {{"mid", "0"}, {"uid", "10001"}}),
            (Json{{"maxid", 112}, {"count", 12}}));
  EXPECT_EQ(content("QueryPersonMsgID", {{"mid", "110"}, {"uid", "10001"}})["count"], 2);
  // A page starts at the given mid and goes down ten at a time, from 112 to 103. From 102, only
  // the last two remain.
  Json page = content("GetPersonMsg", with(demoUid(), {{"mid", "112"}}))["msgs"];
  ASSERT_EQ(page.size(), 10u);
  EXPECT_EQ(page[0]["mid"], 112);
  EXPECT_EQ(page[9]["mid"], 103);
  EXPECT_EQ(content("GetPersonMsg", with(demoUid(), {{"mid", "102"}}))["msgs"].size(), 2u);

  // postPersonalMessage returns the new message's id. The message is stamped with the current
  // clock and carries the confirmation fields as JSON inside its msg string.
  long long mid = service_->postPersonalMessage("10001", 13,
                                                {{"optid", 9100},
                                                 {"optsign", "sign-9100"},
                                                 {"opttimeout", 300},
                                                 {"opttitle", "异地登录"},
                                                 {"options", "是本人操作:1|不是本人操作:2"}});
  Json latest = content("GetPersonMsg", with(demoUid(), {{"mid", std::to_string(mid)}}))["msgs"][0];
  EXPECT_EQ(latest["date"], static_cast<long long>(testsupport::kTestEpoch));
  EXPECT_EQ(platform::parseJson(latest["msg"].get<std::string>()).value()["optid"], 9100);
  Fields answer = with(demoUid(), {{"optid", "9100"}, {"optrst", "2"}});
  // An answer is accepted only with the optsign the message carried. A forged sign gives 3601 and
  // records nothing, so exactly one answer is kept.
  EXPECT_EQ(code("appchkret", with(answer, {{"optsign", "forged"}})), 3601);
  EXPECT_EQ(code("appchkret", with(answer, {{"optsign", "sign-9100"}})), 0);
  ASSERT_EQ(service_->operationAnswers().size(), 1u);
  EXPECT_EQ(service_->operationAnswers()[0].optrst, 2);
}

TEST_F(ServiceStateTest, DevicesFeedbackAndQrKeysAreKept) {
  content("UpdateDevice", with(demo(), {{"device", "ios"}, {"token", "tok-a"}}));
  // A request with id 0 and no ticket still registers its token under 0. Each token maps to the
  // user id that registered it.
  content("UpdateDevice", {{"id", "0"}, {"device", "ios"}, {"token", "tok-b"}});
  EXPECT_EQ(service_->deviceTokens(),
            (std::map<std::string, std::string>{{"tok-a", "10001"}, {"tok-b", "0"}}));
  // RemoveDevice deletes the token's entry.
  content("RemoveDevice",
          {{"id", "10001"}, {"platform", "2"}, {"device", "ios"}, {"token", "tok-a"}});
  EXPECT_EQ(service_->deviceTokens().count("tok-a"), 0u);

  // FeedBack content travels base64-encoded and is stored decoded, together with the sender's id.
  // Content that is not base64 gives 1001 and stores nothing.
  content("FeedBack",
          with(demo(), {{"content", sim::ServiceCodec::base64Encode("希望增加夜间模式")}}));
  EXPECT_EQ(code("FeedBack", {{"content", "not base64!"}}), 1001);
  ASSERT_EQ(service_->feedback().size(), 1u);
  EXPECT_EQ(service_->feedback()[0].text, "希望增加夜间模式");
  EXPECT_EQ(service_->feedback()[0].userId, "10001");

  service_->addQrKey("PCKEY1");
  Fields qr = {
      {"ST", "demo-st"}, {"platform", "2"}, {"srv_id", "30010"}, {"userName", "demo-name"}};
  // A key can be confirmed only once: a second approval gives 3701, and so does an empty key.
  EXPECT_EQ(code("VrkAutoLogin", with(qr, {{"key", "PCKEY1"}})), 0);
  EXPECT_EQ(service_->qrKeyConfirmedBy("PCKEY1"), "demo-name");
  EXPECT_EQ(code("VrkAutoLogin", with(qr, {{"key", "PCKEY1"}})), 3701);
  EXPECT_EQ(code("VrkAutoLogin", with(qr, {{"key", ""}})), 3701);
}

TEST_F(ServiceStateTest, NewDeviceIsVerifiedBySmsBeforeTheUserInformation) {
  Fields login = {{"id", "10002"},     {"ST", "tester-st"},         {"platform", "2"},
                  {"srv_id", "30010"}, {"userName", "tester-name"}, {"kind", "0"}};
  // A known device passes. An unknown devid gets 7007 with a masked mobile and a take token.
  EXPECT_EQ(
      code("GetUserLoginInfo", with(login, {{"devid", "1773100000KNOWNDEVICE00000000000000000"}})),
      0);
  Json challenge = call("GetUserLoginInfo", with(login, {{"devid", "NEWPHONE"}}));
  ASSERT_EQ(challenge["code"], 7007);
  EXPECT_EQ(challenge["content"]["mobile"], "138****8000");
  // ndvc sends the SMS for that take and returns a vid and sign, which chkndvc needs along with
  // the code. A wrong code or a forged sign gives 3502.
  Json sent = content("ndvc", {{"take", challenge["content"]["take"].get<std::string>()}});
  Fields check = {{"vid", platform::jsonText(sent["vid"])},
                  {"sign", sent["sign"].get<std::string>()}};
  EXPECT_EQ(code("chkndvc", with(check, {{"vercode", "100000"}})), 3502);
  EXPECT_EQ(code("chkndvc", with(check, {{"vercode", "246810"}, {"sign", "forged"}})), 3502);
  EXPECT_EQ(code("chkndvc", with(check, {{"vercode", *service_->smsCode("13800138000")}})), 0);
  // Once verified, the new device passes, and the take cannot be used again, giving 3506.
  EXPECT_EQ(code("GetUserLoginInfo", with(login, {{"devid", "NEWPHONE"}})), 0);
  EXPECT_EQ(code("ndvc", {{"take", challenge["content"]["take"].get<std::string>()}}), 3506);
}

TEST_F(ServiceStateTest, SecuritySwitchesChangeTheSaferFlag) {
  auto flags = [&] { return userInfo()["baseInfo"]["SaferFlag"].get<long long>(); };
  // The demo player starts with flag 512 set. appsafercfg with set 512 and to 0 clears it with no
  // SMS.
  EXPECT_EQ(flags(), 512);
  content("appsafercfg", with(demoUid(), {{"set", "512"}, {"to", "0"}}));
  EXPECT_EQ(flags(), 0);
  // Secure login needs the code sent to the bound mobile.
  service_->patchAccount("10001", {{"IsBindMobile", 1}, {"Mobile", "13700137000"}});
  // Turning on 1024 needs the bound number, and another number gives 3505. The change then applies
  // only with the to value switchsms was sent; to 0 gives 3502.
  EXPECT_EQ(
      code("switchsms", with(demoUid(), {{"phone", "13700137999"}, {"set", "1024"}, {"to", "1"}})),
      3505);
  Json sent = content("switchsms",
                      with(demoUid(), {{"phone", "13700137000"}, {"set", "1024"}, {"to", "1"}}));
  Fields secure = with(demoUid(), {{"set", "1024"},
                                   {"to", "1"},
                                   {"vid", platform::jsonText(sent["vid"])},
                                   {"sign", sent["sign"].get<std::string>()},
                                   {"vercode", *service_->smsCode("13700137000")}});
  EXPECT_EQ(code("appsafercfg", with(secure, {{"to", "0"}})), 3502);
  EXPECT_EQ(code("appsafercfg", secure), 0);
  // The flags read 1024: 512 stayed clear and 1024 was set.
  EXPECT_EQ(flags(), 1024);
}

TEST_F(ServiceStateTest, SoulItemExchangeSendsOnlyWhatIsOutdated) {
  auto exchange = [&](const char* item, const char* attr) {
    return content("hqitems", {{"item", item},
                               {"itemtype", "2"},
                               {"itemquality", "2"},
                               {"attrtype", "2"},
                               {"attr", attr}});
  };
  // Item and attribute versions of 3 are current, and the reply is an empty object. An older item
  // version brings back all five version entries and the items list, but not attrshow or types.
  Json current = exchange("3", "3");
  EXPECT_TRUE(current.is_object());
  EXPECT_TRUE(current.empty());
  Json itemsOnly = exchange("1", "3");
  EXPECT_EQ(itemsOnly["vers"].size(), 5u);
  EXPECT_TRUE(itemsOnly.contains("items"));
  EXPECT_FALSE(itemsOnly.contains("attrshow"));
  EXPECT_FALSE(itemsOnly.contains("types"));
  // A version the server never issued is no more current than an old one.
  EXPECT_TRUE(exchange("3", "9").contains("attrshow"));

  // Publishing a list moves its version on: only that list goes to an up-to-date client.
  ASSERT_TRUE(service_->publishSoulList("attrshow", Json::array({{{"attrid", 1}}})));
  // Publishing under an unknown list name returns false.
  EXPECT_FALSE(service_->publishSoulList("heroes", Json::array()));
  // After publishing, an up-to-date client receives only attrshow, and the attr version, the last
  // entry of vers, reads 4.
  Json published = exchange("3", "3");
  EXPECT_EQ(published["attrshow"], Json::array({{{"attrid", 1}}}));
  EXPECT_FALSE(published.contains("items"));
  EXPECT_EQ(published["vers"].back(), (Json{{"name", "attr"}, {"ver", 4}}));
}

TEST_F(ServiceStateTest, NewsAndVideosPageNewestFirst) {
  std::vector<std::size_t> sizes;
  // previous starts above any date, so the first item passes. It carries across pages, so strict
  // newest-first order is checked over all four pages together.
  double previous = 1e18;
  for (int page = 1; page <= 4; ++page) {
    Json list = content("GetNewsListByPage", {{"CategoryIds", "1"},
                                              {"PageIndex", std::to_string(page)},
                                              {"PageSize", "10"}})["NewsList"];
    sizes.push_back(list.size());
    for (const auto& item : list) {
      double date = platform::parseServiceDate(item["AddDate"].get<std::string>()).value();
      EXPECT_LT(date, previous);
      previous = date;
      EXPECT_EQ(item["Category_Id"], 1);
    }
  }
  // Category 1 holds 27 items, filling pages of 10, 10 and 7 and leaving an empty fourth page.
  // With categories 1 and 2 together, the fourth page holds 9.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 10, 7, 0}));
  EXPECT_EQ(content("GetNewsListByPage",
                    {{"CategoryIds", "1,2"}, {"PageIndex", "4"}, {"PageSize", "10"}})["NewsList"]
                .size(),
            9u);
  // Page 3 of the videos, with a page size of 10, holds 3.
  EXPECT_EQ(
      content("VideoListByPage",
              {{"itemid", "1"}, {"cateid", "1"}, {"pagesize", "10"}, {"page", "3"}})["VideoList"]
          .size(),
      3u);
}

}  // namespace
