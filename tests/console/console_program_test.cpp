// The whole program, on the system clock.

#include "tests/console/console_fixture.h"

namespace {

// The whole program, on the system clock.
class ConsoleProgramTest : public testsupport::SandboxTest {
 protected:
  // Puts "varsk-box" in front as argv[0] and points argv into the strings of args. The strings
  // must not be resized after that, and they live for the whole call because args is a by-value
  // parameter. Each launch gets a fresh SampleAppDelegate from the factory, and the program writes
  // to this fixture's out and err.
  int runProgram(std::vector<std::string> args) {
    args.insert(args.begin(), "varsk-box");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return console::runProgram(
        static_cast<int>(argv.size()), argv.data(),
        [] { return std::make_shared<testsupport::SampleAppDelegate>(); }, out, err);
  }
  // Every call writes to the same home()/flow.txt, replacing what an earlier call wrote.
  std::filesystem::path script(const std::string& text) {
    auto path = home() / "flow.txt";
    std::ofstream(path) << text;
    return path;
  }
  std::ostringstream out, err;
};

// On success the program switches the sandbox to the given home, leaves the run loop on real time,
// prints the sandbox and services lines before the home screen, and leaves auto-answering of the
// payment app turned off.
TEST_F(ConsoleProgramTest, RunsAScriptInTheSandboxItIsGiven) {
  auto sandbox = home() / "box";
  EXPECT_EQ(runProgram({"--home", sandbox.string(), "--settle", "0.05", "--script",
                        script("tab 资讯\nexpect 新闻 1\n").string()}),
            0)
      << err.str();
  EXPECT_EQ(platform::Sandbox::home(), sandbox);
  EXPECT_FALSE(platform::RunLoop::main().isManual());
  EXPECT_THAT(out.str(),
              StartsWith("sandbox: " + sandbox.string() +
                         "\nservices: http://127.0.0.1:8380, login host 127.0.0.1:3100 (no "
                         "--sim-ports given: start maker-sim and pass its ready line to use the "
                         "simulated services)\n" +
                         kHomeScreen))
      << "without the sim's ports it says where requests go";
  EXPECT_FALSE(
      platform::ServiceSettings::shared().flag(platform::PaymentApp::kAutoAnswerSetting, true))
      << "the player answers the payment app";
}

TEST_F(ConsoleProgramTest, TheAppsDebugLinesGoToTheSandboxUnlessVerbose) {
  auto sandbox = home() / "box";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(runProgram({"--home", sandbox.string(), "--script", script("quit\n").string()}), 0);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), Not(HasSubstr("sample: launched")));
  EXPECT_THAT(out.str(), Not(HasSubstr("sample: launched")));
  auto log = platform::readFile(console::logFile());
  ASSERT_TRUE(log) << console::logFile();
  EXPECT_THAT(*log, HasSubstr("sample: launched\n"));
  // The log file may be read and written only by its owner.
  EXPECT_EQ(std::filesystem::status(console::logFile()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  ::testing::internal::CaptureStderr();
  // With --verbose, the app's lines go to stderr, and no log file is created in the new sandbox
  // "loud".
  EXPECT_EQ(runProgram({"--home", (home() / "loud").string(), "--verbose", "--script",
                        script("quit\n").string()}),
            0);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("sample: launched\n"));
  EXPECT_FALSE(std::filesystem::exists(console::logFile()));
}

// The exit status is 1 when a script line fails, 2 when the script is missing or an option is
// unknown, and 0 for --help. A missing script launches nothing.
TEST_F(ConsoleProgramTest, ExitStatusSaysHowItWent) {
  EXPECT_EQ(runProgram({"--home", (home() / "a").string(), "--settle", "0", "--script",
                        script("tab 4\n").string()}),
            1);
  // A failing line is reported as script path, line number, the command, then the reason.
  EXPECT_EQ(err.str(),
            (home() / "flow.txt").string() +
                ":1: tab 4: there is no tab 4: the tab bar has tabs 1 to 3 (首页 资讯 更多)\n");
  err.str("");
  out.str("");
  EXPECT_EQ(runProgram({"--script", (home() / "none.txt").string()}), 2);
  EXPECT_EQ(out.str(), "") << "nothing is launched";
  EXPECT_EQ(runProgram({"--bogus"}), 2);
  EXPECT_THAT(err.str(), EndsWith("varsk-box: unknown option --bogus (see --help)\n"));
  EXPECT_EQ(runProgram({"--help"}), 0);
  EXPECT_THAT(out.str(), StartsWith("Usage: varsk-box [options]\n"));
}

}  // namespace
