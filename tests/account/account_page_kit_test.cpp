#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "account/security/AccountPageKit.h"

namespace {

using varsk::AccountPageKit;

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
  for (const Case& c :
       {Case{"246810", 246810}, Case{"012345", 12345}, Case{"000000", 0}, Case{"", 0},
        Case{"12ab34", 12}, Case{"ab1234", 0}, Case{" 42", 42}, Case{"-7", -7},
        Case{"99999999999", INT_MAX}, Case{"-99999999999", INT_MIN}}) {
    EXPECT_EQ(AccountPageKit::codeValue(c.text), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
