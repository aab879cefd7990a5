// The snapshot helper's report of a mismatch: the lines that differ, not the two whole texts.
#include <cstdlib>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/Snapshot.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::lineDiff;

// "line 1\n" to "line N\n".
std::string numbered(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(SnapshotDiff, ShowsOnlyTheChangedLinesWithTheirContext) {
  struct Case {
    const char* name;
    std::string expected;
    std::string actual;
    const char* diff;
  };
  std::string changed = numbered(12);
  changed.replace(changed.find("line 6\n"), 7, "line six\n");
  std::string twoApart = changed;
  twoApart.replace(twoApart.find("line 12\n"), 8, "");
  std::string twoNear = changed;
  twoNear.replace(twoNear.find("line 8\n"), 7, "");
  const Case cases[] = {
      {"the same", numbered(3), numbered(3), ""},
      {"one line changed", numbered(12), changed,
       "@@ line 4 @@\n  line 4\n  line 5\n- line 6\n+ line six\n  line 7\n  line 8\n"},
      {"a line added at the end", numbered(3), numbered(4),
       "@@ line 2 @@\n  line 2\n  line 3\n+ line 4\n"},
      {"a line gone at the start", numbered(4), numbered(4).substr(7),
       "@@ line 1 @@\n- line 1\n  line 2\n  line 3\n"},
      {"changes far apart", numbered(12), twoApart,
       "@@ line 4 @@\n  line 4\n  line 5\n- line 6\n+ line six\n  line 7\n  line 8\n"
       "@@ line 10 @@\n  line 10\n  line 11\n- line 12\n"},
      {"changes near each other", numbered(12), twoNear,
       "@@ line 4 @@\n  line 4\n  line 5\n- line 6\n+ line six\n  line 7\n- line 8\n  line 9\n"
       "  line 10\n"},
      {"the last newline missing", numbered(2), "line 1\nline 2",
       "@@ line 1 @@\n  line 1\n- line 2\n+ line 2\n\\ no newline at the end\n"},
      {"from nothing", "", "a\n", "@@ line 1 @@\n+ a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lineDiff(c.expected, c.actual), c.diff);
  }
}

TEST(SnapshotDiff, AMismatchReportsTheDiffNotBothTexts) {
  if (std::getenv("VARSK_UPDATE_SNAPSHOTS"))
    GTEST_SKIP() << "rewriting snapshots would store the mismatch";
  std::string actual = numbered(12);
  actual.replace(actual.find("line 6\n"), 7, "line six\n");
  const auto result = testsupport::matchesSnapshot(__FILE__, "SnapshotDiff_twelveLines", actual);
  ASSERT_FALSE(result);
  EXPECT_THAT(result.message(), HasSubstr("- line 6\n+ line six\n"));
  EXPECT_THAT(result.message(), Not(HasSubstr("line 1\n"))) << "far from the change";
  EXPECT_THAT(result.message(), Not(HasSubstr("line 12")));
  EXPECT_TRUE(testsupport::matchesSnapshot(__FILE__, "SnapshotDiff_twelveLines", numbered(12)));
}

}  // namespace
