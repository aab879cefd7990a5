/*
 * These are end-to-end tests of the login client against the simulated login host, built on the
 * SsoTest fixture. A suite with one run per login type checks each field of the result block
 * against three things: what the host's journal says it issued, whether the ticket registry
 * accepts the ticket, and key bytes of the requests. The other tests pin the request framing byte
 * for byte, the wrapping challenge answer, agreement on the answer addend, reassembly of split
 * replies, cutting of over-long inputs, and logins without account records. They also cover reuse
 * of one client, clients logging in at once, and a host that issues into the shared registry.
 */
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/login/sso/CEnDecryptex.h"
#include "shared/SsoSettings.h"
#include "tests/app/login/sso_fixture.h"

using ssotest::base64;
using ssotest::hex;
using ssotest::le32;

namespace {

// One login per case: the credentials sent, the host account expected to match them, and the
// request bytes that login type should produce.
struct SsoCase {
  const char* name;
  const char* account;
  const char* password;
  int loginType;
  std::int32_t serviceId;
  const char* recordAccount;  // the account the host finds
  std::uint8_t kindByte;      // offset 33 of the login request
};

// Cuts to size bytes and pads with NULs, so ("demo", 64) gives four letters and 60 zeros and a
// 70-letter text keeps its first 64.
std::string zeroPadded(const std::string& text, std::size_t size) {
  std::string field = text.substr(0, size);
  field.resize(size, '\0');
  return field;
}

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const SsoCase& c, std::ostream* os) { *os << c.name; }

class SsoLoginTypes : public ssotest::SsoTest, public ::testing::WithParamInterface<SsoCase> {};

}  // namespace

