// Suggestions and completion: what Tab offers and the name a slip of the keys meant.

#include "tests/console/console_fixture.h"

#include "platform/ui/TapGestureRecognizer.h"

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

// Only what can be typed: a text of two lines by each line, and no picture by the size the
// screen gives one that came over the network, whose #id names it.
TEST_F(ConsoleTest, TabOffersOnlyWhatCanBeTyped) {
  auto* screen = app->tabs->selectedViewController()->view().get();
  auto badge = platform::make<platform::Label>(platform::Rect(10, 100, 20, 40));
  badge->setNumberOfLines(2);
  badge->setText("综\r合");
  badge->setUserInteractionEnabled(true);
  badge->addGestureRecognizer(
      std::make_shared<platform::TapGestureRecognizer>([](platform::TapGestureRecognizer&) {}));
  screen->addSubview(badge);
  platform::BitmapContext drawn({128, 128}, 1, true);
  drawn.fillRect(platform::Rect(0, 0, 128, 128), platform::Color::whiteColor());
  auto head = platform::make<platform::ImageView>(platform::Rect(10, 200, 64, 64));
  head->setImage(platform::Image::fromData(drawn.makeImage()->pngData()));
  head->setAccessibilityIdentifier("headImg");
  screen->addSubview(head);
  ASSERT_THAT(run("screen"), HasSubstr("picture 128x128 #headImg\n"));
  for (const char* command : {"tap ", "expect "}) {
    EXPECT_THAT(console.completions(command, "综"), ElementsAre("综")) << command;
    EXPECT_THAT(console.completions(command, "合"), ElementsAre("合")) << command;
    EXPECT_THAT(console.completions(command, "1"), ElementsAre()) << command;
    EXPECT_THAT(console.completions(command, "#h"), ElementsAre("#headImg")) << command;
  }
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
