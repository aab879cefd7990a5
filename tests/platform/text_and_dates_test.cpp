#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "tests/support/SandboxTest.h"

using namespace platform;

TEST(TextTest, RegexMatchesTheWholeText) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"^1[0-9]{10}$", "13812345678", true},
      {"1[0-9]{10}", "13812345678x", false},
      {"[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}", "a.b@c.com", true},
      {"[\\u4e00-\\u9fa5]+", "中文", true},
      {"(unclosed", "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(regexMatches(c.pattern, c.text), c.match) << c.pattern;
}

TEST(TextTest, ContainsIgnoresCaseAndDiacritics) {
  EXPECT_TRUE(containsIgnoringCaseAndDiacritics("Crème Brûlée", "BRULEE"));
  EXPECT_TRUE(containsIgnoringCaseAndDiacritics("诸葛亮", "葛"));
  EXPECT_FALSE(containsIgnoringCaseAndDiacritics("abc", ""));
  EXPECT_FALSE(containsIgnoringCaseAndDiacritics("abc", "d"));
}

TEST(TextTest, Utf16LengthsAndCuts) {
  EXPECT_EQ(utf16Length("ab中"), 3u);
  EXPECT_EQ(utf16Length("😀"), 2u);
  EXPECT_EQ(utf16Prefix("ab中文", 3), "ab中");
  EXPECT_EQ(utf16Prefix("a😀b", 2), "a");
  EXPECT_EQ(fromUtf16(toUtf16("你好x")), "你好x");
}

TEST(TextTest, PercentEncodingRoundTrips) {
  EXPECT_EQ(percentEncode("a b&c=中", kUrlAlphanumeric), "a%20b%26c%3D%E4%B8%AD");
  EXPECT_EQ(percentEncode("http://x/a b?q=1", kUrlQueryAllowed), "http://x/a%20b?q=1");
  EXPECT_EQ(percentDecode("a%20b%26c%3D%E4%B8%AD"), "a b&c=中");
  EXPECT_FALSE(percentDecode("%zz").has_value());
  EXPECT_FALSE(percentDecode("abc%4").has_value());
  EXPECT_FALSE(percentDecode("%ff").has_value());
}

TEST(TextTest, Formatting) {
  EXPECT_EQ(formatString("%.2d:%.2d", 5, 12), "05:12");
  EXPECT_EQ(formatString("%0.2f M", 1.005 * 1000 / 1000), "1.00 M");
  EXPECT_EQ(formatShortestDouble(0.1), "0.1");
  EXPECT_EQ(formatShortestDouble(3.0), "3");
  for (const auto& [value, said] : {std::pair{0LL, "0"}, {999LL, "999"}, {1742LL, "1,742"},
                                    {100000LL, "100,000"}, {-1234567LL, "-1,234,567"}})
    EXPECT_EQ(groupedDigits(value), said) << value;
}

TEST(JsonTest, IntegersFromNumbersAndNumericTexts) {
  EXPECT_EQ(jsonInteger(Json(12)), 12);
  EXPECT_EQ(jsonInteger(Json("12")), 12);
  EXPECT_EQ(jsonInteger(Json("3.7")), 3);
  EXPECT_EQ(jsonInteger(Json(2.9)), 2);
  EXPECT_FALSE(jsonInteger(Json("abc")).has_value());
  EXPECT_FALSE(jsonInteger(Json::object()).has_value());
  EXPECT_EQ(jsonText(Json(12)), "12");
  EXPECT_EQ(jsonText(Json(1.5)), "1.5");
  EXPECT_EQ(jsonText(Json(nullptr)), "");
  Json dict = {{"a", "7"}, {"b", nullptr}};
  EXPECT_EQ(jsonInteger(dict, "a"), 7);
  EXPECT_FALSE(jsonString(dict, "b").has_value());
  EXPECT_FALSE(parseJson("{").has_value());
}

