/*
 * Checks the IM checksum and the IMHelperTool conversions against fixed byte and text examples,
 * with each test running in a sandbox fixture. imWordSum adds little-endian 32-bit words and then
 * adds the leftover bytes as signed values. imMessageChecksum adds to that sum the word sum of a
 * configured seven-character addend. The addend tests show that a bad value from the settings
 * file, the environment or a set call is refused with InvalidSetting, and that the refusal stops
 * the app from launching. The helper tests cover address, UTF-16 and time conversions on the
 * platform clock.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/shell/AppEntry.h"
#include "im/IMHelperTool.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/ui/Application.h"
#include "shared/Config.h"
#include "shared/im/IMChecksum.h"
#include "tests/support/SandboxTest.h"

using varsk::Bytes;
using varsk::IMHelperTool;

namespace {
// Passes the length as a 32-bit count, so each case can hand over a whole vector.
std::uint32_t wordSum(const Bytes& bytes) {
  return varsk::imWordSum(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}
}  // namespace

class ChecksumTest : public testsupport::SandboxTest {};

TEST_F(ChecksumTest, WordSumAddsLittleEndianWordsThenSignedTailBytes) {
  struct Case {
    Bytes bytes;
    std::uint32_t sum;
  };
  // Tail bytes are sign-extended: {0x01,0,0,0,0xFF} is 1 + (-1) = 0, {0x80} is -128 or 0xFFFFFF80,
  // and 0xFFFFFFFF + 1 wraps to 0. The seven-byte case is the word 0x03020100 plus the tail bytes
  // 4, 5 and 6.
  const std::vector<Case> cases = {
      {{}, 0},
      {{0x61, 0x62, 0x63}, 0x126},
      {{0x10, 0, 0, 0, 0x20, 0, 0, 0}, 0x30},
      {{0x01, 0, 0, 0, 0xFF}, 0},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 0},
      {{0x80}, 0xFFFFFF80u},
      {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 0x03020100u + 4 + 5 + 6},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wordSum(c.bytes), c.sum) << ::testing::PrintToString(c.bytes);
  // Words need no alignment.
  Bytes shifted = {0xAA, 0x10, 0, 0, 0, 0x20, 0, 0, 0};
  // Reading from offset 1 of the shifted buffer gives the same 0x10 + 0x20 as the aligned case.
  EXPECT_EQ(varsk::imWordSum(shifted.data() + 1, 8), 0x30u);
}

TEST_F(ChecksumTest, MessageChecksumAddsTheConfiguredAddend) {
  varsk::Config::shared().set(varsk::kImChecksumAddend, "abcdefg");
  // The addend is the word sum of its own text: "abcd" is the little-endian word 0x64636261, and
  // 'e', 'f', 'g' are added as tail bytes.
  const std::uint32_t addend = 0x64636261u + 0x65 + 0x66 + 0x67;
  // A null pointer adds nothing whatever length comes with it, so the result is the addend alone.
  EXPECT_EQ(varsk::imMessageChecksum(nullptr, 0), addend);
  EXPECT_EQ(varsk::imMessageChecksum(nullptr, 12), addend);

  // 0xFFFFFFFF + 1 wraps to 0, so before the addend the data sums to just the tail byte 0x61.
  Bytes data = {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x61};
  std::uint32_t expected = wordSum(data) + addend;
  EXPECT_EQ(varsk::imMessageChecksum(data.data(), static_cast<int>(data.size())), expected);
  // checkSumGetMethod reaches the same value through the configured addend and returns it as an
  // int.
  EXPECT_EQ(IMHelperTool::checkSumGetMethod(data), static_cast<int>(expected));

  // The server must add the same text: another addend gives another checksum.
  varsk::Config::shared().set(varsk::kImChecksumAddend, "ABCDEFG");
  EXPECT_NE(IMHelperTool::checkSumGetMethod(data), static_cast<int>(expected));
}

TEST_F(ChecksumTest, DefaultAddendIsSevenSingleByteCharactersAndSecret) {
  // Only the default's length, byte range and secret flag are checked, plus the fact that the
  // empty-data checksum equals its word sum.
  std::string addend = varsk::kImChecksumAddend.defaultValue;
  EXPECT_EQ(addend.size(), 7u);
  for (char c : addend) EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80 && c != 0);
  EXPECT_TRUE(varsk::kImChecksumAddend.secret);
  EXPECT_EQ(varsk::imMessageChecksum(nullptr, 0),
            varsk::imWordSum(reinterpret_cast<const std::uint8_t*>(addend.data()), 7));
}

// The addend comes from the deployment's settings; one of another shape stops start-up with a
// message that names the setting and where the value came from, never the secret value.
class ChecksumAddendSettingTest : public testsupport::SandboxTest {
 protected:
  // Each test changes the environment, the settings or the shared objects, so all of them are put
  // back before the sandbox is torn down and the next test starts clean.
  void TearDown() override {
    unsetenv("VARSK_IM_CHECKSUM_ADDEND");
    varsk::Config::reset();
    platform::Application::resetShared();
    SandboxTest::TearDown();
  }

  // The Config::reset after the write makes the next Config::shared() read the file again instead
  // of reusing a loaded config.
  static void writeSettingsFile(const std::string& addend) {
    platform::Json settings = {{varsk::kImChecksumAddend.key, addend}};
    ASSERT_TRUE(platform::writeFileAtomically(platform::Sandbox::home() / "settings.json",
                                              settings.dump()));
    varsk::Config::reset();
  }

  // The refusal of reading the settings, or nothing when they were taken.
  static std::optional<std::string> refusalAtStartUp() {
    try {
      varsk::Config::shared();
      return std::nullopt;
    } catch (const varsk::InvalidSetting& e) {
      return e.what();
    }
  }
};

TEST_F(ChecksumAddendSettingTest, ExactlySevenSingleByteCharactersAreTaken) {
  // 0x7F, the highest single-byte value, is accepted like the printable characters.
  for (const std::string addend : {"abcdefg", "A1!~ z\x7F", "q7Lm2Zp"}) {
    writeSettingsFile(addend);
    EXPECT_EQ(refusalAtStartUp(), std::nullopt) << addend;
    EXPECT_EQ(varsk::imMessageChecksum(nullptr, 0),
              varsk::imWordSum(reinterpret_cast<const std::uint8_t*>(addend.data()), 7));
  }
}

TEST_F(ChecksumAddendSettingTest, AnyOtherShapeInTheSettingsFileStopsStartUp) {
  // Each of the multi-byte texts has seven bytes.
  const std::string refused[] = {"",
                                 "abcdef",
                                 "abcdefgh",
                                 std::string(259, 'k'),
                                 "abcdéf",
                                 "汉字a",
                                 std::string("abc\0efg", 7)};
  // Seven bytes are not enough: a NUL byte or a byte of 0x80 or above is refused, just as a wrong
  // length is.
  for (const auto& addend : refused) {
    SCOPED_TRACE(::testing::PrintToString(addend));
    writeSettingsFile(addend);
    auto refusal = refusalAtStartUp();
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("im_checksum_addend"), std::string::npos) << *refusal;
    EXPECT_NE(refusal->find("exactly seven single-byte characters"), std::string::npos);
    EXPECT_NE(refusal->find("settings.json"), std::string::npos) << *refusal;
    // An empty addend is skipped here because find of an empty string always matches at 0.
    if (!addend.empty()) {
      EXPECT_EQ(refusal->find(addend), std::string::npos) << *refusal;
    }
  }
}

TEST_F(ChecksumAddendSettingTest, TheEnvironmentAndCodeAreCheckedToo) {
  // A value from the environment variable is refused at start-up too, and the message names the
  // variable in place of settings.json.
  setenv("VARSK_IM_CHECKSUM_ADDEND", "short", 1);
  varsk::Config::reset();
  auto refusal = refusalAtStartUp();
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->find("im_checksum_addend"), std::string::npos) << *refusal;
  EXPECT_NE(refusal->find("VARSK_IM_CHECKSUM_ADDEND"), std::string::npos) << *refusal;
  EXPECT_EQ(refusal->find("short"), std::string::npos) << *refusal;

  unsetenv("VARSK_IM_CHECKSUM_ADDEND");
  varsk::Config::reset();
  auto& config = varsk::Config::shared();
  // Setting an eight-character value in code throws, and the stored addend stays the default.
  EXPECT_THROW(config.set(varsk::kImChecksumAddend, "toolong!"), varsk::InvalidSetting);
  EXPECT_EQ(config.string(varsk::kImChecksumAddend), varsk::kImChecksumAddend.defaultValue);
}

TEST_F(ChecksumAddendSettingTest, TheAppDoesNotStartWithABadAddend) {
  // Launching reads Config, so a three-character addend in settings.json ends the launch with
  // InvalidSetting; reaching ADD_FAILURE means the launch went through.
  writeSettingsFile("abc");
  try {
    platform::Application::shared().launch(varsk::makeAppDelegate());
    ADD_FAILURE() << "the app launched";
  } catch (const varsk::InvalidSetting& e) {
    EXPECT_NE(std::string(e.what()).find("im_checksum_addend"), std::string::npos) << e.what();
  }
}

class IMHelperToolTest : public testsupport::SandboxTest {};

// The first dotted part is the lowest byte, so 0x04030201 prints its parts as 1, 2, 3, 4 in that
// order.
TEST_F(IMHelperToolTest, AddressesRunFromTheLowestByte) {
  EXPECT_EQ(IMHelperTool::ipNumToStr(0x04030201u), "1.2.3.4");
  EXPECT_EQ(IMHelperTool::ipStrTonum("1.2.3.4"), 0x04030201u);
  EXPECT_EQ(IMHelperTool::ipNumToStr(0x010200C0u), "192.0.2.1");
  EXPECT_EQ(IMHelperTool::ipStrTonum("192.0.2.1"), 0x010200C0u);
  EXPECT_EQ(IMHelperTool::ipNumToStr(0xFFFFFFFFu), "255.255.255.255");
  EXPECT_EQ(IMHelperTool::ipStrTonum("255.255.255.255"), 0xFFFFFFFFu);
  // Parts are read as their leading integers; missing parts count as 0.
  EXPECT_EQ(IMHelperTool::ipStrTonum("10.1"), 0x0000010Au);
  EXPECT_EQ(IMHelperTool::ipStrTonum("7x.y.3"), 0x00030007u);
  EXPECT_EQ(IMHelperTool::ipStrTonum(""), 0u);
}

TEST_F(IMHelperToolTest, TextBecomesUtf16LittleEndianWithoutMarkOrTerminator) {
  // Each code unit is written low byte first: U+4F60 becomes 60 4F, and U+1F600 becomes the
  // surrogate pair D83D DE00, written 3D D8 00 DE.
  EXPECT_EQ(IMHelperTool::changeStrToUnicodeData("Ab"), (Bytes{0x41, 0x00, 0x62, 0x00}));
  EXPECT_EQ(IMHelperTool::changeStrToUnicodeData("你好"), (Bytes{0x60, 0x4F, 0x7D, 0x59}));
  EXPECT_EQ(IMHelperTool::changeStrToUnicodeData("\xF0\x9F\x98\x80"),  // U+1F600
            (Bytes{0x3D, 0xD8, 0x00, 0xDE}));
  EXPECT_TRUE(IMHelperTool::changeStrToUnicodeData("").empty());
}

TEST_F(IMHelperToolTest, TimesFollowThePlatformClock) {
  // The sandbox clock reads 1773108000 seconds when the test starts.
  EXPECT_EQ(IMHelperTool::nowTimeStr(), "1773108000");
  EXPECT_EQ(IMHelperTool::getTimeIntervalFromNow(), 1773108000u);
  platform::RunLoop::main().advance(0.6);
  // Text rounds, the frame time truncates.
  EXPECT_EQ(IMHelperTool::nowTimeStr(), "1773108001");
  EXPECT_EQ(IMHelperTool::getTimeIntervalFromNow(), 1773108000u);
  // timeStrTran takes milliseconds and drops everything below a minute; time 0 printing as 08:00
  // shows that it formats eight hours ahead of UTC.
  EXPECT_EQ(IMHelperTool::timeStrTran(1773108000999LL), "2026-03-10 10:00");
  EXPECT_EQ(IMHelperTool::timeStrTran(0), "1970-01-01 08:00");
}
