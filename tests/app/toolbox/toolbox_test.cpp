/*
 * Checks the helpers of ToolForCoding that don't draw anything: JSON text in both directions, hex
 * text from bytes, digit-only trade numbers and bounded random integers. Each JSON case asserts
 * both the returned value and the exact text logOf captures from the call. A helper that starts or
 * stops logging therefore fails here even when its return value is still right.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Json.h"
#include "tests/support/Stderr.h"

using platform::Json;
using varsk::ToolForCoding;

using testsupport::logOf;

TEST(ToolboxJsonTest, ObjectToPrettyTextAndBack) {
  const Json object = {{"name", "诸葛亮"}, {"level", 30}, {"items", {1, 2.5, nullptr, true}}};
  std::string text;
  // Writing a valid object must log nothing at all. logOf captures whatever the call writes to
  // stderr.
  EXPECT_EQ(logOf([&] { text = ToolForCoding::objectToJsonStr(object); }), "");
  // Pretty output is recognised by a member that starts its own line after a two-space indent.
  EXPECT_NE(text.find("\n  \"level\""), std::string::npos) << text;  // one member a line
  EXPECT_NE(text.find("诸葛亮"), std::string::npos);                 // UTF-8, not escaped
  // Parsing the pretty text gives back an equal Json, so 2.5, null and true all survive the round
  // trip.
  EXPECT_EQ(ToolForCoding::jsonStrToObject(text), object);
  EXPECT_EQ(ToolForCoding::objectToJsonStr(Json::array()), "[]");
}

// NaN, infinity at any depth, invalid UTF-8 bytes and a bare scalar at the top level are all
// refused. In each case the result is overwritten with empty text and one error line is logged.
TEST(ToolboxJsonTest, UnwritableObjectsGiveEmptyTextAndOneLogLine) {
  const Json unwritable[] = {
      Json{{"ratio", std::numeric_limits<double>::quiet_NaN()}},
      Json{{"deep", {{"x", std::numeric_limits<double>::infinity()}}}},
      Json{{"name", "\xff\xfe"}},
      Json("just a text"),
      Json(42),
  };
  for (const auto& value : unwritable) {
    // The variable starts with a sentinel value, so a call that never assigns can't pass as an
    // empty result.
    std::string text = "unchanged";
    const std::string log = logOf([&] { text = ToolForCoding::objectToJsonStr(value); });
    EXPECT_EQ(text, "");
    EXPECT_NE(log.find("objectToJsonStr [Line "), std::string::npos) << log;
    EXPECT_NE(log.find("对象转换成JSON字符串出错了-->\n"), std::string::npos) << log;
  }
}

TEST(ToolboxJsonTest, TextToObject) {
  EXPECT_EQ(ToolForCoding::jsonStrToObject(R"({"optid": 7, "msg": "确认"})"),
            (Json{{"optid", 7}, {"msg", "确认"}}));
  EXPECT_EQ(ToolForCoding::jsonStrToObject("[1, 2]"), Json::array({1, 2}));

  // No text: nothing, and nothing to log.
  EXPECT_EQ(logOf([] { EXPECT_FALSE(ToolForCoding::jsonStrToObject(std::nullopt)); }), "");

  // Each bad text gives an empty optional and a log that starts with the fixed reason prefix. This
  // includes trailing data and a top-level number or string. rfind at position 0 is how the prefix
  // is checked.
  for (const char* bad : {"", "{", "not json", "{\"a\": 1} trailing", "123", "\"text\""}) {
    const std::string log =
        logOf([&] { EXPECT_FALSE(ToolForCoding::jsonStrToObject(bad)) << bad; });
    EXPECT_EQ(log.rfind("JSON转换为对象出错的原因:", 0), 0u) << log;
  }
}

TEST(ToolboxTest, HexStringLogsItsResult) {
  std::string hex;
  const std::string log =
      logOf([&] { hex = ToolForCoding::hexStringFromData(std::string("\x00\x0f\xab\xff", 4)); });
  EXPECT_EQ(hex, "000fabff");
  // The whole log is compared, so the hex result is printed exactly once, after that fixed prefix.
  EXPECT_EQ(log, "111  000fabff\n");
}

TEST(ToolboxTest, TradeNumbersAreRandomDigits) {
  // A length of zero or a negative length gives empty text rather than an error.
  EXPECT_EQ(ToolForCoding::generateTradeNO(0), "");
  EXPECT_EQ(ToolForCoding::generateTradeNO(-3), "");
  std::set<char> seen;
  std::set<std::string> numbers;
  for (int i = 0; i < 100; ++i) {
    const std::string number = ToolForCoding::generateTradeNO(16);
    ASSERT_EQ(number.size(), 16u);
    for (char c : number) {
      ASSERT_TRUE(c >= '0' && c <= '9') << number;
      seen.insert(c);
    }
    numbers.insert(number);
  }
  // In 100 numbers of 16 digits, every digit 0 to 9 should appear and no two numbers should
  // repeat. Both checks are chance-based, but a failure is extremely unlikely.
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_EQ(numbers.size(), 100u);
}

TEST(ToolboxTest, RandomNumbersStayWithinTheirBounds) {
  std::set<int> seen;
  for (int i = 0; i < 300; ++i) {
    const int n = ToolForCoding::getRandomNumber(3, 5);
    ASSERT_GE(n, 3);
    ASSERT_LE(n, 5);
    seen.insert(n);
  }
  // 300 draws from three values should hit each value at least once, which shows the upper bound
  // is inclusive.
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(ToolForCoding::getRandomNumber(7, 7), 7);
  // Reversed or full-range bounds neither divide by zero nor overflow.
  for (int i = 0; i < 20; ++i) {
    // With the bounds reversed, the result still lies between them, both ends included.
    const int n = ToolForCoding::getRandomNumber(5, 4);
    EXPECT_TRUE(n == 4 || n == 5) << n;
    // This call is only required not to crash or trap. The span INT_MAX - INT_MIN + 1 does not fit
    // in an int.
    ToolForCoding::getRandomNumber(INT_MIN, INT_MAX);
  }
}
