// The console without a terminal: a script, a pipe, a file of commands.

#include "tests/console/console_fixture.h"

namespace {

TEST_F(ConsoleTest, AScriptRunsAFlowAndHidesWhatGoesIntoSecureFields) {
  std::ostringstream err;
  auto script = writeScript(
      "# logs in\n"
      "tap 登录\n"
      "\n"
      "type 账号 demo\n"
      "type 密码 demo1234\n"
      "tap 登录\n"
      "expect 欢迎 demo\n"
      "quit\n"
      "tab 2\n");
  EXPECT_EQ(console.runScript(script, err), 0) << err.str();
  std::string text = printed();
  EXPECT_THAT(text, StartsWith("> tap 登录\nnavigation: [back.png] \"账号登录\" [call.png]\n"));
  EXPECT_THAT(text, HasSubstr("> type 账号 demo\n"));
  EXPECT_THAT(text, HasSubstr("> type 密码 ********\n"));
  EXPECT_THAT(text, Not(HasSubstr("demo1234")));
  EXPECT_THAT(text, EndsWith("> expect 欢迎 demo\n> quit\n"));
  EXPECT_EQ(app->tabs->selectedIndex(), 0) << "nothing runs after quit";
  EXPECT_EQ(err.str(), "");
}

// What goes into a field not on screen is a secret when the field's name reads as a password's:
// it stays out of the history and a script's echo.
TEST_F(ConsoleTest, APasswordTypedForAFieldNotOnScreenIsASecret) {
  for (const auto& [line, secret] : std::vector<std::pair<std::string, bool>>{
           {"type 密码 newpass88", true},
           {"type 新密码 newpass88", true},
           {"type \"确认密码\" newpass88", true},
           {"type Password newpass88", true},
           {"type #pwd newpass88", true},
           {"type 账号 demo", false},
           {"tap 密码", false},
           {"peer login alice alice2024", true},
       })
    EXPECT_EQ(console.carriesSecret(line), secret) << line;
  std::ostringstream err;
  EXPECT_EQ(console.runScript(writeScript("type 新密码 newpass88\n"), err), 1);
  EXPECT_THAT(printed(), StartsWith("> type 新密码 ********\n"));
  EXPECT_THAT(err.str(), Not(HasSubstr("newpass88")));
}

TEST_F(ConsoleTest, AScriptStopsAtTheFirstCommandThatCannotBeDone) {
  std::ostringstream err;
  auto script = writeScript("tab 资讯\ntap 注册\ntab 1\n");
  EXPECT_EQ(console.runScript(script, err), 1);
  EXPECT_EQ(err.str(),
            script.string() + ":2: tap 注册: nothing with the text \"注册\" on screen\n");
  EXPECT_EQ(app->tabs->selectedIndex(), 1);

  EXPECT_EQ(console.runScript(home() / "missing.txt", err), 2);

  // A long line is quoted in part, in the report as in the failure.
  std::string name;
  for (int i = 0; i < 150; ++i) name += "字";
  err.str("");
  script = writeScript("tap " + name + "\n");
  EXPECT_EQ(console.runScript(script, err), 1);
  const std::string hundred = name.substr(0, 300);
  EXPECT_EQ(err.str(), script.string() + ":1: tap " + name.substr(0, 288) +
                           "… (154 characters): nothing with the text \"" + hundred +
                           "…\" (150 characters) on screen\n");
}

// Writes `input` into a pipe (closed after it) and hands the console its reading end.
int interactWith(console::Console& console, const std::string& input) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  if (write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return -1;
  close(fds[1]);
  int status = console.interact(fds[0]);
  close(fds[0]);
  return status;
}

TEST_F(ConsoleTest, TakesCommandsFromAPipeUntilQuit) {
  EXPECT_EQ(interactWith(console, "tab 2\n\ntap 注册\nquit\ntab 1\n"), 0);
  EXPECT_EQ(app->tabs->selectedIndex(), 1) << "a failed command does not end the session";
  std::string text = printed();
  EXPECT_THAT(text, HasSubstr("failed: nothing with the text \"注册\" on screen\n"));
  EXPECT_THAT(text, HasSubstr("> tab 2\n")) << "piped commands are echoed as a script's are";
  EXPECT_THAT(text, HasSubstr("> tap 注册\n"));
  EXPECT_TRUE(console.quitting());
}

// A pipe handed to the console is shared with whoever else holds it: the console reads it
// without making it non-blocking.
TEST_F(ConsoleTest, LeavesThePipeItReadsAsItFoundIt) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int flags = fcntl(fds[0], F_GETFL);
  ASSERT_EQ(write(fds[1], "tab 2\nquit\n", 11), 11);
  EXPECT_EQ(console.interact(fds[0]), 0);
  EXPECT_EQ(fcntl(fds[0], F_GETFL), flags);
  close(fds[0]);
  close(fds[1]);
  printed();
}

TEST_F(ConsoleTest, TakesCommandsFromAFileUntilItEnds) {
  auto script = writeScript("tab 2\ntab 1\ntab 2");
  int fd = ::open(script.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(console.interact(fd), 0);
  close(fd);
  EXPECT_EQ(app->tabs->selectedIndex(), 1) << "the last line counts without its line end";
  EXPECT_FALSE(console.quitting());
}

}  // namespace
