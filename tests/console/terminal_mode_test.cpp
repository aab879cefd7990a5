// The console on a terminal: the line editor, its history, what the app does meanwhile.

#include "tests/console/console_fixture.h"

namespace {

// Nor does a line that was no command, which may hold one (a login mistyped as a command): the
// arrows recall it for the session, to mend it.
TEST_F(TerminalTest, NoPasswordGoesToTheHistory) {
  std::ostringstream answers;
  console::Console atTerminal(answers, 0.5);
  std::thread player([this] {
    for (const char* line : {"peer login alice alice2024", "peer   login bob \"bob pw\"",
                             "type 密码 newpass88", "login demo demo1234", "tab 1"}) {
      ASSERT_TRUE(shows("> ", 1));
      keys(std::string(line) + "\r");
      ASSERT_TRUE(shows(line));
    }
    keys("\x1b[A\x1b[A");
    ASSERT_TRUE(shows("login demo demo1234", 2));
    keys("\rquit\r");
  });
  EXPECT_EQ(atTerminal.interact(slave_), 0);
  player.join();
  auto history = platform::readFile(platform::Sandbox::library() / "varsk-box_history");
  ASSERT_TRUE(history);
  EXPECT_THAT(*history, HasSubstr("tab 1"));
  EXPECT_THAT(*history, AllOf(Not(HasSubstr("alice2024")), Not(HasSubstr("bob pw")),
                              Not(HasSubstr("newpass88")), Not(HasSubstr("demo1234"))));
  EXPECT_EQ(occurrences(answers.str(), "unknown command \"login\""), 2) << "recalled and entered";
}

// The history keeps the last 500 lines: one line more drops the oldest.
TEST_F(TerminalTest, TheHistoryKeepsTheLast500Lines) {
  const auto file = platform::Sandbox::library() / "varsk-box_history";
  for (int kept : {499, 500}) {
    std::string lines;
    for (int i = 0; i < kept; ++i) lines += "tab " + std::to_string(i) + "\n";
    ASSERT_TRUE(platform::writeFileAtomically(file, lines));
    std::ostringstream answers;
    console::Console atTerminal(answers, 0.5);
    std::thread player([this, kept] {
      ASSERT_TRUE(shows("> ", kept == 499 ? 1 : 2));
      keys("quit\r");
    });
    EXPECT_EQ(atTerminal.interact(slave_), 0);
    player.join();
    auto history = platform::split(platform::readFile(file).value_or(""), "\n");
    if (!history.empty() && history.back().empty()) history.pop_back();
    ASSERT_EQ(history.size(), 500u) << kept;
    EXPECT_EQ(history.front(), kept == 499 ? "tab 0" : "tab 1") << kept;
    EXPECT_EQ(history.back(), "quit") << kept;
  }
}

TEST_F(TerminalTest, LinesAreRecalledAndWhatTheAppDoesMeanwhileShowsAboveTheLineBeingTyped) {
  std::ostringstream answers;
  console::Console atTerminal(answers, 0.5);
  // A note that comes once the player has begun the next line, however long the commands
  // before took: a poll that is no one-shot timer holds no command.
  std::atomic<bool> typing = false;
  auto note = platform::make<platform::Label>(platform::Rect(10, 420, 200, 30));
  platform::Window::keyWindow()->addSubview(note);
  auto poll = platform::Timer::scheduled(0.05, true, [&](platform::Timer&) {
    if (typing && note->text().empty()) note->setText("新消息");
  });
  std::thread player([this, &typing] {
    ASSERT_TRUE(shows("> ", 1));
    keys("tab 2\r");
    ASSERT_TRUE(shows("> ", 2));
    keys("tab 1\r");
    ASSERT_TRUE(shows("> ", 3));
    keys("tap 登录\r");
    ASSERT_TRUE(shows("> ", 4));
    keys("type 账号 fan\r");
    ASSERT_TRUE(shows("> ", 5));
    keys("type 密码 s3cret\r");
    ASSERT_TRUE(shows("> ", 6));
    keys("tap 登录\r");
    ASSERT_TRUE(shows("> ", 7));
    // The note comes while the player types the next line.
    keys("wai");
    ASSERT_TRUE(shows("wai"));
    typing = true;
    ASSERT_TRUE(shows("+ \"新消息\""));
    // The half-typed line is still there: finish it.
    keys("t 0\r");
    ASSERT_TRUE(shows("> ", 9));
    keys("back\r");
    ASSERT_TRUE(shows("> ", 10));
    // Seven lines back: "tab 2" again, for the password line is not kept.
    keys("\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A\r");
    ASSERT_TRUE(shows("> ", 11));
    keys("quit\r");
  });
  EXPECT_EQ(atTerminal.interact(slave_), 0);
  player.join();
  poll->invalidate();
  const std::string shown = terminal();
  const auto came = shown.find("+ \"新消息\"");
  ASSERT_NE(came, std::string::npos);
  const auto meanwhile = shown.rfind("~ meanwhile:", came);
  ASSERT_NE(meanwhile, std::string::npos);
  const std::string change = shown.substr(meanwhile, shown.find("> ", meanwhile) - meanwhile);
  EXPECT_THAT(change, Not(HasSubstr("[登录]"))) << "not the whole screen again";
  EXPECT_THAT(shown.substr(came), HasSubstr("> wai")) << "the half-typed line is drawn again";
  EXPECT_THAT(answers.str(), Not(HasSubstr("failed"))) << answers.str();
  EXPECT_EQ(app->tabs->selectedIndex(), 1) << "the recalled line switched the tab";
  auto history = platform::readFile(platform::Sandbox::library() / "varsk-box_history");
  ASSERT_TRUE(history);
  EXPECT_THAT(*history, HasSubstr("type 账号 fan"));
  EXPECT_THAT(*history, Not(HasSubstr("s3cret"))) << "what goes into a secure field stays out";
}

}  // namespace
