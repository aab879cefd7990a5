/*
 * Table tests for the email, mobile number and password validators of ToolForCoding. Each row pins
 * a bound from both sides: 2 to 4 letters after the last point of an email, exactly eleven digits
 * with an allowed prefix for a mobile number, and 6 to 15 letters or digits for a password. Empty
 * text, spaces and non-ASCII characters are refused by every validator.
 */
#include <gtest/gtest.h>

#include "app/toolbox/ToolForCoding.h"

using varsk::ToolForCoding;

namespace {
// One table row: the text to check and whether the validator should accept it.
struct Case {
  const char* text;
  bool valid;
};
}  // namespace

TEST(ToolboxValidationTest, Email) {
  const Case cases[] = {
      {"player@example.cn", true},
      {"first.last+tag_1%x@mail.example.com", true},
      {"a@b.info", true},    // four letters after the last point
      {"a@b.c", false},      // one
      {"a@b.abcde", false},  // five
      {"a@b.museum", false},
      {"no-at.example.com", false},
      {"a@@b.com", false},
      {"a@b.com ", false},  // the whole text must match
      {"用户@example.com", false},
      {"", false},
  };
  // A failing row streams its text into the message, so the report names the row that failed.
  for (const auto& c : cases) EXPECT_EQ(ToolForCoding::isValidateEmail(c.text), c.valid) << c.text;
}

TEST(ToolboxValidationTest, MobileNumbersHaveElevenDigits) {
  const Case cases[] = {
      {"13812345678", true},   {"13012345678", true},     {"15912345678", true},
      {"17012345678", true},   {"18612345678", true},     {"13412345678", true},
      {"14712345678", true},  // 147 numbers are eleven digits like every other
      {"14701234567", true},   {"147123456789", false},  // twelve digits, whatever the prefix
      {"147012345678", false}, {"138123456789", false},   {"1381234567", false},  // ten
      {"1471234567", false},   {"12812345678", false},                            // no 12x range
      {"14012345678", false},  {"23812345678", false},    {"1381234567a", false},
      {" 13812345678", false}, {"+8613812345678", false}, {"", false},
  };
  // The prefixes 130, 134, 138, 147, 159, 170 and 186 pass, while 128 and 140 fail. A leading
  // space, a country code or a letter fails even when the text is eleven characters long.
  for (const auto& c : cases) EXPECT_EQ(ToolForCoding::isMobileNumber(c.text), c.valid) << c.text;
}

TEST(ToolboxValidationTest, PasswordIsSixToFifteenLettersAndDigits) {
  const Case cases[] = {
      {"abc12", false},             // five
      {"abc123", true},             // six
      {"ABCdef123456789", true},    // fifteen
      {"ABCdef1234567890", false},  // sixteen
      {"abc_123", false},
      {"abc 123", false},
      {"密码abc123", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ToolForCoding::isValidatePwd(c.text), c.valid) << c.text;
}
