/*
 * Checks that loggable turns outside text into one printable line: well-formed UTF-8 passes
 * through as it is, while the malformed sequences, control characters and separators in the cases
 * become backslash escapes, and text past kMaxLoggedCharacters is cut and marked with an ellipsis.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"

namespace {

TEST(LogTest, OutsideTextIsQuotedAsEscapedUtf8OnOneLine) {
  struct Case {
    std::string text, logged;
  };
  const std::vector<Case> cases{
      {"malformed database schema (消息)", "malformed database schema (消息)"},
      {std::string("a\xff\xfe"
                   "b",
                   4),
       "a\\xff\\xfeb"},
      {"line\nnext\r\t\\", "line\\nnext\\r\\t\\\\"},
      {std::string("\x01\x7f", 2), "\\x01\\x7f"},
      // Overlong, surrogate, past U+10FFFF, cut short, C1 control, line separator.
      {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe6\xb6",
       "\\xc0\\xaf \\xed\\xa0\\x80 "
       "\\xf4\\x90\\x80\\x80 \\xe6\\xb6"},
      {"\xc2\x85\xe2\x80\xa8", "\\xc2\\x85\\xe2\\x80\\xa8"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::loggable(c.text), c.logged) << c.logged;
  // The cut counts characters, not bytes: exactly kMaxLoggedCharacters comes back whole and one
  // more gets the ellipsis, and with max−1 x's before 消息 (three bytes each), 消 is kept whole
  // before the ellipsis.
  const std::string longest(platform::kMaxLoggedCharacters, 'x');
  EXPECT_EQ(platform::loggable(longest), longest) << "at the cut";
  EXPECT_EQ(platform::loggable(longest + "y"), longest + "…") << "one past it";
  EXPECT_EQ(platform::loggable(std::string(platform::kMaxLoggedCharacters - 1, 'x') + "消息"),
            std::string(platform::kMaxLoggedCharacters - 1, 'x') + "消…")
      << "a character is never split";
}

}  // namespace
