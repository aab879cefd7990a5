/*
 * Checks the static helpers of AccountPageKit that the account pages share: two ways of masking a
 * mobile number, turning code text into an integer, checking a number and a code in order, and
 * mapping a refused code request to its text. Each test runs a table of cases under SCOPED_TRACE,
 * so a failing row is named.
 */
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "account/security/AccountPageKit.h"
#include "platform/foundation/Json.h"

namespace {

using varsk::AccountPageKit;

// The bound mask stars the first seven characters and keeps the rest, for example "13800138000"
// becomes seven stars and "8000". The middle mask keeps four, stars up to four and keeps the rest,
// for example "1380****000". Shorter inputs star only what exists.
TEST(AccountPageKit, MasksKeepTheLengthAndNeverFailOnShortOrMissingNumbers) {
  struct Case {
    const char* mobile;
    const char* bound;   // the menu, change and secure-login pages
    const char* middle;  // the success page
  };
  for (const Case& c : {
           Case{"13800138000", "*******8000", "1380****000"},
           Case{"1380013800", "*******800", "1380****00"},
           Case{"1380013", "*******", "1380***"},
           Case{"138001", "******", "1380**"},
           Case{"1380", "****", "1380"},
           Case{"1", "*", "1"},
           Case{"", "", ""},
           Case{"+8613800138000", "*******0138000", "+861****138000"},
       }) {
    SCOPED_TRACE(c.mobile);
    EXPECT_EQ(AccountPageKit::maskBoundMobile(c.mobile), c.bound);
    EXPECT_EQ(AccountPageKit::maskMobileMiddle(c.mobile), c.middle);
  }
}

TEST(AccountPageKit, ACodeGoesAsTheIntegerItsTextStartsWith) {
  struct Case {
    const char* text;
    int value;
  };
  // Leading spaces are skipped and a sign is read; reading stops at the first non-digit. No
  // leading digit gives 0, and values past the int range clamp to INT_MAX or INT_MIN.
  for (const Case& c :
       {Case{"246810", 246810}, Case{"012345", 12345}, Case{"000000", 0}, Case{"", 0},
        Case{"12ab34", 12}, Case{"ab1234", 0}, Case{" 42", 42}, Case{"-7", -7},
        Case{"99999999999", INT_MAX}, Case{"-99999999999", INT_MIN}}) {
    EXPECT_EQ(AccountPageKit::codeValue(c.text), c.value) << '"' << c.text << '"';
  }
}

// The checks the four code pages make before a request, each page with its own empty text and
// the bound number where it has one: the first problem wins.
TEST(AccountPageKit, TheFormChecksNameTheFirstProblemOfTheNumberAndTheCode) {
  const std::string bound = "13800138000";
  struct Case {
    const char* number;
    const std::string* bound;
    const char* problem;  // null: the number will do
  };
  // The empty check comes first, then the format, then the bound number: "23800138000" and a
  // twelve-digit number fail format, while a well-formed number other than the bound one is not
  // bound. Without a bound number, any well-formed number passes.
  for (const Case& c : {
           Case{"", nullptr, "请先输入手机号码"},
           Case{"", &bound, "请先输入手机号码"},
           Case{"1380013800", nullptr, AccountPageKit::kMobileWrongText},
           Case{"23800138000", &bound, AccountPageKit::kMobileWrongText},
           Case{"138001380001", &bound, AccountPageKit::kMobileWrongText},
           Case{"13900139000", &bound, AccountPageKit::kNotBoundMobileText},
           Case{"13900139000", nullptr, nullptr},
           Case{"13800138000", &bound, nullptr},
       }) {
    SCOPED_TRACE(std::string(c.number) + (c.bound ? " bound" : ""));
    // Each page passes its own empty text, so the helper returns whatever it was given.
    const char* problem = AccountPageKit::mobileProblem(c.number, "请先输入手机号码", c.bound);
    // Null becomes "(none)" so that a mismatch prints readably.
    EXPECT_EQ(problem ? std::string(problem) : "(none)", c.problem ? c.problem : "(none)");
  }

  struct CodeCase {
    const char* code;
    const char* problem;
  };
  // An empty code is missing, and any length other than six characters is wrong.
  for (const CodeCase& c : {
           CodeCase{"", AccountPageKit::kCodeMissingText},
           CodeCase{"12345", AccountPageKit::kCodeWrongText},
           CodeCase{"1234567", AccountPageKit::kCodeWrongText},
           CodeCase{"123456", nullptr},
           // Six characters, not six bytes: the service gets what codeValue makes of it.
           CodeCase{"一二三四五六", nullptr},
           CodeCase{"一二三", AccountPageKit::kCodeWrongText},
       }) {
    SCOPED_TRACE(c.code);
    const char* problem = AccountPageKit::codeProblem(c.code);
    EXPECT_EQ(problem ? std::string(problem) : "(none)", c.problem ? c.problem : "(none)");
  }
}

TEST(AccountPageKit, ARefusedCodeRequestShowsWhatItsReplyCodeMeans) {
  struct Case {
    platform::Json content;
    const char* takenText;  // only the binding page has one
    const char* shown;
  };
  // 3507 shows the page's taken text when it has one and the not-sent text otherwise; 3510 always
  // shows the too-often text. Other codes, a string content and null all fall back to not sent.
  for (const Case& c : {
           Case{{{"code", 3507}}, "该手机号已被绑定！", "该手机号已被绑定！"},
           Case{{{"code", 3507}}, nullptr, AccountPageKit::kCodeNotSentText},
           Case{{{"code", 3510}}, "该手机号已被绑定！", AccountPageKit::kTooOftenText},
           Case{{{"code", 3510}}, nullptr, AccountPageKit::kTooOftenText},
           Case{{{"code", 1}}, nullptr, AccountPageKit::kCodeNotSentText},
           Case{platform::Json("3510"), nullptr, AccountPageKit::kCodeNotSentText},
           Case{platform::Json(nullptr), "该手机号已被绑定！", AccountPageKit::kCodeNotSentText},
       }) {
    SCOPED_TRACE(c.content.dump());
    // EXPECT_STREQ compares the contents, so the returned pointer need not be the argument itself.
    EXPECT_STREQ(AccountPageKit::codeRefusedText(c.content, c.takenText), c.shown);
  }
}

}  // namespace
