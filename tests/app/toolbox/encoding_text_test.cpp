/*
 * Checks the text helpers in Tools: two percent encoders that differ in which reserved characters
 * they keep, their decoders and how these treat bad escapes, Unicode case changes, and a substring
 * test.
 */
#include <gtest/gtest.h>

#include "app/toolbox/Tools.h"

using namespace varsk;

TEST(PercentEncodingTest, QueryAndStrictSetsDifferOnlyWhereTheyShould) {
  struct Case {
    const char* text;
    const char* url;   // URLEncodedString
    const char* utf8;  // UTF8EncodedString
  } cases[] = {
      {"a=b&c/d", "a%3Db%26c%2Fd", "a=b&c/d"},
      {"中文", "%E4%B8%AD%E6%96%87", "%E4%B8%AD%E6%96%87"},
      {"a b", "a%20b", "a%20b"},
      {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D",
       "!*'();:@&=+$,/?%25%23%5B%5D"},
      {"AZaz09-._~", "AZaz09-._~", "AZaz09-._~"},
      {"", "", ""},
  };
  // URLEncodedString leaves only letters, digits and -._~ unescaped. UTF8EncodedString also keeps
  // the reserved characters other than %, #, [ and ]. Both write UTF-8 bytes as upper-case hex.
  for (const auto& c : cases) {
    EXPECT_EQ(Tools::URLEncodedString(c.text), c.url) << c.text;
    EXPECT_EQ(Tools::UTF8EncodedString(c.text), c.utf8) << c.text;
    EXPECT_EQ(Tools::URLDecodedString(c.url), c.text);
    EXPECT_EQ(Tools::UTF8DecodedString(c.utf8), c.text);
  }
}

TEST(PercentEncodingTest, BadEscapesDecodeToNothingOrTheTextUnchanged) {
  // The texts hold non-hex digits, a cut escape, a byte that is not UTF-8, and a cut UTF-8
  // sequence. UTF8DecodedString gives no value for each, while URLDecodedString returns the input
  // unchanged.
  for (const char* text : {"%zz", "abc%4", "%ff", "%E4%B8"}) {
    EXPECT_FALSE(Tools::UTF8DecodedString(text).has_value()) << text;
    EXPECT_EQ(Tools::URLDecodedString(text), text);
  }
  // A plus sign is no escape.
  EXPECT_EQ(Tools::URLDecodedString("a+b%2Bc"), "a+b+c");
}

TEST(TextToolsTest, CaseChangesFollowUnicode) {
  EXPECT_EQ(Tools::changeToUp("abc Äö ß 中"), "ABC ÄÖ SS 中");
  EXPECT_EQ(Tools::changeToLow("ABC ÀÉ 中"), "abc àé 中");
  EXPECT_EQ(Tools::changeToUp(""), "");
}

TEST(TextToolsTest, SubstringTest) {
  struct Case {
    const char* text;
    const char* part;
    bool found;
  } cases[] = {
      {"https://x/?a=1&key=abc", "&key=", true},
      {"hello", "hello", true},
      {"hello", "", false},
      {"", "", false},
      {"hello", "hellos", false},
      {"诸葛亮", "葛", true},
      {"Hello", "hello", false},
  };
  // An empty part counts as not found, even in an empty text, and matching is case sensitive.
  for (const auto& c : cases)
    EXPECT_EQ(Tools::checkSubStrWithStr(c.text, c.part), c.found) << c.text << " / " << c.part;
}
