/*
 * Checks how the console reads what is typed and how it is started. A typed line is split into a
 * command word and the rest, and argument readers turn the rest into text, a word and text, a row
 * path, seconds or a coordinate. Each reader's result either holds a value, reached by * or ->, or
 * carries an error text that the tests compare word for word. The options tests build an argv with
 * the local parse helper and read back the service settings that parseOptions produces through
 * settingOf.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/login/LoginSettings.h"
#include "app/service/ServiceSettings.h"
#include "console/CommandLine.h"
#include "console/ConsoleOptions.h"
#include "encyclopedia/rank/RankPageSettings.h"
#include "im/SocketGCDUDPClient.h"

using namespace console;

namespace {

// Blanks and tabs around the line are dropped, and so is the run of blanks after the command word,
// but blanks inside the rest are kept. An empty line gives an empty name rather than an error.
TEST(CommandLineTest, CutsTheCommandWordFromTheRest) {
  auto line = splitCommand("  tap   进入 游戏 \t");
  EXPECT_EQ(line.name, "tap");
  EXPECT_EQ(line.rest, "进入 游戏");
  EXPECT_EQ(splitCommand("back").rest, "");
  EXPECT_EQ(splitCommand("").name, "");
}

TEST(CommandLineTest, TextArguments) {
  struct Case {
    std::string typed;
    std::string text;  // what the command gets; empty with `error` set when it is refused
    std::string error;
  };
  for (const auto& c : std::vector<Case>{
           {"登录", "登录", ""},
           {" 立即 登录 ", "立即 登录", ""},
           {"\"  两端空白 \"", "  两端空白 ", ""},
           {"\"\"", "", ""},
           {R"("a\"b\\c\n")", "a\"b\\c\n", ""},
           {R"("keeps \d")", "keeps \\d", ""},
           {"\"open", "", "a quote is not closed"},
           {"\"a\" b", "", "text after the closing quote"},
           {"a \"b\"", "a \"b\"", ""},
       }) {
    auto parsed = textArgument(c.typed);
    EXPECT_EQ(parsed.error, c.error) << c.typed;
    // The value is read only where the case expects it to be accepted.
    if (c.error.empty()) {
      EXPECT_EQ(*parsed, c.text) << c.typed;
    }
  }
}

TEST(CommandLineTest, AWordThenText) {
  struct Case {
    std::string typed;
    std::string word, text, error;
  };
  // The first word may be quoted so that it can hold blanks, or be empty as in "". The text after
  // it is trimmed, and decoded when quoted.
  for (const auto& c : std::vector<Case>{
           {"账号 demo", "账号", "demo", ""},
           {"账号   two words ", "账号", "two words", ""},
           {"\"Tolven 账号\" demo", "Tolven 账号", "demo", ""},
           {"\"\" demo1234", "", "demo1234", ""},
           {"密码 \"demo1234\\n\"", "密码", "demo1234\n", ""},
           {"#pwd x", "#pwd", "x", ""},
           {"\"a\"b c", "", "", "no blank after the closing quote"},
           {"\"a b", "", "", "a quote is not closed"},
       }) {
    auto parsed = wordAndText(c.typed);
    EXPECT_EQ(parsed.error, c.error) << c.typed;
    // A refused case has no pair to read.
    if (!c.error.empty()) continue;
    EXPECT_EQ(parsed->first, c.word) << c.typed;
    EXPECT_EQ(parsed->second, c.text) << c.typed;
  }
}

TEST(CommandLineTest, NumbersRowsSecondsAndCoordinates) {
  EXPECT_EQ(*indexPathArgument("7"), std::make_pair(0, 7));
  EXPECT_EQ(*indexPathArgument("2.13"), std::make_pair(2, 13));
  // A bare N is row N of section 0. Signs, empty parts, a third part, a comma and a number too
  // large for an int are all refused.
  for (const char* bad : {"", "x", "-1", "+1", "1.", ".2", "1.2.3", "1,2", "99999999999"})
    EXPECT_FALSE(indexPathArgument(bad)) << bad;

  EXPECT_EQ(*secondsArgument("0.25"), 0.25);
  EXPECT_EQ(*secondsArgument("15"), 15);
  EXPECT_EQ(*secondsArgument("0"), 0);
  // Seconds must be finite and not negative, and a unit suffix such as "1s" is refused.
  for (const char* bad : {"", "-1", "nan", "inf", "1s"}) EXPECT_FALSE(secondsArgument(bad)) << bad;

  EXPECT_EQ(*coordinateArgument("31.2304, 121.4737"), std::make_pair(31.2304, 121.4737));
  EXPECT_EQ(*coordinateArgument("-33.9,18.4"), std::make_pair(-33.9, 18.4));
  // The poles and the date line themselves are places; a hair beyond is none.
  EXPECT_EQ(*coordinateArgument("90,180"), std::make_pair(90.0, 180.0));
  EXPECT_EQ(*coordinateArgument("-90,-180"), std::make_pair(-90.0, -180.0));
  // The test needs exactly two parts, with the bounds ±90 and ±180 included.
  for (const char* bad : {"31.2", "a,b", "91,0", "0,181", "90.001,0", "0,-180.001", "31.2,121.4,0"})
    EXPECT_FALSE(coordinateArgument(bad)) << bad;
}

// parseOptions expects the program name first. The char pointers point into args, which lives
// until the call returns.
Parsed<ConsoleOptions> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "varsk-box");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return parseOptions(static_cast<int>(argv.size()), argv.data());
}

// Settings are matched by the address of the Setting object. When nothing matches, the result is
// "(unset)", so a failing check prints something readable.
std::string settingOf(const ConsoleOptions& options, const varsk::Setting& setting) {
  std::string value = "(unset)";
  for (const auto& [s, v] : options.settings)
    if (s == &setting) value = v;
  return value;
}

// Each port in the JSON becomes a local address. The static port serves both the advert base URL
// and the activity host, which has no scheme. The login port is split into a host setting and a
// port setting.
TEST(ConsoleOptionsTest, PointsTheAppAtTheSimulatedServices) {
  auto options =
      parse({"--home", "/tmp/h", "--script=flow.txt", "--settle", "0.1", "--sim-ports",
             R"({"service":40001,"static":40002,"login":40003,"im":40004,"im_lookup":40005})"});
  ASSERT_TRUE(options) << options.error;
  EXPECT_EQ(options->home->string(), "/tmp/h");
  EXPECT_EQ(options->script->string(), "flow.txt");
  EXPECT_EQ(options->settleSeconds, 0.1);
  EXPECT_FALSE(options->verbose);
  EXPECT_TRUE(parse({"--verbose"})->verbose);
  EXPECT_EQ(parse({})->settleSeconds, 10) << "the bound of the wait after each command";
  EXPECT_EQ(settingOf(*options, varsk::kServiceBaseUrl), "http://127.0.0.1:40001");
  EXPECT_EQ(settingOf(*options, varsk::kAdvertHostBaseUrl), "http://127.0.0.1:40002");
  EXPECT_EQ(settingOf(*options, varsk::kActivityWebHost), "127.0.0.1:40002");
  EXPECT_EQ(settingOf(*options, varsk::kLoginHost), "127.0.0.1");
  EXPECT_EQ(settingOf(*options, varsk::kLoginPort), "40003");
  EXPECT_EQ(settingOf(*options, varsk::kImLookupPort), "40005");

  // Both "--x value" and "--x=value" are accepted. A trailing slash on --service is dropped.
  options = parse(
      {"--service", "http://10.0.0.2:8380/", "--im-lookup=7000", "--login", "login.example:3100"});
  ASSERT_TRUE(options);
  EXPECT_EQ(settingOf(*options, varsk::kServiceBaseUrl), "http://10.0.0.2:8380");
  EXPECT_EQ(settingOf(*options, varsk::kImLookupPort), "7000");
  EXPECT_EQ(settingOf(*options, varsk::kLoginHost), "login.example");
  EXPECT_EQ(settingOf(*options, varsk::kLoginPort), "3100");
}

TEST(ConsoleOptionsTest, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  for (const auto& c : std::vector<Case>{
           {{"--home"}, "--home needs a value"},
           {{"--loud"}, "unknown option --loud"},
           {{"script.txt"}, "unexpected argument script.txt"},
           {{"--service", "127.0.0.1:8380"}, "--service needs an http:// address"},
           {{"--settle", "-1"}, "--settle: not a number of seconds: \"-1\""},
           {{"--login", "3100"}, "--login needs HOST:PORT"},
           {{"--login", ":3100"}, "--login needs HOST:PORT"},
           {{"--login", "host:http"}, "--login needs HOST:PORT"},
           {{"--im-lookup", "127.0.0.1:6605"}, "--im-lookup needs a port"},
           {{"--im-lookup", "70000"}, "--im-lookup needs a port"},
           {{"--sim-ports", "8380"}, "--sim-ports needs maker-sim's JSON line"},
           {{"--sim-ports", R"({"service":0})"}, "--sim-ports: bad port for service"},
           {{"--sim-ports", R"({"service":"8380"})"}, "--sim-ports: bad port for service"},
           {{"--fast-clock"}, "--fast-clock runs only a --script"},
       }) {
    // Every case must be refused with exactly this text. Ports in --sim-ports must be JSON numbers
    // other than 0, and 70000 is out of the port range.
    auto options = parse(c.args);
    EXPECT_FALSE(options) << c.args.front();
    EXPECT_EQ(options.error, c.error);
  }
}

}  // namespace
