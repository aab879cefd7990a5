/*
 * These tests exercise SsoExchange's reply readers and SsoFrame's header parsing on byte buffers
 * built by hand. Helpers write little-endian fields, seal blocks with the shared cipher, and build
 * three kinds of bytes: a reply head, an authentication result with its sealed session key, and a
 * chain of account records whose claimed lengths can differ from the bytes sent. The fixture
 * begins an exchange before each test, and tests that read more than once call begin again so each
 * read starts from fresh state. A reader returns 0 to accept and 3 for a reply too short or
 * inconsistent. It returns 15 or 4 for a reply of another type, and 4 also for a refused service
 * login.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/login/sso/CEnDecryptex.h"
#include "app/login/sso/SsoExchange.h"
#include "app/login/sso/SsoFrame.h"

// The reply readers on hand-made bodies: every length and offset a reply carries is checked
// against the bytes received, whatever the login host sends.

namespace {

using Bytes = std::vector<std::uint8_t>;

// Thirty-two characters, used as a 32-byte key wherever the password key is needed.
constexpr char kPasswordKey[] = "0123456789abcdef0123456789abcdef";
constexpr std::uint32_t kAddend = 1000;

void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get32(const std::uint8_t* p) {
  // p[3] is widened before the shift because a promoted byte of 0x80 or more shifted by 24 would
  // overflow int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Encrypts length bytes into b at the offset, with no IV.
void seal(Bytes& b, std::size_t at, const std::uint8_t* plain, std::size_t length, const void* key,
          std::size_t keyLength) {
  varsk::CEnDecryptex::shared().encrypt(
      plain, b.data() + at, length, static_cast<const std::uint8_t*>(key), keyLength, nullptr, 0);
}

// Puts the type at 0 and the body length at 8; the length counts the bytes after the first 8, so a
// 30-byte body makes a 38-byte reply.
Bytes reply(std::size_t size, std::uint16_t type, std::uint16_t bodyLength) {
  Bytes b(size, 0);
  put16(b, 0, type);
  put16(b, 8, bodyLength);
  return b;
}

// Account records: record 0 with the bound flag, record 1 with a user name, record 2 with
// the user id and account name, claiming the given lengths; a claim over 100 bytes is sent
// with 100.
Bytes records(std::uint16_t len0, std::uint16_t len1, std::uint16_t len2) {
  // Each record gets at least the bytes its writes need and at most 100, so records(48, 80, 48) is
  // 176 bytes and records(0xFFFF, 80, 48) is 100 + 80 + 48 = 228.
  auto sent = [](std::size_t claimed, std::size_t least) {
    return std::min<std::size_t>(std::max(claimed, least), 100);
  };
  Bytes r(sent(len0, 42) + sent(len1, 2) + sent(len2, 2), 0);
  put16(r, 0, len0);
  put16(r, 40, 1);
  std::size_t at1 = len0;
  // Writes happen only where they fit, so lengths that point past the buffer leave those bytes
  // zero instead of writing outside it.
  if (at1 + 2 <= r.size()) put16(r, at1, len1);
  if (at1 + 10 + 5 <= r.size()) std::memcpy(r.data() + at1 + 10, "Hero", 5);
  std::size_t at2 = at1 + len1;
  if (at2 + 2 <= r.size()) put16(r, at2, len2);
  // Record 2 carries the user id 424242 at offset 2.
  if (at2 + 10 <= r.size()) put32(r, at2 + 2, 424242);
  return r;
}

Bytes authenticationResult(const Bytes& accountRecords, std::uint32_t sealedLength = 16) {
  // 566 = 8 + 558; the sealed length sits at 18 and the sealed session key at 22.
  Bytes b = reply(566, 12292, 558);
  put32(b, 18, sealedLength);
  std::uint8_t key[64];
  for (int i = 0; i < 64; ++i) key[i] = static_cast<std::uint8_t>(0xA0 + i);
  // Seals only lengths that fit the 64-byte key buffer in whole 16-byte blocks, so larger or odd
  // claims test the length check alone.
  if (sealedLength <= 64 && sealedLength % 16 == 0)
    seal(b, 22, key, sealedLength, kPasswordKey, 32);
  // The account records start at offset 566, right after the fixed part.
  b.insert(b.end(), accountRecords.begin(), accountRecords.end());
  return b;
}

class SsoReplyTest : public ::testing::Test {
 protected:
  void SetUp() override { exchange_.begin("demo", kPasswordKey, 1, 2, 30010, kAddend); }

  int read(int (varsk::SsoExchange::*reader)(const std::uint8_t*, std::size_t), const Bytes& b) {
    // An exact-size copy, so that a read past the end lands outside the allocation.
    auto copy = std::make_unique<std::uint8_t[]>(b.size());
    std::copy(b.begin(), b.end(), copy.get());
    return (exchange_.*reader)(copy.get(), b.size());
  }

  std::uint32_t sealedAnswer(std::size_t (varsk::SsoExchange::*build)(std::uint8_t*) const,
                             const void* key, std::size_t keyLength) {
    // Sized for the largest request, so any builder fits.
    std::uint8_t out[varsk::SsoExchange::kMaxRequestSize];
    (exchange_.*build)(out);
    std::uint8_t plain[16];
    // The sealed answer starts at offset 41, and its first word is the challenge plus the addend.
    varsk::CEnDecryptex::shared().decrypt(
        out + 41, plain, 16, static_cast<const std::uint8_t*>(key), keyLength, nullptr, 0);
    return get32(plain);
  }

  varsk::SsoExchange exchange_;
};

using E = varsk::SsoExchange;

}  // namespace

TEST_F(SsoReplyTest, ShortBodiesNeverReadPastTheirEnd) {
  for (std::size_t size = 0; size < 10; ++size) {
    Bytes b(size, 0xEE);
    EXPECT_EQ(read(&E::readChallenge, b), 3) << size;
    EXPECT_EQ(read(&E::readAuthenticationResult, b), 3) << size;
    EXPECT_EQ(read(&E::readServiceTicket, b), 3) << size;
    // Steps 5 and 8 judge the message type alone once it is there.
    EXPECT_EQ(read(&E::readSecondChallenge, b), size < 2 ? 3 : 15) << size;
    EXPECT_EQ(read(&E::readServiceLoginResult, b), size < 2 ? 3 : 4) << size;
  }
}

TEST_F(SsoReplyTest, FixedRepliesMustHoldTheBodyLengthTheyAnnounce) {
  struct Case {
    int (E::*reader)(const std::uint8_t*, std::size_t);
    std::uint16_t type;
    std::uint16_t bodyLength;
  };
  // The 12290 reply, a refusal, must also hold its full announced body.
  const Case cases[] = {{&E::readChallenge, 12289, 30},
                        {&E::readChallenge, 12290, 558},  // a refusal
                        {&E::readAuthenticationResult, 12292, 558},
                        {&E::readSecondChallenge, 12, 31},
                        {&E::readServiceTicket, 14, 563}};
  for (const auto& c : cases) {
    // One byte short of 8 + bodyLength.
    Bytes cut = reply(8 + c.bodyLength - 1, c.type, c.bodyLength);
    put32(cut, 10, 0x80000011u);
    EXPECT_EQ(read(c.reader, cut), 3) << c.type;
  }
}

TEST_F(SsoReplyTest, SealedLengthsAreCheckedAgainstRoomAndBody) {
  struct Case {
    std::uint32_t sealedLength;
    int code;
  };
  // The challenge lands in 16 bytes; its sealed field ends where the cookie starts.
  for (auto c : {Case{16, 0}, Case{32, 3}, Case{0xFFFFFFF0u, 3}}) {
    Bytes b = reply(38, 12289, 30);
    put32(b, 14, c.sealedLength);
    EXPECT_EQ(read(&E::readChallenge, b), c.code) << c.sealedLength;
  }
  // The session key lands in 64 bytes, the service key in 32.
  for (auto c : {Case{64, 0}, Case{80, 3}}) {
    // Begun again so the first read leaves no state for the second.
    exchange_.begin("demo", kPasswordKey, 1, 2, 30010, kAddend);
    EXPECT_EQ(read(&E::readAuthenticationResult,
                   authenticationResult(records(48, 80, 48), c.sealedLength)),
              c.code)
        << c.sealedLength;
  }
  for (auto c : {Case{32, 0}, Case{48, 3}}) {
    // 571 = 8 + 563, with the sealed length at 18.
    Bytes b = reply(571, 14, 563);
    put32(b, 18, c.sealedLength);
    EXPECT_EQ(read(&E::readServiceTicket, b), c.code) << c.sealedLength;
  }
}

TEST_F(SsoReplyTest, ASealedLengthOffTheBlockSizeOpensNothing) {
  Bytes b = reply(38, 12289, 30);
  put32(b, 14, 20);
  std::uint8_t challenge[16] = {0x11, 0x22, 0x33, 0x44};
  seal(b, 18, challenge, 16, kPasswordKey, 32);
  // A length of 20 is accepted, but since it is not a multiple of 16 nothing is opened and the
  // challenge stays zero, so the answer is 0 + 1000.
  ASSERT_EQ(read(&E::readChallenge, b), 0);
  EXPECT_EQ(sealedAnswer(&E::buildChallengeAnswer, kPasswordKey, 32), kAddend);

  put32(b, 14, 16);
  ASSERT_EQ(read(&E::readChallenge, b), 0);
  // With 16, the bytes 11 22 33 44 open and read as 0x44332211, and the answer adds 1000 to that.
  EXPECT_EQ(sealedAnswer(&E::buildChallengeAnswer, kPasswordKey, 32), 0x44332211u + kAddend);
}

TEST_F(SsoReplyTest, AccountRecordChainMustStayInsideTheReply) {
  struct Case {
    const char* name;
    Bytes records;
    int code;
  };
  Bytes flagCut = records(48, 80, 48);
  // 41 bytes of records: the flag sits at record offsets 40 and 41, which is 606 counting from the
  // reply's start.
  flagCut.resize(606 - 566 + 1);  // the flag's second byte is missing
  Bytes lastCut = records(48, 80, 48);
  lastCut.pop_back();
  // 42, 74 and 42 are the least each record can claim; one byte less in any of them is refused.
  const Case cases[] = {
      {"minimal lengths", records(42, 74, 42), 0},
      {"record 0 too short for its flag", records(41, 80, 48), 3},
      {"record 1 too short for the user name", records(48, 73, 48), 3},
      {"record 2 too short for the account name", records(48, 80, 41), 3},
      {"record 0 runs past the end", records(0xFFFF, 80, 48), 3},
      {"record 1 runs past the end", records(48, 0xFFF0, 48), 3},
      {"record 2 one byte short", lastCut, 3},
      {"flag cut", flagCut, 3},
      {"no records at all", Bytes{}, 3},
  };
  for (const auto& c : cases) {
    exchange_.begin("demo", kPasswordKey, 1, 2, 30010, kAddend);
    EXPECT_EQ(read(&E::readAuthenticationResult, authenticationResult(c.records)), c.code)
        << c.name;
  }
  exchange_.begin("demo", kPasswordKey, 1, 2, 30010, kAddend);
  ASSERT_EQ(read(&E::readAuthenticationResult, authenticationResult(records(48, 80, 48))), 0);
  // The name comes from record 1 of the accepted chain.
  EXPECT_STREQ(exchange_.result().userName, "Hero");
}

TEST_F(SsoReplyTest, ServiceLoginOffsetsAreCheckedAgainstTheBody) {
  const std::uint16_t L = 100;
  // The fields sit at offsets counted from the body length L, so the reply needs L + 359 = 459
  // bytes.
  Bytes accepted = reply(L + 359, 37122, L);
  put32(accepted, L + 354, 77);
  accepted[L + 358] = 5;
  ASSERT_EQ(read(&E::readServiceLoginResult, accepted), 0);
  EXPECT_EQ(exchange_.result().serviceWord5, 77u);
  EXPECT_EQ(exchange_.result().serviceFlag, 0);
  accepted.pop_back();
  EXPECT_EQ(read(&E::readServiceLoginResult, accepted), 3);

  // A 39-byte refusal: a nonzero word at 10, a text length of 5 at 22, and the text at 34.
  Bytes refused = reply(34 + 5, 37122, 31);
  put32(refused, 10, 9);
  put32(refused, 22, 5);
  std::memcpy(refused.data() + 34, "nope!", 5);
  exchange_.begin("demo", kPasswordKey, 1, 2, 30010, kAddend);
  EXPECT_EQ(read(&E::readServiceLoginResult, refused), 4);
  EXPECT_STREQ(exchange_.errorText(), "nope!");
  // A text length past the body keeps the bytes that are there, and reads none beyond.
  for (std::uint32_t claimed : {6u, 0xFFFFFFFFu}) {
    put32(refused, 22, claimed);
    exchange_.begin("demo", kPasswordKey, 1, 2, 30010, kAddend);
    EXPECT_EQ(read(&E::readServiceLoginResult, refused), 4) << claimed;
    EXPECT_STREQ(exchange_.errorText(), "nope!") << claimed;
  }
  // Without the text length, or with no text bytes after it: still refused, without text.
  for (std::size_t size : {std::size_t{14}, std::size_t{24}, std::size_t{34}}) {
    // 14 bytes end before the text length at 22, 24 bytes cut it in half, and 34 bytes hold it
    // with no text after.
    Bytes cut(refused.begin(), refused.begin() + static_cast<std::ptrdiff_t>(size));
    exchange_.begin("demo", kPasswordKey, 1, 2, 30010, kAddend);
    EXPECT_EQ(read(&E::readServiceLoginResult, cut), 4) << size;
    EXPECT_STREQ(exchange_.errorText(), "") << size;
  }
}

// The length counts only after a full header ending in a blank line. The name must be spelled
// Content-Length exactly and the value must start with a digit. Lines after the first blank line
// are ignored, and a huge value is capped at 2^30 while its reply stays incomplete.
TEST(SsoFrameTest, ContentLengthIsReadOnlyFromACompleteHeader) {
  struct Case {
    std::string reply;
    std::optional<std::size_t> length;
    bool complete;
  };
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd", 4, true},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcd", 5, false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n", std::nullopt, false},
      {"HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\nabcd", std::nullopt, false},
      {"HTTP/1.1 200 OK\r\nContent-Length: x4\r\n\r\nabcd", std::nullopt, false},
      {"HTTP/1.1 200 OK\r\n\r\nContent-Length: 4\r\n\r\nabcd", std::nullopt, false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999999999\r\n\r\nab",
       std::size_t{1} << 30, false},
  };
  for (const auto& c : cases) {
    auto data = reinterpret_cast<const std::uint8_t*>(c.reply.data());
    EXPECT_EQ(varsk::SsoFrame::contentLength(data, c.reply.size()), c.length) << c.reply;
    EXPECT_EQ(varsk::SsoFrame::isComplete(data, c.reply.size()), c.complete) << c.reply;
  }
}