TEST(JsonTest, NumbersOutsideTheIntegerRangeAreNoInteger) {
  struct Case {
    Json value;
    std::optional<long long> integer;
  };
  const Case cases[] = {
      {Json(1e300), std::nullopt},
      {Json(-1e300), std::nullopt},
      {Json(9223372036854775808.0), std::nullopt},
      {Json(-9223372036854775808.0), std::numeric_limits<long long>::min()},
      {Json(9223372036854774784.0), 9223372036854774784LL},
      {Json(std::numeric_limits<double>::infinity()), std::nullopt},
      {Json(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
      {Json(18446744073709551615ULL), std::nullopt},
      {Json(9223372036854775807ULL), std::numeric_limits<long long>::max()},
      {Json("99999999999999999999"), std::nullopt},
      {Json("-99999999999999999999.5"), std::nullopt},
      {Json("inf"), std::nullopt},
      {Json("nan"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(jsonInteger(c.value), c.integer);
  }
  // What a store keeps from a reply: no version at all rather than a wrapped one.
  EXPECT_FALSE(jsonInteger(*parseJson(R"({"ver": 1e300})"), "ver").has_value());
}

TEST(JsonTest, NestingDepthCountsOnlyArraysAndObjectsOutsideStrings) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  struct Case {
    std::string text;
    std::size_t limit;
    bool within;
  } cases[] = {
      {"1", 0, true},
      {"[]", 0, false},
      {R"({"a":[{"b":1}],"c":{}})", 3, true},
      {R"({"a":[{"b":1}],"c":{}})", 2, false},
      // Brackets in texts are letters, also after escaped quotes and backslashes.
      {R"(["[[[[", "{{{{"])", 1, true},
      {R"(["\"[[[", "\\", "x"])", 1, true},
      {R"(["\\"] [[]])", 1, false},
      {R"(["\\\"[[", "]"] [])", 1, true},
      {"[[]][[]][[]]", 2, true},
      {nested(kMaxJsonDepth), kMaxJsonDepth, true},
      {nested(kMaxJsonDepth + 1), kMaxJsonDepth, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonDepthWithin(c.text, c.limit), c.within) << c.text.substr(0, 40);
  }

  // Parsing counts the levels as it goes: arrays and objects alike, at the limit and one past.
  auto objects = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
    return text + "1" + std::string(depth, '}');
  };
  for (const auto& [text, parses] : {std::pair{nested(kMaxJsonDepth), true},
                                     {nested(kMaxJsonDepth + 1), false},
                                     {objects(kMaxJsonDepth), true},
                                     {objects(kMaxJsonDepth + 1), false},
                                     {"[" + objects(kMaxJsonDepth) + "]", false}}) {
    EXPECT_EQ(parseJson(text).has_value(), parses) << text.size();
  }
  EXPECT_FALSE(parseJson(nested(200000)).has_value()) << "refused before it is built";
  auto built = parseJson(nested(kMaxJsonDepth));
  EXPECT_TRUE(jsonValueDepthWithin(*built));
  Json deeper = Json::array({*built});
  EXPECT_FALSE(jsonValueDepthWithin(deeper));
  EXPECT_TRUE(jsonValueDepthWithin(Json::array({1, Json::object(), "[[["})));
}

TEST(DatesTest, FormatsInTheGivenZoneAndLocale) {
  // 2015-01-01 00:00:00 UTC
  const double t = 1420070400;
  EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm", "Asia/Shanghai").format(t), "2015-01-01 08:00");
  EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm", "America/New_York").format(t), "2014-12-31 19:00");
  auto shortDate = DateFormatter::withStyles(DateFormatter::Style::Short,
                                             DateFormatter::Style::None, "Asia/Shanghai", "zh_CN");
  EXPECT_EQ(shortDate.format(t), "2015/1/1");
  EXPECT_EQ(DateFormatter("yyyy-MM-dd", "Asia/Shanghai").parse("2015-01-01"), t - 8 * 3600);
}

TEST(DatesTest, TheDeviceZoneIsASetting) {
  Device::setTimeZone("Europe/London");
  EXPECT_EQ(calendarDate(1420070400).hour, 0);
  Device::setTimeZone("Asia/Shanghai");
  EXPECT_EQ(calendarDate(1420070400).hour, 8);
  auto back = dateFromCalendar({2015, 1, 1, 8, 0, 0, 0});
  EXPECT_EQ(back, 1420070400);
}

TEST(DatesTest, ServiceDates) {
  EXPECT_EQ(parseServiceDate("/Date(1420070400000)/"), 1420070400.0);
  EXPECT_EQ(parseServiceDate("/Date(1420070400123)/"), 1420070400.123);
  EXPECT_FALSE(parseServiceDate("/Date()/").has_value());
  EXPECT_FALSE(parseServiceDate("soon").has_value());
}