TEST_P(SsoLoginTypes, FullLoginFillsTheResultBlockWithWhatTheHostIssued) {
  const auto& c = GetParam();
  ASSERT_EQ(login(c.account, c.password, c.loginType, c.serviceId), 0) << errorText();
  EXPECT_EQ(errorText(), "登录成功!");

  // recordAccount can differ from the login text: the Email and Mobile cases log in with an
  // address or a number but find the accounts mailfan and mobilefan.
  const auto* account = host_->accounts().findByAccount(c.recordAccount);
  ASSERT_TRUE(account);
  auto issue = host_->journal().lastIssue();
  ASSERT_TRUE(issue);
  EXPECT_TRUE(issue->serviceLoginAccepted);
  EXPECT_EQ(issue->userId, account->userId);
  // The journal keeps the id unsigned, so the NegativeServiceId case expects -5 as 4294967291.
  EXPECT_EQ(issue->serviceId, static_cast<std::uint32_t>(c.serviceId));

  const auto& r = result();
  EXPECT_EQ(r.userId, account->userId);
  EXPECT_EQ(r.keyLength, 16u);
  // The 32-byte key buffer carries the 16-byte issued key followed by 16 zero bytes, which the
  // next check pins.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.serviceKey), 16), issue->serviceKey);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.serviceKey) + 16, 16),
            std::string(16, '\0'));
  EXPECT_EQ(r.ticketWord1, issue->word1);
  EXPECT_EQ(r.ticketWord2, issue->word2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.ticket), 512), issue->ticket);
  EXPECT_EQ(r.ticketWord3, issue->word3);
  EXPECT_EQ(r.ticketWord4, std::uint64_t{issue->word4});
  EXPECT_EQ(r.serviceWord5, issue->word5);
  EXPECT_EQ(r.serviceFlag, 1);

  // The client's text form replaces each '+' of standard base64 with '*'; standard stays unchanged
  // for the registry checks below.
  std::string standard = base64(issue->ticket);
  std::string starred = standard;
  for (char& ch : starred)
    if (ch == '+') ch = '*';
  // 684 is the base64 length of the 512-byte ticket.
  EXPECT_EQ(r.ticketTextLength, 684u);
  EXPECT_EQ(std::string(r.ticketText), starred);
  EXPECT_EQ(std::string(r.ticketText).find('+'), std::string::npos);

  std::string userName = zeroPadded(account->userName, 64);
  // Compared as a C string, so only the bytes up to the first NUL count.
  EXPECT_EQ(std::string(r.userName), account->userName);
  // The text form encodes the whole 64-byte zero-padded name, giving 88 characters, while the
  // account name's 32-byte field gives 44.
  EXPECT_EQ(std::string(r.userNameText), base64(userName));
  EXPECT_EQ(std::strlen(r.userNameText), 88u);
  std::string accountName = zeroPadded(account->account, 32);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.accountName), 32), accountName);
  EXPECT_EQ(std::string(r.accountNameText), base64(accountName));
  EXPECT_EQ(std::strlen(r.accountNameText), 44u);

  // The ticket is good at the service for that user alone, in either spelling.
  EXPECT_TRUE(tickets_.accepts(account->userId, static_cast<std::uint32_t>(c.serviceId), standard));
  // The registry accepts both the '+' and the '*' spelling, and refuses the same ticket for the
  // next user id or the next service id.
  EXPECT_TRUE(
      tickets_.accepts(account->userId, static_cast<std::uint32_t>(c.serviceId), r.ticketText));
  EXPECT_FALSE(
      tickets_.accepts(account->userId + 1, static_cast<std::uint32_t>(c.serviceId), standard));
  EXPECT_FALSE(
      tickets_.accepts(account->userId, static_cast<std::uint32_t>(c.serviceId) + 1, standard));

  auto bodies = requestBodies();
  // A full login sends five requests; bodies[0] is the login request and bodies[4] the service
  // login checked below.
  ASSERT_EQ(bodies.size(), 5u);
  // Offset 33 holds the kind byte, which is 3 for login type 2 and 1 for the others; offset 34
  // holds the login type and 35 to 99 the zero-padded account.
  EXPECT_EQ(static_cast<std::uint8_t>(bodies[0][33]), c.kindByte);
  EXPECT_EQ(static_cast<int>(bodies[0][34]), c.loginType);
  EXPECT_EQ(bodies[0].substr(35, 64), zeroPadded(c.account, 64));
  // Step 7 carries the service id sign-extended to 64 bits.
  std::int64_t signedId = c.serviceId;
  // The request is compared with the test machine's in-memory bytes of an int64, so for -5 all
  // eight bytes are 0xFF, not four bytes of 0xFF and four zeros.
  EXPECT_EQ(bodies[4].substr(691, 8), std::string(reinterpret_cast<const char*>(&signedId), 8));
}

