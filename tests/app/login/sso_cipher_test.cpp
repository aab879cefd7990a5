/*
 * Tests the block cipher used by the sign-on login, and the password digest. Known-answer vectors
 * check encrypt and decrypt in modes 0, 1 and 2 with 16-, 24- and 32-byte keys, plus the
 * single-block encryptBlock. Further cases show that mode 0 seals each 16-byte block on its own
 * and writes nothing past the given length, and that a bad length, key size, pointer or mode
 * leaves the output untouched. The digest is checked against fixed answers before and after the
 * configured salts change.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/login/sso/CEnDecryptex.h"
#include "shared/PasswordDigest.h"
#include "tests/support/SandboxTest.h"

namespace {

// Reads two hex digits per byte and drops a trailing odd digit; an empty text gives no bytes,
// which the known-answer test uses for a null chain block.
std::vector<std::uint8_t> unhex(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return out;
}

// Every test goes through the same shared instance.
const varsk::CEnDecryptex& cipher() { return varsk::CEnDecryptex::shared(); }

}  // namespace

TEST(SsoCipherTest, KnownAnswersInEveryMode) {
  struct Case {
    int mode;
    const char* key;
    const char* chain;  // empty: null chain block
    const char* plain;
    const char* sealed;
  };
  const Case cases[] = {
      // FIPS-197 appendix C.
      {0, "000102030405060708090a0b0c0d0e0f", "", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {0, "000102030405060708090a0b0c0d0e0f1011121314151617", "",
       "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {0, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "",
       "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
      // SP 800-38A F.2.1 and F.3.13, first blocks.
      {1, "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
       "6bc1bee22e409f96e93d7e117393172a", "7649abac8119b246cee98e9b12e9197d"},
      {2, "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f",
       "6bc1bee22e409f96e93d7e117393172a", "3b3fd92eb72dad20333449f8e83cfb4a"},
  };
  for (const auto& c : cases) {
    auto key = unhex(c.key);
    auto chain = unhex(c.chain);
    auto plain = unhex(c.plain);
    auto sealed = unhex(c.sealed);
    // An empty chain text becomes a null pointer rather than a pointer to zero bytes.
    const std::uint8_t* chainBlock = chain.empty() ? nullptr : chain.data();
    // The same buffer is reused for decrypt, so that check passes only if decrypt overwrites all
    // 16 bytes.
    std::vector<std::uint8_t> out(16, 0);
    cipher().encrypt(plain.data(), out.data(), 16, key.data(), key.size(), chainBlock, c.mode);
    EXPECT_EQ(out, sealed) << c.mode << " " << c.key;
    cipher().decrypt(sealed.data(), out.data(), 16, key.data(), key.size(), chainBlock, c.mode);
    EXPECT_EQ(out, plain) << c.mode << " " << c.key;
  }

  // encryptBlock takes no length or mode; with the first case's key it must give the same block as
  // mode 0.
  auto key = unhex(cases[0].key);
  std::vector<std::uint8_t> out(16, 0);
  cipher().encryptBlock(unhex(cases[0].plain).data(), out.data(), key.data());
  EXPECT_EQ(out, unhex(cases[0].sealed));
}

TEST(SsoCipherTest, ZeroPaddedRecordsSealBlockByBlock) {
  // ECB: equal plain blocks give equal sealed blocks, and the cipher adds no padding block.
  auto key = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  // Nine plain blocks, and sixteen extra output bytes set to 0xCC so that any write past 144
  // shows.
  std::vector<std::uint8_t> plain(144, 0), sealed(160, 0xCC);
  cipher().encrypt(plain.data(), sealed.data(), 144, key.data(), 32, nullptr, 0);
  // With equal input blocks, every sealed block equals the first one.
  for (std::size_t block = 16; block < 144; block += 16)
    EXPECT_TRUE(std::equal(sealed.begin(), sealed.begin() + 16, sealed.begin() + block));
  EXPECT_EQ(sealed[144], 0xCC);
}

TEST(SsoCipherTest, MisuseLeavesTheOutputAsItWas) {
  auto key = unhex("000102030405060708090a0b0c0d0e0f");
  std::vector<std::uint8_t> in(32, 1);
  const std::vector<std::uint8_t> untouched(32, 0xCC);
  auto out = untouched;
  // Refused calls: a length of 15, a 20-byte key, a null input, mode 7, a length of 17 and a null
  // output, none of which may write a byte.
  cipher().encrypt(in.data(), out.data(), 15, key.data(), 16, nullptr, 0);
  cipher().encrypt(in.data(), out.data(), 16, key.data(), 20, nullptr, 0);
  cipher().encrypt(nullptr, out.data(), 16, key.data(), 16, nullptr, 0);
  cipher().encrypt(in.data(), out.data(), 16, key.data(), 16, nullptr, 7);
  cipher().decrypt(in.data(), out.data(), 17, key.data(), 16, nullptr, 0);
  cipher().decrypt(in.data(), nullptr, 16, key.data(), 16, nullptr, 0);
  EXPECT_EQ(out, untouched);
}

namespace {
using PasswordDigestTest = testsupport::SandboxTest;
}

TEST_F(PasswordDigestTest, IsTheLowerCaseMd5OfTheSaltedPassword) {
  // Fixed answers under the default salts; the same password always gives the same digest, and
  // even the empty one has a digest.
  EXPECT_EQ(varsk::passwordDigest("demo1234"), "6d649af5913f1896c4d91e5f2b809487");
  EXPECT_EQ(varsk::passwordDigest(""), "2fc4af2e35eef4466841ebebabe583d3");
  EXPECT_EQ(varsk::passwordDigest("demo1234"), varsk::passwordDigest("demo1234"));

  // The salts are read from the shared config at call time, so setting them changes the answer.
  varsk::Config::shared().set(varsk::kPasswordSalt1, "salt");
  varsk::Config::shared().set(varsk::kPasswordSalt2, "salt2");
  EXPECT_EQ(varsk::passwordDigest("密码"), "1f413b6eafc358c66bb2d02190e00dd5");
}
