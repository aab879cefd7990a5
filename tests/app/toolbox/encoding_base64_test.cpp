/*
 * Checks every Base64 helper against the others. All five encoders must give the same text for the
 * standard vectors, and all five decoders must give the plain text back. Three decoding behaviours
 * are then kept apart: the strict one behind Tools and ToolForCoding takes only whole padded
 * groups; Base64::decodeString skips LF and CRLF breaks and yields an empty string for anything
 * else; the NSDataBase64Additions decoder drops foreign bytes and stops at the first pad.
 * Line-wrapped encoding is checked for where it puts its breaks.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/toolbox/NSDataBase64Additions.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "shared/Base64.h"

using namespace varsk;

namespace {
// Builds the bytes 0 to 255 in order, so a round trip covers NUL and the bytes above 127 that a
// signed char holds as negative values.
std::string allByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

std::string randomBytes(std::size_t size) {
  // The fixed seed of 7 gives the same bytes on every run, so a failure can be repeated; the cast
  // keeps only the low 8 bits of each engine() value.
  std::mt19937 engine(7);
  std::string bytes(size, '\0');
  for (auto& c : bytes) c = static_cast<char>(engine());
  return bytes;
}

// Inserts `separator` after every `every` characters.
std::string broken(const std::string& text, std::size_t every, const std::string& separator) {
  std::string out;
  // For "abcdefghij", every 4 and "\n", chunks start at 0, 4 and 8, giving "abcd\nefgh\nij"; no
  // separator goes before the first chunk or after the last.
  for (std::size_t at = 0; at < text.size(); at += every) {
    if (at) out += separator;
    out += text.substr(at, every);
  }
  return out;
}
}  // namespace

TEST(Base64Test, StandardVectorsEncodeAndDecodeEveryWay) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"中文", "5Lit5paH"},
  };
  // The empty pair checks that nothing encodes to nothing, and the Chinese pair checks that UTF-8
  // text is encoded as its bytes.
  for (const auto& [plain, encoded] : vectors) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(Base64::encode(plain), encoded);
    EXPECT_EQ(Tools::BASE64EncodedString(plain), encoded);
    EXPECT_EQ(ToolForCoding::BASE64EncodedString(plain), encoded);
    EXPECT_EQ(ToolForCoding::BASE64EncodedData(plain), encoded);
    EXPECT_EQ(NSDataBase64Additions::base64Encoding(plain), encoded);
    EXPECT_EQ(Tools::BASE64DecodedString(encoded), plain);
    EXPECT_EQ(ToolForCoding::BASE64DecodedString(encoded), plain);
    EXPECT_EQ(ToolForCoding::BASE64DecodedData(encoded), plain);
    EXPECT_EQ(Base64::decodeString(encoded), plain);
    EXPECT_EQ(NSDataBase64Additions::initWithBase64EncodedString(encoded), plain);
  }
}

TEST(Base64Test, BinaryAndLargeDataRoundTrip) {
  // 256 bytes leave a remainder of 1 after dividing by 3, so the text ends in "=="; 3 * 65536 * 2
  // + 5 = 393221 bytes leave a remainder of 2, so it ends in one "=".
  for (const auto& bytes : {allByteValues(), randomBytes(3 * 65536 * 2 + 5)}) {
    const std::string text = Base64::encode(bytes);
    // Each started group of three bytes becomes four characters: 256 bytes give (256 + 2) / 3 * 4
    // = 344.
    ASSERT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(Base64::decodeStrict(text), bytes);
    // The same text wrapped with CRLF every 76 characters must decode alike, since decodeString
    // skips line breaks.
    EXPECT_EQ(Base64::decodeString(broken(text, 76, "\r\n")), bytes);
    EXPECT_EQ(NSDataBase64Additions::dataWithBase64EncodedString(
                  NSDataBase64Additions::base64EncodingWithLineLength(bytes, 64)),
              bytes);
  }
}

TEST(Base64Test, StrictDecodingRefusesAnythingButPaddedGroups) {
  // Each text fails for a different reason: a blank, a trailing line feed, a group without
  // padding, three pads, a character after a pad, pads alone, data after a padded group, and "-",
  // which is outside the standard alphabet.
  for (const char* text :
       {"5Lit 5paH", "5Lit5paH\n", "QQ", "Q===", "QQ=A", "====", "QQ==QQ==", "5Lit-paH"}) {
    EXPECT_FALSE(Tools::BASE64DecodedString(text).has_value()) << text;
    EXPECT_FALSE(ToolForCoding::BASE64DecodedData(text).has_value()) << text;
  }
  // Valid Base64 whose bytes are not UTF-8 is no text either.
  EXPECT_EQ(Base64::decodeStrict("/w=="), std::string("\xff"));
  // The strict decoder gives the single byte 0xFF, which never occurs in UTF-8, so the string
  // helpers must give no value rather than the raw byte.
  EXPECT_FALSE(Tools::BASE64DecodedString("/w==").has_value());
  EXPECT_FALSE(ToolForCoding::BASE64DecodedString("/w==").has_value());
}

TEST(Base64DecodeStringTest, SkipsLineBreaksAndRefusesEverythingElse) {
  // Only LF and CRLF are skipped, even inside a group. A lone CR, a blank, a tab, a byte above 127
  // or "==" with no data before it all give the empty result, the same as empty input.
  const std::pair<const char*, const char*> cases[] = {
      {"QUJD\r\nREVG", "ABCDEF"},
      {"QUJD\nREVG\n", "ABCDEF"},
      {"QU\nJD\r\nRE\nVG", "ABCDEF"},
      {"QUI=", "AB"},
      {"QQ==\r\n", "A"},
      {"QUJD REVG", ""},  // a blank
      {" QUJD", ""},
      {"QUJD\tREVG", ""},
      {"QUJD\rREVG", ""},  // a carriage return without its line feed
      {"QUJD\r", ""},
      {"QQ==QUJD", ""},  // an alphabet character after "="
      {"QUI=\nQ", ""},
      {"QQ===", ""},         // a third "="
      {"QUJD\xc3\xa9", ""},  // bytes above 127
      {"", ""},
      {"\r\n\n", ""},
      {"==", ""},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(Base64::decodeString(text), expected) << text;
}

TEST(Base64LenientTest, SkipsForeignBytesAndStopsAtTheFirstPad) {
  const std::pair<const char*, const char*> cases[] = {
      {"Q U J D", "ABC"},
      {"QU JD\tRE\r\nVG", "ABCDEF"},
      {"*QUJD*", "ABC"},
      {"QQ==QUJD", "A"},  // everything after the first "=" is ignored
      {"QUI=garbage", "AB"},
      {"QUJDQQ", "ABC"},  // a group cut short without "=" gives nothing
      {"=QUJD", ""},
      {"QUJD=", "ABC"},
      {"", ""},
      {"QUJD中", ""},  // not ASCII
  };
  // Unlike decodeString, this decoder drops any byte outside the alphabet and ignores everything
  // after the first "=". A trailing two- or three-character group without padding gives nothing. A
  // non-ASCII byte empties the whole result, not just its group.
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(NSDataBase64Additions::initWithBase64EncodedString(text), expected) << text;
    EXPECT_EQ(NSDataBase64Additions::dataWithBase64EncodedString(text), expected) << text;
  }
  // A missing string is accepted and gives empty data.
  EXPECT_EQ(NSDataBase64Additions::initWithBase64EncodedString(std::nullopt), "");
  // One character then "=" is not Base64; it still gives one byte and the groups before it.
  EXPECT_EQ(NSDataBase64Additions::initWithBase64EncodedString("QUJDQ=").size(), 4u);
}

TEST(Base64LineLengthTest, BreaksAfterTheGroupThatReachesTheLength) {
  const std::string bytes = randomBytes(120);
  const std::string flat = Base64::encode(bytes);
  // 120 bytes are exactly 40 groups, so 160 characters and no padding.
  ASSERT_EQ(flat.size(), 160u);

  // 76: nineteen groups a line.
  EXPECT_EQ(NSDataBase64Additions::base64EncodingWithLineLength(bytes, 76),
            flat.substr(0, 76) + "\n" + flat.substr(76, 76) + "\n" + flat.substr(152));
  // 10: the third group passes it, so lines of twelve.
  EXPECT_EQ(NSDataBase64Additions::base64EncodingWithLineLength(bytes, 10), broken(flat, 12, "\n"));
  // 0: one line, as base64Encoding gives it.
  EXPECT_EQ(NSDataBase64Additions::base64EncodingWithLineLength(bytes, 0), flat);
  EXPECT_EQ(NSDataBase64Additions::base64Encoding(bytes), flat);
  // A last group that reaches the length is followed by a break too.
  const std::string exact = randomBytes(57);
  // 57 bytes are 19 groups, or exactly 76 characters, so the only line reaches the length and ends
  // with a break.
  EXPECT_EQ(NSDataBase64Additions::base64EncodingWithLineLength(exact, 76),
            Base64::encode(exact) + "\n");
  // Empty input has no group that could reach the length, so no break is added.
  EXPECT_EQ(NSDataBase64Additions::base64EncodingWithLineLength("", 76), "");
  // The padding stays in the last group.
  EXPECT_EQ(NSDataBase64Additions::base64EncodingWithLineLength("fooba", 4), "Zm9v\nYmE=\n");
}