// The generator names each instance by its case name, so failures read as
// Types/SsoLoginTypes.X/Email and so on.
INSTANTIATE_TEST_SUITE_P(
    Types, SsoLoginTypes,
    ::testing::Values(SsoCase{"AccountName", "demo", "demo1234", 1, 30010, "demo", 1},
                      SsoCase{"Email", "mailfan@varsk.example.com", "mail5678", 2, 30010, "mailfan",
                              3},
                      SsoCase{"Mobile", "13900139000", "mobile9012", 5, 30010, "mobilefan", 1},
                      SsoCase{"ImService", "alice", "alice2024", 1, 10070, "alice", 1},
                      SsoCase{"NegativeServiceId", "bob", "bob2024pw", 1, -5, "bob", 1}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
using SsoLogin = ssotest::SsoTest;
}

// Checks the text headers and the first 33 body bytes of all five requests, and the fixed layout
// of the login request.
TEST_F(SsoLogin, RequestsAreFramedAndHeadedByteForByte) {
  ASSERT_EQ(login("demo", "demo1234", 1), 0) << errorText();
  auto requests = host_->journal().requests();
  ASSERT_EQ(requests.size(), 5u);
  // Each body size must equal the Content-Length the client announced in that request's text
  // header.
  const std::size_t sizes[] = {487, 61, 822, 62, 824};
  const char* headers[] = {
      "10 27 00 00 e7 01 00 00 0f 00 d0 01 00 00 02 00 00 00 00 00 00 00 00 05 10 00 00 d0 01 00 "
      "00 c8 01",
      "10 27 00 00 3d 00 00 00 0f 00 26 00 00 00 02 00 00 00 00 00 00 00 00 01 10 01 00 26 00 00 "
      "00 1e 00",
      "10 27 00 00 36 03 00 00 0f 00 1f 03 00 00 03 00 00 00 00 00 00 00 00 0b 00 00 00 1f 03 00 "
      "00 17 03",
      "10 27 00 00 3e 00 00 00 0f 00 27 00 00 00 03 00 00 00 00 00 00 00 00 0d 00 00 00 27 00 00 "
      "00 1f 00",
      "10 27 00 00 38 03 00 00 0f 00 21 03 00 00 04 00 00 00 00 00 00 00 00 09 81 00 00 21 03 00 "
      "00 19 03"};
  for (std::size_t i = 0; i < 5; ++i) {
    std::string expectedText =
        "POST HTTP/1.1\r\nAccept:*/*\r\nConnection: Keep-Alive\r\n"
        "Content-Length: " +
        std::to_string(sizes[i]) + "\r\n\r\n";
    ASSERT_EQ(requests[i].substr(0, expectedText.size()), expectedText) << "request " << i;
    std::string body = requests[i].substr(expectedText.size());
    ASSERT_EQ(body.size(), sizes[i]);
    EXPECT_EQ(hex(body.substr(0, 33)), headers[i]) << "request " << i;
  }

  // The login request's fixed fields and its identity record under the password key.
  std::string step1 = requests[0].substr(requests[0].find("\r\n\r\n") + 4);
  EXPECT_EQ(le32(step1, 179), 130u);
  EXPECT_EQ(le32(step1, 183), 144u);
  EXPECT_EQ(hex(step1.substr(447, 4)), "02 00 65 00");
  EXPECT_EQ(step1.substr(99, 80), std::string(80, '\0'));
  EXPECT_EQ(step1.substr(331, 116), std::string(116, '\0'));
  EXPECT_EQ(step1.substr(451), std::string(36, '\0'));
  std::string key = varsk::passwordDigest("demo1234");
  std::uint8_t identity[144];
  // The record is sealed with the 32-byte password digest as key and no IV, and it opens to
  // exactly 144 bytes.
  varsk::CEnDecryptex::shared().decrypt(
      reinterpret_cast<const std::uint8_t*>(step1.data()) + 187, identity, 144,
      reinterpret_cast<const std::uint8_t*>(key.data()), 32, nullptr, 0);
  std::string plain(reinterpret_cast<const char*>(identity), 144);
  EXPECT_EQ(hex(plain.substr(0, 2)), "82 00");
  EXPECT_EQ(plain.substr(2, 64), zeroPadded("demo", 64));
  // 2 + 64 + 78 = 144: nothing follows the padded account inside the record.
  EXPECT_EQ(plain.substr(66), std::string(78, '\0'));
}

// A host challenge near the top of the 32-bit range shows that the client adds its addend with
// unsigned wrap-around.
TEST_F(SsoLogin, ChallengeAnswerWrapsModulo2To32) {
  sim::LoginFaults faults;
  faults.challenge = 0xFFFFFFF0u;
  host_->setFaults(faults);
  ASSERT_EQ(login("demo", "demo1234", 1), 0) << errorText();

  // The answer is the second request; its sealed 16 bytes start at offset 41 and open with the
  // password digest.
  std::string answer = requestBodies()[1];
  std::string key = varsk::passwordDigest("demo1234");
  std::uint8_t plain[16];
  varsk::CEnDecryptex::shared().decrypt(
      reinterpret_cast<const std::uint8_t*>(answer.data()) + 41, plain, 16,
      reinterpret_cast<const std::uint8_t*>(key.data()), 32, nullptr, 0);
  std::uint32_t expected = 0xFFFFFFF0u + varsk::ssoAnswerAddend();
  // Holds only when the addend is at least 16, so the sum really wraps; an addend of 1000, for
  // example, gives 0xFFFFFFF0 + 1000 - 2^32 = 984.
  EXPECT_LT(expected, 0xFFFFFFF0u);
  EXPECT_EQ(le32(std::string(reinterpret_cast<const char*>(plain), 16), 0), expected);
}

TEST_F(SsoLogin, ClientAndHostMustAgreeOnTheAnswerAddend) {
  // The host read the addend when it started; a client with another one fails the challenge.
  varsk::Config::shared().set(varsk::kSsoAnswerAddend, "12345");
  // A mismatched addend gives code 1 and the same text as a wrong password.
  EXPECT_EQ(login("demo", "demo1234", 1), 1);
  EXPECT_EQ(errorText(), "帐号或密码错误!");

  // Assigning stops the old host; the new one reads the changed setting when it starts, so the two
  // sides agree again.
  host_ = sim::LoginHost::start(0, sim::SimAccounts::defaultDataDir(), tickets_);
  ASSERT_TRUE(host_);
  EXPECT_EQ(login("demo", "demo1234", 1), 0) << errorText();
}

TEST_F(SsoLogin, RepliesWrittenByteByByteAreReassembled) {
  sim::LoginFaults faults;
  // The host writes each reply one byte at a time, so the client must keep reading until each
  // reply is whole.
  faults.chunkSize = 1;
  host_->setFaults(faults);
  ASSERT_EQ(login("demo", "demo1234", 1), 0) << errorText();
  EXPECT_EQ(result().userId, 10001u);
}

TEST_F(SsoLogin, ReplyWithoutContentLengthIsReadUntilTheHostCloses) {
  sim::LoginFaults faults;
  faults.noContentLengthAt = 8;
  host_->setFaults(faults);
  ASSERT_EQ(login("demo", "demo1234", 1), 0) << errorText();
  // word5 comes from the last reply, so it shows that the reply read until close was taken in
  // full.
  EXPECT_EQ(result().serviceWord5, host_->journal().lastIssue()->word5);
}

TEST_F(SsoLogin, OverLongTextsAreCutToTheirFields) {
  // The password digest text is cut to 32 characters.
  std::string digest = varsk::passwordDigest("demo1234");
  ASSERT_EQ(loginWithDigest("demo", digest + "12345678", 1), 0) << errorText();

  // The host text is cut to 63 bytes: here the cut text is a loopback address written in
  // octal with leading zeros, and what follows it would not resolve.
  std::string host = std::string(63 - 10, '0') + "177.0.0.1";
  host = "0" + host;
  ASSERT_EQ(host.size(), 63u);
  // Succeeds only if the client resolves the first 63 characters alone and drops "garbage"; the
  // port still comes from the fixture's host.
  ASSERT_EQ(loginWithDigest("demo", digest, 1, 30010, 60000, host + "garbage"), 0) << errorText();

  // The account text is cut to 63 bytes and stays zero-ended in its 64-byte field.
  std::string account(70, 'a');
  EXPECT_EQ(login(account, "demo1234", 1), 1);
  EXPECT_EQ(errorText(), "帐号不存在!");
  std::string body = requestBodies().back();
  // The 64th byte stays zero, so 63 letters are the most an account field carries.
  EXPECT_EQ(body.substr(35, 64), std::string(63, 'a') + '\0');
}

TEST_F(SsoLogin, AuthenticationWithoutAccountRecords) {
  // A mobile number bound to no account stops the login...
  EXPECT_EQ(login("13700137000", "unbound3456", 5), 7);
  EXPECT_EQ(errorText(), "需要绑定帐号!");
  EXPECT_EQ(requestBodies().size(), 2u);

  // ...while another login type goes on without user id and names.
  ASSERT_EQ(login("unbound@varsk.example.com", "unbound3456", 2), 0) << errorText();
  const auto& r = result();
  EXPECT_EQ(r.userId, 0u);
  EXPECT_STREQ(r.userName, "");
  EXPECT_STREQ(r.userNameText, "");
  EXPECT_STREQ(r.accountNameText, "");
  EXPECT_EQ(r.ticketTextLength, 684u);
  ASSERT_FALSE(requestBodies().empty());
  // The 136 bytes from offset 35 of the last request are all zero.
  EXPECT_EQ(requestBodies().back().substr(35, 8 + 128), std::string(136, '\0'));
}

TEST_F(SsoLogin, OneClientRunsAgainOnAFreshConnection) {
  ASSERT_EQ(login("demo", "demo1234", 1), 0) << errorText();
  // Copied, because the next run overwrites the result block.
  std::string firstTicket = result().ticketText;
  EXPECT_EQ(login("wrong", "demo1234", 1), 1);
  EXPECT_EQ(errorText(), "帐号不存在!");
  // A failed run leaves no ticket text from the earlier success behind.
  EXPECT_EQ(result().ticketTextLength, 0u);
  ASSERT_EQ(login("alice", "alice2024", 1, 10070), 0) << errorText();
  EXPECT_EQ(errorText(), "登录成功!");
  EXPECT_NE(std::string(result().ticketText), firstTicket);
  // The host counts three connections for three runs, so each run opens a connection of its own.
  EXPECT_EQ(host_->journal().connections(), 3u);
}

TEST_F(SsoLogin, DifferentClientsLogInAtTheSameTime) {
  const char* accounts[][2] = {
      {"alice", "alice2024"}, {"bob", "bob2024pw"}, {"carol", "carol2024"}};
  std::uint64_t userIds[3] = {};
  // -1 marks a thread that never stored a code, so it cannot pass as success.
  int codes[3] = {-1, -1, -1};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    // Everything is shared by reference except i, which each thread holds by value to write only
    // its own slots.
    threads.emplace_back([&, i] {
      varsk::CSsoClient* client = nullptr;
      varsk::SsoClientCreate(&client);
      std::string digest = varsk::passwordDigest(accounts[i][1]);
      codes[i] = varsk::SsoClientRun(&client, "127.0.0.1", host_->port(), accounts[i][0],
                                     digest.c_str(), 60000, 1, 2, 10070);
      // The user id is read before the client is destroyed.
      if (codes[i] == 0) userIds[i] = varsk::SsoClientResult(&client)->userId;
      varsk::SsoClientDestroy(&client);
    });
  }
  // All threads are joined before the arrays are read.
  for (auto& t : threads) t.join();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(codes[i], 0) << accounts[i][0];
    EXPECT_EQ(userIds[i], host_->accounts().findByAccount(accounts[i][0])->userId);
  }
}

TEST_F(SsoLogin, AHostStartedWithOneCallIssuesToTheSharedRegistry) {
  // As maker-sim starts it: a port, the data directory, and the process-wide ticket registry
  // that the simulated service interface and IM server ask.
  auto shared = sim::LoginHost::start(0, sim::SimAccounts::defaultDataDir());
  ASSERT_TRUE(shared);
  varsk::CSsoClient* client = nullptr;
  varsk::SsoClientCreate(&client);
  std::string digest = varsk::passwordDigest("demo1234");
  ASSERT_EQ(varsk::SsoClientRun(&client, "127.0.0.1", shared->port(), "demo", digest.c_str(), 60000,
                                1, 2, 30010),
            0);
  const auto* r = varsk::SsoClientResult(&client);
  EXPECT_EQ(r->userId, 10001u);
  std::string ticket(reinterpret_cast<const char*>(r->ticket), 512);
  EXPECT_TRUE(sim::Tickets::shared().accepts(10001, 30010, base64(ticket)));
  // The fixture's registry never sees that ticket, so the two registries stay apart.
  EXPECT_FALSE(tickets_.accepts(10001, 30010, base64(ticket)));
  varsk::SsoClientDestroy(&client);
}
