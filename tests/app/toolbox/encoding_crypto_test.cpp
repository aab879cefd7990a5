/*
 * Tests AES::AES128ParmEncrypt and AES128ParmDecrypt, which turn a string into Base64 cipher text
 * and back using AES-128-CBC with PKCS#7 padding. The key and vector are read from the Config
 * settings kAesKey and kAesIv. Fixed vectors pin the output for the default and the changed
 * settings, a loop checks lengths across block boundaries, and bad input or bad settings must give
 * no value. The last two tests check MD5 as hex and HMAC-SHA1 as Base64.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/toolbox/AES.h"
#include "app/toolbox/Tools.h"
#include "shared/Config.h"
#include "shared/EncodingSettings.h"
#include "tests/support/SandboxTest.h"

using namespace varsk;

namespace {
class AESTest : public testsupport::SandboxTest {};
}  // namespace

// Cipher texts from `openssl enc -aes-128-cbc` with the same key and vector.
TEST_F(AESTest, EncryptsWithTheDefaultKeyAndVector) {
  // Even the empty text is padded to one 16-byte block, which is (16 + 2) / 3 * 4 = 24 Base64
  // characters.
  const std::pair<std::string, std::string> vectors[] = {
      {"", "6XmntOjnirR/KzzuaPc8nA=="},
      {"abc123", "j6lwtdeFQ+sJgtKhF2q1ag=="},
      {"密码Pass1234567890", "RUlz4k93Y17MVmq24ievtdNwRQZBeqBbzybsi2GuR4w="},
  };
  for (const auto& [plain, cipher] : vectors) {
    EXPECT_EQ(AES::AES128ParmEncrypt(plain), cipher) << plain;
    EXPECT_EQ(AES::AES128ParmDecrypt(cipher), plain) << plain;
  }
}

TEST_F(AESTest, DecryptInvertsEncryptAcrossBlockBoundaries) {
  std::string plain;
  // One letter is appended after each check, so plain has exactly `length` characters when it is
  // encrypted; lengths 0 to 48 cross three block boundaries.
  for (int length = 0; length <= 48; ++length) {
    auto cipher = AES::AES128ParmEncrypt(plain);
    ASSERT_TRUE(cipher.has_value());
    // PKCS#7 always adds between 1 and 16 bytes.
    EXPECT_EQ(cipher->size(), ((length / 16 + 1) * 16 + 2) / 3 * 4) << length;
    EXPECT_EQ(AES::AES128ParmDecrypt(*cipher), plain) << length;
    plain.push_back(static_cast<char>('a' + length % 26));
  }
}

TEST_F(AESTest, DecryptRefusesWhatEncryptCannotHaveMade) {
  // Each text fails at a different stage: characters outside the alphabet, a blank the strict
  // decoder refuses, no cipher bytes, 6 bytes that are not a multiple of 16, and a changed block
  // whose decrypted padding no longer checks.
  EXPECT_FALSE(AES::AES128ParmDecrypt("not base64!").has_value());
  EXPECT_FALSE(AES::AES128ParmDecrypt("6XmntOjnirR/ KzzuaPc8nA==").has_value());
  EXPECT_FALSE(AES::AES128ParmDecrypt("").has_value());          // no block at all
  EXPECT_FALSE(AES::AES128ParmDecrypt("YWJjZGVm").has_value());  // 6 bytes, not a block
  EXPECT_FALSE(AES::AES128ParmDecrypt("6XmntOjnirR/KzzuaPd8nA==").has_value());  // bad padding
}

TEST_F(AESTest, KeyAndVectorComeFromTheSecretSettings) {
  EXPECT_TRUE(kAesKey.secret);
  EXPECT_TRUE(kAesIv.secret);
  // Both settings are flagged secret, so Config::masked shows eight asterisks in place of the
  // stored key.
  EXPECT_EQ(Config::masked(kAesKey, Config::shared().string(kAesKey)), "********");

  // Expected texts from openssl with the changed key or vector.
  Config::shared().set(kAesKey, "0123456789abcdef");
  EXPECT_EQ(AES::AES128ParmEncrypt("abc123"), "VTDxeW+HSsfUBX9kb0D9+g==");
  EXPECT_EQ(AES::AES128ParmDecrypt("VTDxeW+HSsfUBX9kb0D9+g=="), "abc123");

  // Clearing the key before setting the vector makes the vector the only setting that differs from
  // the first table.
  Config::shared().clear(kAesKey);
  Config::shared().set(kAesIv, "0000000000000000");
  EXPECT_EQ(AES::AES128ParmEncrypt("abc123"), "klTwUZeVByk/UoA1Jowbuw==");
}

// Either setting one byte off its 16 is refused both ways, and the log names neither value.
TEST_F(AESTest, AKeyOrVectorOfTheWrongLengthFailsWithoutShowingIt) {
  const std::string sixteen = "0123456789abcdef";
  struct Case {
    const Setting* setting;
    std::string value;
  };
  const Case cases[] = {
      {&kAesKey, ""},
      {&kAesKey, "short"},
      {&kAesKey, sixteen.substr(0, 15)},
      {&kAesKey, sixteen + "9"},
      {&kAesIv, ""},
      {&kAesIv, "short"},
      {&kAesIv, sixteen.substr(0, 15)},
      {&kAesIv, sixteen + "9"},
  };
  // The cipher text is made with the default settings before the loop changes any, so each decrypt
  // failure comes from the bad setting and not from the text.
  const std::string cipher = *AES::AES128ParmEncrypt("abc123");
  for (const auto& c : cases) {
    SCOPED_TRACE((c.setting == &kAesKey ? "key " : "vector ") + std::to_string(c.value.size()));
    Config::shared().set(*c.setting, c.value);
    // Standard error is captured so the log can be checked to mention AES and never to contain the
    // bad value. The empty value is left out of that check because find of an empty string always
    // matches at 0.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(AES::AES128ParmEncrypt("abc123").has_value());
    EXPECT_FALSE(AES::AES128ParmDecrypt(cipher).has_value());
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("AES"), std::string::npos);
    if (!c.value.empty()) {
      EXPECT_EQ(logged.find(c.value), std::string::npos);
    }
    // Clearing after each case puts that setting back, so every case changes only one setting.
    Config::shared().clear(*c.setting);
  }
  // Exactly 16 of each works.
  Config::shared().set(kAesKey, sixteen);
  Config::shared().set(kAesIv, sixteen);
  EXPECT_EQ(AES::AES128ParmDecrypt(*AES::AES128ParmEncrypt("abc123")), "abc123");
}

TEST(DigestTest, MD5IsLowerCaseHex) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
  };
  // The Chinese text is digested as its UTF-8 bytes.
  for (const auto& [text, digest] : vectors) EXPECT_EQ(Tools::MD5Encrypt(text), digest) << text;
}

TEST(DigestTest, HmacSha1AsBase64) {
  struct Case {
    const char* text;
    const char* key;
    const char* mac;
  } cases[] = {
      {"The quick brown fox jumps over the lazy dog", "key", "3nybhbi3iqa8ino29wqQcBydtNk="},
      {"", "", "+9sdGxiqbAgyS31ktx+3Y3BpDh0="},
      // RFC 2202 case 2: effcdf6ae5eb2fa2d27416d5f184df9c259a7c79
      {"what do ya want for nothing?", "Jefe", "7/zfauXrL6LSdBbV8YTfnCWafHk="},
  };
  // The key is the second argument; each MAC is 20 bytes, which is 28 Base64 characters ending in
  // one "=".
  for (const auto& c : cases) EXPECT_EQ(Tools::SHA1EncryptWithKey(c.text, c.key), c.mac) << c.text;
}
