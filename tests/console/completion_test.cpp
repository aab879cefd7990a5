// Suggestions and completion: what Tab offers and the name a slip of the keys meant.

#include "tests/console/console_fixture.h"

namespace {

TEST_F(ConsoleTest, TabCompletesWhatThePlayerCanName) {
  ASSERT_TRUE(act("tab 更多"));
  EXPECT_THAT(console.completions("tap ", "资"), ElementsAre("资讯")) << "a tab title";
  EXPECT_THAT(console.completions("tap ", "fun_"), ElementsAre("fun_1.png", "fun_2.png"));
  EXPECT_THAT(console.completions("tap ", "#sc"), ElementsAre("#scanTile"));
  EXPECT_THAT(console.completions("tap ", "消息"), ElementsAre("消息提醒"));
  EXPECT_THAT(console.completions("tap ", "我们"), ElementsAre("我们都会看"))
      << "a line of a label of two";
  EXPECT_THAT(console.completions("tap ", "物"), ElementsAre("物理")) << "a segment";
  EXPECT_THAT(console.completions("", "swi"), ElementsAre("switch"));
}

// After a command, Tab offers what that command takes, not every name on screen.
TEST_F(ConsoleTest, TabCompletesWhatEachCommandTakes) {
  ASSERT_TRUE(act("tab 更多"));
  struct Case {
    std::string before, word;
    std::vector<std::string> offered;
  };
  for (const auto& c : std::vector<Case>{
           {"tab ", "", {"首页", "资讯", "更多"}},
           {"row ", "1", {"1", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19"}},
           {"row 1", "", {}},
           {"switch ", "", {"1", "消息提醒"}},
           {"wait ", "", {}},
           {"network ", "W", {"WIFI"}},
           {"tap ", "视频", {"视频A", "视频B"}},
       })
    EXPECT_THAT(console.completions(c.before, c.word), ElementsAreArray(c.offered))
        << c.before << c.word;
  ASSERT_TRUE(act("tab 1"));
  ASSERT_TRUE(act("tap 登录"));
  EXPECT_THAT(console.completions("type ", ""), ElementsAre("#pwd", "密码", "账号"));
  EXPECT_THAT(console.completions("type 账号 ", ""), ElementsAre()) << "the text is the player's";
}

}  // namespace
