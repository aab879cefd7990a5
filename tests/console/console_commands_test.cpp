// The commands: what each does for the player and says when it cannot, and help.

#include "tests/console/console_fixture.h"

#include "platform/ui/TapGestureRecognizer.h"

namespace {

// Each action prints the whole screen it leads to, so the login page is compared line for line.
TEST_F(ConsoleTest, ShowsTheScreenAtLaunchAndAfterEveryAction) {
  EXPECT_EQ(launched, kHomeScreen);
  EXPECT_EQ(run("tap 登录"),
            "navigation: [back.png] \"账号登录\" [call.png]\n"
            "picture icon-Account.png\n"
            "field (placeholder \"账号\")\n"
            "field (placeholder \"密码\") #pwd\n"
            "[登录]\n"
            "\"记住密码\"\n"
            "switch off\n");
  EXPECT_THAT(run("type 账号 demo"), HasSubstr("field \"demo\" (editing)\n"));
  // The quoted text decodes to demo1234 followed by a newline, yet the field shows only 8 bullets,
  // one for each character before the newline.
  EXPECT_THAT(run("type #pwd \"demo1234\\n\""), HasSubstr("field \"••••••••\" (editing) #pwd\n"));
  run("tap 登录");
  EXPECT_EQ(run("expect 欢迎 demo"), "") << "a met expectation prints nothing";
  EXPECT_THAT(run("back"), StartsWith(kHomeScreen));

  // Rows are named section.row and counted from 0, while their titles count from 1. After pull and
  // more, row 0.10 reads "新闻 11", and row 12 opens "新闻 13".
  EXPECT_THAT(run("tab 资讯"), HasSubstr("  row 0.0: \"新闻 1\" >\n"));
  ASSERT_TRUE(act("pull"));
  EXPECT_THAT(run("more"), HasSubstr("  row 0.10: \"新闻 11\" >\n"));
  EXPECT_EQ(run("row 12"), "navigation: [‹ 资讯] \"新闻 13\"\n");
  ASSERT_TRUE(act("back"));
  ASSERT_TRUE(act("tab 1"));
  // Tabs are typed counting from 1, but selectedIndex counts from 0, so tab 1 is index 0.
  EXPECT_EQ(app->tabs->selectedIndex(), 0);
  // A wait that changes nothing still prints the screen.
  EXPECT_EQ(run("wait 0.5"), kHomeScreen);
}

TEST_F(ConsoleTest, SaysWhyACommandCannotBeDone) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "字";
  struct Case {
    std::string line;
    std::string said;  // all that is printed: the screen, unchanged, is not shown again
  };
  // The deep string nests 100000 brackets, far past the 256-level limit. Quoted input is cut at
  // 100 characters, followed by … and the full count. A byte that breaks UTF-8 is counted from 1:
  // "tap ab" fills 6 bytes, so \xff is byte 7. Likewise "tap 查" fills 7 bytes, so the cut sequence
  // starts at byte 8.
  for (const auto& c : std::vector<Case>{
           {"tap 注册", "failed: nothing with the text \"注册\" on screen"},
           {"tap #nothing", "failed: nothing with the id #nothing on screen"},
           {"alert 知道了", "failed: no alert or action sheet on screen"},
           {"type 邮箱 x", "failed: no field \"邮箱\" on screen"},
           {"row 3.0", "failed: no table on screen"},
           {"page 1", "failed: no paged view on screen"},
           {"expect 欢迎", "failed: \"欢迎\" did not show on screen within 10 s"},
           {"pay 9000", "failed: no order waits in the payment app"},
           {"share qq", "failed: no share sheet is open"},
           {"scan VRKDEMOQRKEY0001", "failed: no camera is running to read the code"},
           {"tap", "usage: tap TEXT|#ID|PLACE"},
           {"type 账号", "usage: type FIELD TEXT"},
           {"type \"账号 \"", "usage: type FIELD TEXT"},
           {"row x", "usage: row N|S.R (not a number from 0 on: \"x\")"},
           {"wait soon", "usage: wait SECONDS (not a number of seconds: \"soon\")"},
           {"tap \"登录", "usage: tap TEXT|#ID|PLACE (a quote is not closed)"},
           {"push {\"aps\":", "usage: push [tap] JSON (the payload must be a JSON object)"},
           {"push {\"aps\":" + deep + "}",
            "usage: push [tap] JSON (JSON nested deeper than 256 levels)"},
           {"set payment.resultStatus " + deep,
            "usage: set KEY VALUE (JSON nested deeper than 256 levels)"},
           {"network 5G", "usage: network TYPE (WIFI, 4G, 3G, 2G, none or unknown)"},
           {"location 120,30",
            "usage: location LAT,LON (latitude must be within ±90 and "
            "longitude within ±180)"},
           {"wait 601", "usage: wait SECONDS (at most 600 s)"},
           {"shot screen.jpg",
            "usage: shot FILE.png (the picture is PNG: give a FILE ending in .png)"},
           {"dance", "failed: unknown command \"dance\" (help lists the commands)"},
           // Slips of the keys are answered with what was likely meant.
           {"tapp 登录", "failed: unknown command \"tapp\"; did you mean tap?"},
           {"tap 登陆", "failed: nothing with the text \"登陆\" on screen; did you mean 登录?"},
           {"tab 咨讯", "failed: there is no tab \"咨讯\"; did you mean 资讯?"},
           // Input the console cannot use: quoted up to 100 characters, not UTF-8 said as such.
           {"tap " + hundred, "failed: nothing with the text \"" + hundred + "\" on screen"},
           {"tap " + hundred + "字",
            "failed: nothing with the text \"" + hundred + "…\" (101 characters) on screen"},
           {"row " + hundred + "字",
            "usage: row N|S.R (not a number from 0 on: \"" + hundred + "…\" (101 characters))"},
           {"tap ab\xff", "failed: the line is not UTF-8 at byte 7"},
           {"tap 查\xe6\x9f", "failed: the line is not UTF-8 at byte 8"},
       }) {
    // Every line here is refused, and what it prints is exactly the reason.
    EXPECT_FALSE(console.execute(c.line)) << c.line;
    EXPECT_EQ(printed(), c.said + "\n") << c.line;
  }
  // No refused line moved the tab bar.
  EXPECT_EQ(app->tabs->selectedIndex(), 0);
  // A comment line and a blank line succeed and print nothing.
  EXPECT_TRUE(console.execute("# a comment"));
  EXPECT_TRUE(console.execute("   "));
  EXPECT_EQ(printed(), "");
}

// A number the player types counts what the screen counts as the screen does: pages as "pages 2
// of 4" does, tabs and switches from 1 in the screen's order; one past the end names the range.
TEST_F(ConsoleTest, NumbersCountAsTheScreenCountsThem) {
  // A content width of 1280 over a width of 320 gives 4 pages. Numbers far beyond any int, and a
  // tab number of 101 digits, are still named as typed, the latter cut to 100 characters.
  auto strip = platform::make<platform::ScrollView>(platform::Rect(0, 200, 320, 100));
  strip->setContentSize({1280, 100});
  strip->setPagingEnabled(true);
  app->tabs->selectedViewController()->view()->addSubview(strip);
  struct Case {
    std::string line, said;
  };
  for (const auto& c : std::vector<Case>{
           {"page 4", "pages 4 of 4\n"},
           {"page 1", "pages 1 of 4\n"},
           {"page 5", "failed: there is no page 5: the paged view has pages 1 to 4\n"},
           {"page 0", "failed: there is no page 0: the paged view has pages 1 to 4\n"},
           {"page 99999999999999999999",
            "failed: there is no page 99999999999999999999: the paged view has pages 1 to 4\n"},
           {"tab " + std::string(101, '1'), "failed: there is no tab " + std::string(100, '1') +
                                                "… (101 characters): the tab bar has tabs 1 to 3 "
                                                "(首页 资讯 更多)\n"},
           {"page",
            "usage: page N (N from 1, as the screen counts pages: \"pages 2 of 4\" is page 2)\n"},
           {"tab 3", "tabs: 首页 资讯 [更多]\n"},
           {"tab 4", "failed: there is no tab 4: the tab bar has tabs 1 to 3 (首页 资讯 更多)\n"},
           {"tab 0", "failed: there is no tab 0: the tab bar has tabs 1 to 3 (首页 资讯 更多)\n"},
           {"switch 1", "\"提醒：开\"\n"},
           {"switch 2", "failed: there is no switch 2: the screen has only switch 1\n"},
       })
    EXPECT_THAT(run(c.line), HasSubstr(c.said)) << c.line;
  // tab 3 left index 2 selected. The strip hangs in the first tab's view, so it shows again after
  // tab 1 and its 4 pages complete.
  EXPECT_EQ(app->tabs->selectedIndex(), 2);
  ASSERT_TRUE(act("tab 1"));
  EXPECT_THAT(console.completions("page ", ""), ElementsAre("1", "2", "3", "4"));
}

// What a tap names on another page of a paged view, a text or a word drawn in a picture, is
// said to be there, with the command that shows it.
TEST_F(ConsoleTest, ANameOnAnotherPageSaysWhichPageHoldsIt) {
  // Pages are 320 wide. The label at x 660 falls in 640 to 960, which is page 3. The picture at
  // 960 fills page 4, and the words drawn in it are found there.
  auto strip = platform::make<platform::ScrollView>(platform::Rect(0, 100, 320, 300));
  strip->setContentSize({1280, 300});
  strip->setPagingEnabled(true);
  auto later = platform::make<platform::Label>(platform::Rect(660, 20, 200, 30));
  later->setText("第三页");
  strip->addSubview(later);
  auto poster = platform::make<platform::ImageView>(platform::Rect(960, 0, 320, 300));
  poster->setImage(platform::Image::named("GuidePage4.png"));
  strip->addSubview(poster);
  app->tabs->selectedViewController()->view()->addSubview(strip);
  for (const auto& [name, page] : {std::pair{"第三页", 3}, std::pair{"立即体验", 4}})
    EXPECT_THAT(run(std::string("tap ") + name),
                EndsWith(std::string("failed: nothing with the text \"") + name +
                         "\" on screen: it is on page " + std::to_string(page) +
                         " of the paged view (page " + std::to_string(page) + " shows it)\n"));
  // Once its page shows, the same tap succeeds.
  ASSERT_TRUE(act("page 3"));
  EXPECT_THAT(run("tap 第三页"), Not(HasSubstr("failed")));
}

// Where no tab bar shows, tab says how the tabs come back: back, as often as it takes.
TEST_F(ConsoleTest, WhereNoTabBarShowsTabSaysHowManyBackLeadToIt) {
  // The login page pushed over the first tab hides the tab bar, so both a title and a number are
  // refused.
  ASSERT_TRUE(act("tap 登录"));
  for (const char* line : {"tab 资讯", "tab 2"})
    EXPECT_EQ(run(line),
              "failed: no tab bar on screen: the page on top hides it; back leads to the tabs\n")
        << line;
  auto stack = std::dynamic_pointer_cast<platform::NavigationController>(
      app->tabs->selectedViewController());
  auto further = platform::make<platform::ViewController>();
  further->setTitle("更远");
  // A second page on the stack raises the count of backs the message names to 2.
  stack->pushViewController(further, false);
  EXPECT_THAT(run("tab 资讯"), EndsWith("failed: no tab bar on screen: the page on top hides it; "
                                        "back 2 times leads to the tabs\n"));
  ASSERT_TRUE(act("back"));
  ASSERT_TRUE(act("back"));
  EXPECT_TRUE(act("tab 资讯"));
}

// The limits themselves are taken: the longest wait, a place on a pole at the date line.
TEST_F(ConsoleTest, TakesTheLongestWaitAndTheFarthestPlace) {
  // The run loop's clock advances exactly 600 s, so the longest wait is taken whole and compared
  // with EXPECT_EQ.
  auto& loop = platform::RunLoop::main();
  const double start = loop.now();
  EXPECT_EQ(run("wait 600"), kHomeScreen);
  EXPECT_EQ(loop.now() - start, 600);
  // Both bounds are inclusive: the poles and the date line are accepted.
  for (const auto& [line, latitude, longitude] : {std::tuple{"location 90,180", 90.0, 180.0},
                                                  std::tuple{"location -90,-180", -90.0, -180.0}}) {
    ASSERT_TRUE(act(line)) << line;
    EXPECT_EQ(platform::LocationManager::devicePosition().latitude, latitude) << line;
    EXPECT_EQ(platform::LocationManager::devicePosition().longitude, longitude) << line;
  }
}

TEST_F(ConsoleTest, AlertsAreAnsweredByTheirButtons) {
  // The first tap opens the login page. The second taps its button with no account typed, which
  // raises the alert.
  run("tap 登录");
  EXPECT_THAT(run("tap 登录"), EndsWith("alert \"提示\": \"请输入账号名\" [知道了]\n"));
  // A button the alert lacks is refused, and the reason lists the buttons it has.
  EXPECT_THAT(run("alert 好的"), StartsWith("failed: the alert has no button \"好的\" (it has"));
  ASSERT_TRUE(act("alert 知道了"));
  EXPECT_THAT(printed(), Not(HasSubstr("alert")));
}

// heard records the delegate calls in order. A push in the background comes as a tap and brings
// the app to the front. A push while active comes "in front". "push tap", like open, is wrapped in
// resign and active.
TEST_F(ConsoleTest, WhatTheSystemDoesReachesTheDelegate) {
  app->heard.clear();
  run("active");
  run("background");
  EXPECT_THAT(run("push {\"aps\":{\"alert\":\"新版本\"}}"),
              EndsWith("application: in the background (active brings it back)\n"));
  run("active");
  run("push {\"push_type\":\"newsnotification\"}");
  run("push tap {\"push_type\":\"notification\"}");
  EXPECT_THAT(run("open sample://pay?x=1"), StartsWith("the app answered YES\n"));
  EXPECT_THAT(run("open other://x"), StartsWith("the app answered NO\n"));
  EXPECT_THAT(run("fetch"), StartsWith("fetch finished: new data\n"));
  EXPECT_THAT(app->heard,
              ElementsAre("resign", "active", "resign", "background",
                          "push by tap {\"aps\":{\"alert\":\"新版本\"}}", "foreground", "active",
                          "push in front {\"push_type\":\"newsnotification\"}", "resign",
                          "push by tap {\"push_type\":\"notification\"}", "active", "resign",
                          "open sample://pay?x=1", "active", "resign", "open other://x", "active",
                          "fetch"));
}

TEST_F(ConsoleTest, ChangesTheAnswersOfTheOutsideServices) {
  using namespace platform;
  // The network type is matched regardless of case, so 4g sets "4G".
  ASSERT_TRUE(act("network 4g"));
  EXPECT_EQ(Network::type(), "4G");
  ASSERT_TRUE(act("network none"));
  EXPECT_EQ(Network::type(), Network::kNone);
  ASSERT_TRUE(act("location 39.9042, 116.4074"));
  EXPECT_EQ(LocationManager::devicePosition().latitude, 39.9042);
  EXPECT_EQ(LocationManager::devicePosition().longitude, 116.4074);
  EXPECT_EQ(run("set push.allowed false"), "push.allowed = false\n");
  // A key no stand-in reads is refused, with the keys that exist.
  for (const char* line : {"set push.alowed false", "set nosuch.key 1", "set loud on"}) {
    EXPECT_FALSE(console.execute(line)) << line;
    EXPECT_THAT(printed(), AllOf(HasSubstr("set takes:"), HasSubstr(" push.allowed"),
                                 HasSubstr(" payment.resultStatus")))
        << line;
  }
  EXPECT_FALSE(ServiceSettings::shared().all().contains("push.alowed"));
  EXPECT_FALSE(ServiceSettings::shared().flag("push.allowed", true));
  run("set share.outcome cancel");
  EXPECT_EQ(ServiceSettings::shared().text("share.outcome", ""), "cancel");

  // The payment app's statuses are named where the player reads them; one it never gives is
  // handed over all the same, and said to be ignored.
  const std::string statuses =
      "9000 paid, 8000 processing, 4000 failed, 6001 cancelled or 6002 network error";
  // With automatic answers off, each order waits in the payment app until pay answers it.
  ServiceSettings::shared().set(PaymentApp::kAutoAnswerSetting, false);
  const std::string nines(101, '9');
  // Each status, known or not, reaches the order's callback as typed. Only an unknown one adds a
  // note. The 101 nines are quoted as their first 100 characters followed by ….
  for (const auto& [status, said] :
       {std::pair<std::string, std::string>{"6001", ""},
        {"ok", "(the app ignores resultStatus \"ok\": the payment app gives " + statuses + ")\n"},
        {nines, "(the app ignores resultStatus \"" + nines.substr(1) +
                    "…\" (101 characters): the "
                    "payment app gives " +
                    statuses + ")\n"}}) {
    std::string paid;
    PaymentApp::shared().payOrder("partner=\"1\"&sign=\"x\"", "sample",
                                  [&](const nlohmann::json& r) { paid = r["resultStatus"]; });
    EXPECT_THAT(run("screen"),
                EndsWith("payment app: an order waits for the player (pay " + statuses + ")\n"));
    // A known status such as 6001 adds no note, so the answer starts with the home screen.
    const std::string answered = run("pay " + status);
    EXPECT_THAT(answered, AllOf(StartsWith(said + kHomeScreen), Not(HasSubstr("an order waits"))))
        << status;
    EXPECT_EQ(paid, status);
  }
  EXPECT_EQ(run("pay"), "usage: pay STATUS (STATUS is " + statuses + ")\n");
  EXPECT_THAT(run("help pay"), HasSubstr("processing, 4000 failed, 6001 cancelled or 6002"));

  std::vector<ShareOutcome> shared;
  // The sheet offers only the platforms it was given. Closing it ends the share with the Cancel
  // outcome.
  ShareSheet::shared().present("key", "战绩", nullptr, {kShareWeChatSession, kShareQQ},
                               [&](const ShareResponse& r) { shared.push_back(r.outcome); });
  EXPECT_THAT(run("screen"), EndsWith("share sheet: wxsession qq (share PLATFORM|close)\n"));
  EXPECT_THAT(run("share qzone"),
              StartsWith("failed: the share sheet does not offer qzone (it offers wxsession qq)"));
  ASSERT_TRUE(act("share close"));
  EXPECT_THAT(shared, ElementsAre(ShareOutcome::Cancel));
}

TEST_F(ConsoleTest, RecordsAndSettingsNeverShowSecrets) {
  // Records are kept per service, and one with none says so.
  EXPECT_EQ(run("records payment"), "(nothing recorded for payment)\n");
  run("push {\"aps\":{\"alert\":\"hi\"}}");
  EXPECT_EQ(run("records notifications"),
            "notifications.deliver {\"byTap\":false,\"payload\":{\"aps\":{\"alert\":\"hi\"}}}\n");
  EXPECT_THAT(run("records"), HasSubstr("notifications.deliver"));

  run("set payment.resultStatus \"4000\"");
  std::string settings = run("settings");
  // In the settings list, secret values are masked with asterisks, plain ones are shown as they
  // are, and a value set by the player is marked "(set)".
  EXPECT_THAT(settings, HasSubstr("service_base_url = http://127.0.0.1:8380\n"));
  EXPECT_THAT(settings, HasSubstr("password_salt_1 = ********\n"));
  EXPECT_THAT(settings, HasSubstr("aes_key = ********\n"));
  EXPECT_THAT(settings, HasSubstr("network = WIFI\n"));
  EXPECT_THAT(settings, HasSubstr("  payment.resultStatus = \"4000\" (set)\n"));
  // Every key set takes is listed, set or not.
  for (const auto& key : platform::ServiceSettings::knownKeys())
    EXPECT_THAT(settings, HasSubstr("  " + key + " = ")) << key;
  // No fragment of the salt may appear anywhere in the listing.
  EXPECT_THAT(settings, Not(HasSubstr("k3!Qw7"))) << "the salt's own characters";
}

// help names every command within a terminal's height; help all says what each does, help
// COMMAND what one does.
TEST_F(ConsoleTest, HelpListsEveryCommand) {
  // The short help fits 15 lines and holds the first word of each command's usage.
  const std::string names = run("help");
  EXPECT_LE(occurrences(names, "\n"), 15) << names;
  for (const auto& [usage, summary] : console::Console::helpRows())
    EXPECT_THAT(names, HasSubstr(" " + usage.substr(0, usage.find(' ')))) << usage;
  // The long help wraps descriptions in a column that starts after the usage.
  EXPECT_EQ(run("help row"),
            "  row N|S.R           picks row N (section 0), or row R of section S, of the\n"
            "                      first list, scrolling to it; says when the tap landed on a\n"
            "                      button inside it\n");
  EXPECT_EQ(run("help rwo"), "failed: unknown command \"rwo\"; did you mean row?\n");
  std::string help = run("help all");
  // Each usage opens a line indented by two blanks and is followed by a blank, where the
  // description follows on the same line, or by a line end, where the usage is too long and the
  // description wraps below.
  for (const char* command : {"help [COMMAND|all]",
                              "tap TEXT|#ID|PLACE",
                              "type FIELD TEXT",
                              "row N|S.R",
                              "item N|S.I",
                              "back",
                              "tab N|TITLE",
                              "alert BUTTON",
                              "pull",
                              "more",
                              "page N",
                              "scratch",
                              "wait SECONDS",
                              "shot FILE.png",
                              "scan TEXT|FILE|pc",
                              "pc [new|approved|confirm [OPTIONS]|answered]",
                              "pay STATUS",
                              "push [tap] JSON",
                              "active",
                              "background",
                              "fetch",
                              "open URL",
                              "location LAT,LON",
                              "im",
                              "peer login ACCOUNT PASSWORD|ask NICKNAME|agree|refuse|say "
                              "TEXT|heard|logout",
                              "network TYPE",
                              "records [SERVICE]",
                              "clear FIELD",
                              "sms NUMBER [FIELD]",
                              "quit"})
    EXPECT_TRUE(("\n" + help).find("\n  " + std::string(command) + " ") != std::string::npos ||
                ("\n" + help).find("\n  " + std::string(command) + "\n") != std::string::npos)
        << command;
}

TEST_F(ConsoleTest, SmsShowsWhatTheSimSentToANumberAndTypesTheNewestCode) {
  testsupport::ServiceSim sim;
  // Before any code is sent, the number shows nothing, and typing its code into a field fails.
  EXPECT_EQ(run("sms 13700137001"), "(no SMS sent to 13700137001)\n");
  EXPECT_FALSE(console.execute("sms 13700137001 账号"));
  printed();

  sim.service().tickets().add("10001", "demo-name", "demo-st");
  // Binding a mobile number with a valid ticket makes the sim send a code, which the test reads
  // from the sim.
  sim::ServiceRequest bind{"POST",
                           sim::ServiceInterface::kPath,
                           {{"command", "BindMobile"},
                            {"mobile", "13700137001"},
                            {"userId", "10001"},
                            {"ST", "demo-st"}},
                           {},
                           {},
                           "sim.test"};
  sim.service().handle(bind);
  const std::string code = sim.service().smsCode("13700137001").value_or("?");
  // sms prints the message, not the screen.
  EXPECT_THAT(run("sms 13700137001"),
              AllOf(StartsWith("sms 13700137001: \"【Tolven】您正在绑定手机，验证码" + code),
                    Not(HasSubstr("tabs:"))));

  ASSERT_TRUE(act("tap 登录"));
  // With a FIELD, the newest code is typed into that field.
  EXPECT_THAT(run("sms 13700137001 账号"), HasSubstr("field \"" + code + "\""));
  EXPECT_EQ(run("sms"), "usage: sms NUMBER [FIELD]\n");
}

// Ctrl-C ends the wait for the PC client, which then says so rather than that time ran out.
TEST_F(ConsoleTest, AnInterruptedWaitForThePcClientSaysSo) {
  testsupport::ServiceSim sim;
  sim::PcClientPage::mount(sim.server(), sim.service());
  platform::UserDefaults::standard().set(varsk::SessionRecords::kAppSession, {{"id", "10001"}});
  ASSERT_TRUE(act("pc confirm"));
  // The timer fires after 1 s on the run loop, during the wait. The operation number varies
  // between runs, so a regex matches it.
  auto stop =
      platform::Timer::scheduled(1, false, [](platform::Timer&) { console::Console::interrupt(); });
  EXPECT_THAT(run("pc answered"),
              MatchesRegex("failed: the wait for the answer to operation [0-9]+ "
                           "was interrupted\n"));
}

// An alert on the phone waits for the player: the PC client's wait for the answer says so at
// once, and how to answer it.
TEST_F(ConsoleTest, TheWaitForThePcClientSaysAtOnceThatAnAlertWaitsOnThePhone) {
  testsupport::ServiceSim sim;
  sim::PcClientPage::mount(sim.server(), sim.service());
  platform::UserDefaults::standard().set(varsk::SessionRecords::kAppSession, {{"id", "10001"}});
  // Two taps on 登录 bring up the alert that blocks the phone.
  ASSERT_TRUE(act("pc confirm"));
  ASSERT_TRUE(act("tap 登录"));
  ASSERT_TRUE(act("tap 登录"));
  auto& loop = platform::RunLoop::main();
  const double start = loop.now();
  EXPECT_THAT(
      run("pc answered"),
      MatchesRegex("failed: operation [0-9]+ is not answered: the phone shows alert "
                   "\"提示\": \"请输入账号名\" \\[知道了\\] \\(alert BUTTON answers it\\)\n"));
  // The failure comes within 1 s of the test clock, so the wait stopped early and did not time
  // out.
  EXPECT_LT(loop.now() - start, 1) << "not a wait for the time out";
}

TEST_F(ConsoleTest, AShotIsAPng) {
  auto file = home() / "screen.png";
  EXPECT_EQ(run("shot " + file.string()), "wrote " + file.string() + "\n");
  // The first 8 bytes of the file must be the PNG signature.
  std::ifstream png(file, std::ios::binary);
  std::string magic(8, '\0');
  png.read(magic.data(), 8);
  EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n");

  // Only a regular file or a new name in a folder that exists: never through a link, into a
  // device or into a folder made on the way.
  auto target = home() / "precious.txt";
  // The link points at a file whose contents must survive every refused shot.
  std::ofstream(target) << "keep me";
  std::filesystem::create_symlink(target, home() / "link.png");
  std::filesystem::create_directory(home() / "folder.png");
  struct Case {
    std::string path, said;
  };
  for (const auto& c : std::vector<Case>{
           {(home() / "link.png").string(), "is not a regular file"},
           {(home() / "folder.png").string(), "is not a regular file"},
           {(home() / "new" / "x.png").string(), "no folder"},
           {home().string() + "/", "usage: shot FILE.png"},
       }) {
    // A symbolic link and a folder are refused even though their names end in .png. A missing
    // folder is never created, and a path ending in a slash names no file.
    EXPECT_FALSE(console.execute("shot " + c.path)) << c.path;
    EXPECT_THAT(printed(), HasSubstr(c.said)) << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(home() / "new"));
  std::ifstream kept(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
}

TEST_F(ConsoleTest, ATapThatChangesNothingSaysSo) {
  // The bar's title is text, not a button, so tapping it changes nothing and the console says so.
  EXPECT_THAT(run("tap 首页"), StartsWith("(nothing changed: the app did nothing for the tap; the "
                                          "screen and its pages are as they were)\n"))
      << "the title of the bar is no button";
  EXPECT_THAT(run("tap 登录"), Not(HasSubstr("nothing changed")));
}

// A page with no back button: back says how else to leave it, by the way that works.
TEST_F(ConsoleTest, BackOnAPageWithoutABarSaysHowToLeaveIt) {
  // On a tab's first page, back names tab TITLE as the way to leave.
  EXPECT_THAT(run("back"), EndsWith("failed: the navigation bar has no back button: this is the "
                                    "first page of the tab \"首页\": nothing lies behind it (tab "
                                    "TITLE goes to another tab)\n"));
  auto page = platform::make<platform::ViewController>();
  auto web = platform::make<platform::WebView>(platform::Rect(0, 0, 320, 480));
  page->view()->addSubview(web);
  app->tabs->presentViewController(page, false);
  struct Case {
    std::string html, said;
  };
  // A link to /JSCallBackToAppCommand counts as the way back and is named with its number: it is
  // the second link, so link 1. With no such link, the page's links are offered instead.
  for (const auto& c : std::vector<Case>{
           {"<p><a href='/x'>兑换</a></p><p><a href='/JSCallBackToAppCommand'>返回应用</a></p>",
            "failed: no navigation bar on screen: the page's own link \"返回应用\" leads back "
            "(link 1)\n"},
           {"<p><a href='/x'>兑换</a></p>",
            "failed: no navigation bar on screen: the page is left by a link or button of its "
            "own (link lists the page's links)\n"},
       }) {
    web->loadHTMLString(c.html, "http://127.0.0.1:9/");
    // back reads the page, so the test waits for the load to finish first.
    ASSERT_TRUE(testsupport::waitForOutside([&] { return !web->isLoading(); }));
    EXPECT_THAT(run("back"), EndsWith(c.said)) << c.html;
  }
  web->removeFromSuperview();
  EXPECT_THAT(run("back"), EndsWith("failed: no navigation bar on screen: the page shows no way "
                                    "back of its own\n"));
  // A button drawn with back2.png is named as the way back, together with the tap that reaches it.
  auto close = platform::make<platform::Button>(platform::Rect(10, 30, 40, 40));
  close->setImage(platform::Image::named("back2.png"), platform::kControlStateNormal);
  page->view()->addSubview(close);
  EXPECT_THAT(run("back"), EndsWith("failed: no navigation bar on screen: the page's own button "
                                    "[back2.png] leads back (tap back2.png)\n"));
}

// A button with no text, picture or id is named by its place, on the screen or in its row.
TEST_F(ConsoleTest, AButtonWithoutANameIsTappedByItsPlace) {
  auto stack = std::dynamic_pointer_cast<platform::NavigationController>(
      app->tabs->selectedViewController());
  // A titleless button is named by its order on screen. [登录] comes first, so this one is button 2,
  // and the completion is quoted because it holds blanks.
  auto header = platform::make<platform::Button>(platform::Rect(0, 300, 320, 60));
  int headerTaps = 0;
  header->addTarget(platform::kControlEventTouchUpInside,
                    [&](platform::Control&) { ++headerTaps; });
  stack->topViewController()->view()->addSubview(header);
  EXPECT_THAT(run("screen"), HasSubstr("[登录]\n[] (button 2)\n"));
  EXPECT_THAT(console.completions("tap ", "butt"), ElementsAre("\"button 2\""));
  ASSERT_TRUE(act("tap button 2"));
  EXPECT_EQ(headerTaps, 1);

  ASSERT_TRUE(act("tab 更多"));
  std::string opened;
  // The two halves of the row lose their titles, so each is named by its place in row 0.0.
  for (auto& half : platform::findViewsOfClass<platform::Button>()) {
    const std::string title = half->currentTitle();
    if (title != "视频A" && title != "视频B") continue;
    half->setTitle("");
    half->addTarget(platform::kControlEventTouchUpInside,
                    [&opened, title](platform::Control&) { opened = title; });
  }
  EXPECT_THAT(run("screen"),
              HasSubstr("row 0.0: [] (button 1 of row 0.0) | [] (button 2 of row 0.0)\n"));
  ASSERT_TRUE(act("tap button 2 of row 0.0"));
  EXPECT_EQ(opened, "视频B");
  // A place the row does not have is read as text and found nowhere.
  EXPECT_THAT(run("tap button 3 of row 0.0"),
              StartsWith("failed: nothing with the text \"button 3 of row 0.0\" on screen\n"));
}

TEST_F(ConsoleTest, ClearEmptiesAField) {
  ASSERT_TRUE(act("tap 登录"));
  ASSERT_TRUE(act("type 账号 demo"));
  // Clearing keeps the field in editing.
  EXPECT_THAT(run("clear 账号"), HasSubstr("field (placeholder \"账号\") (editing)\n"));
  ASSERT_TRUE(act("type #pwd secret"));
  // After focus moves to 账号, clearing #pwd moves editing back to the password field.
  ASSERT_TRUE(act("tap 账号"));
  EXPECT_THAT(run("clear #pwd"), HasSubstr("field (placeholder \"密码\") (editing) #pwd\n"));
}

// A password field is named by what it shows, its bullets, as well as by its placeholder.
TEST_F(ConsoleTest, APasswordFieldIsReachedByItsBullets) {
  ASSERT_TRUE(act("tap 登录"));
  ASSERT_TRUE(act("type 密码 abc"));
  // The field is named by the bullets it shows, one per character.
  EXPECT_THAT(console.completions("type ", "••"), ElementsAre("•••"));
  // Typing adds text: abc and def together show 6 bullets.
  EXPECT_THAT(run("type ••• def"), HasSubstr("field \"••••••\" (editing) #pwd\n"))
      << "typing adds to what the field holds";
  ASSERT_TRUE(act("tap 账号"));
  EXPECT_THAT(run("clear ••••••"), HasSubstr("field (placeholder \"密码\") (editing) #pwd\n"));
  ASSERT_TRUE(act("type 密码 abc"));
  ASSERT_TRUE(act("tap 账号"));
  // After the field is cleared and refilled, 3 bullets name it again.
  EXPECT_THAT(run("tap •••"), HasSubstr("field \"•••\" (editing) #pwd\n"));
  const std::string help = run("help all");
  EXPECT_THAT(help, HasSubstr("adds TEXT to what the field holds"));
  EXPECT_THAT(help, HasSubstr("clear FIELD         empties the field"));
}

TEST_F(ConsoleTest, ExpectReturnsAsSoonAsItsTextShows) {
  ASSERT_TRUE(act("tap 登录"));
  ASSERT_TRUE(act("type 账号 demo"));
  // A console that does not settle at all after a command: the expect alone waits.
  console::Console unsettled(out, 0);
  auto& loop = platform::RunLoop::main();
  ASSERT_TRUE(unsettled.execute("tap 登录"));
  const double start = loop.now();
  EXPECT_TRUE(unsettled.execute("expect 欢迎 demo"));
  // The greeting shows 1.0 s after the tap on the test clock, and expect returns then.
  EXPECT_NEAR(loop.now() - start, 1.0, 1e-6) << "the greeting comes a second after the tap";
  printed();
}

TEST_F(ConsoleTest, ACaptionTapsWhatItNamesAndARowSaysWhatItsTapOpened) {
  ASSERT_TRUE(act("tab 更多"));
  std::string text = run("tap 扫码登录");
  // The caption's text lands the tap on the picture it names.
  EXPECT_THAT(text, StartsWith("(the tap landed on picture fun_1.png #scanTile)\n"));
  EXPECT_THAT(text, HasSubstr("navigation: [‹ 更多] \"扫一扫\"\n"));
  ASSERT_TRUE(act("back"));
  // The first row holds two halves; the tap in its middle opens the right-hand one.
  EXPECT_THAT(run("row 0"), StartsWith("(the tap landed on [视频B])\n~ toast: 打开视频B\n"));
  EXPECT_THAT(run("tap #later"), StartsWith("failed: [稍后] #later is hidden\n"))
      << "a view kept out of sight says why";
  EXPECT_THAT(run("tap #stillTile"),
              StartsWith("(nothing changed: the app did nothing for the tap; the screen and its "
                         "pages are as they were)\n"));
  // A text in a box that takes the tap for it: the box, by what it holds.
  auto box = platform::make<platform::View>(platform::Rect(200, 420, 100, 40));
  int boxTaps = 0;
  // The label lets no touch through, so the box that holds it takes the tap and is named by its
  // text.
  box->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
      [&](platform::TapGestureRecognizer&) { ++boxTaps; }));
  auto guide = platform::make<platform::Label>(platform::Rect(10, 5, 60, 30));
  guide->setText("攻略");
  guide->setUserInteractionEnabled(false);
  box->addSubview(guide);
  app->tabs->selectedViewController()->view()->addSubview(box);
  EXPECT_THAT(run("tap 攻略"), StartsWith("(the tap landed on the box that holds \"攻略\")\n"));
  EXPECT_EQ(boxTaps, 1);
}

TEST_F(ConsoleTest, SwitchesTextViewsAndSegmentsAreReachable) {
  ASSERT_TRUE(act("tab 更多"));
  // A switch can be reached by its caption, by its number from 1, or with no argument when it is
  // the only one.
  EXPECT_THAT(run("switch 消息提醒"), AllOf(HasSubstr("\"提醒：开\""), HasSubstr("switch on\n")));
  EXPECT_THAT(run("switch 1"), HasSubstr("\"提醒：关\""));
  EXPECT_THAT(run("switch"), HasSubstr("\"提醒：开\"")) << "the only switch on screen";
  EXPECT_THAT(run("switch 夜间模式"),
              StartsWith("failed: no switch captioned \"夜间模式\" on screen (the switches: "
                         "\"消息提醒\")\n"));
  EXPECT_THAT(run("switch 3"),
              StartsWith("failed: there is no switch 3: the screen has only switch 1\n"));
  // The hint shows through the empty text view: it names the view, line by line.
  EXPECT_THAT(run("type 亲爱的用户，请写下意见 很好用"), HasSubstr("text \"很好用\" (editing)\n"));
  EXPECT_THAT(run("tap 物理"), HasSubstr("segments: 全部 [物理]\n"));
  const std::string help = run("help all");
  EXPECT_THAT(help, HasSubstr("  switch [CAPTION|N]"));
  EXPECT_THAT(help, HasSubstr("that hint on it"));
}

// "scroll" moves what fills the screen, a web page or a list, and a page's link is tapped by its
// words.
TEST_F(ConsoleTest, PagesAndListsScrollAndALinkIsTappedByItsWords) {
  // Before the page is added, nothing on screen scrolls.
  EXPECT_THAT(run("scroll down"), StartsWith("failed: nothing on screen scrolls up or down\n"));
  auto web = platform::make<platform::WebView>(platform::Rect(0, 64, 320, 400));
  platform::Window::keyWindow()->addSubview(web);
  web->loadHTMLString("<p>短</p>", "http://127.0.0.1/short.html");
  EXPECT_THAT(run("scroll down"),
              EndsWith("\nfailed: what is on screen shows whole: nothing lies above or below\n"));
  // The page is 1000 + 1400 + 30 = 2430 px tall and the view shows 400. A screenful is 4/5 of 400,
  // which is 320. After one scroll down, 2430 − 320 − 400 = 1710 px lie below, and at the top 2030
  // px do.
  web->loadHTMLString(
      "<html><body style=\"margin:0\"><div style=\"height:1000px\">top</div>"
      "<div style=\"height:1400px\">middle</div>"
      "<div style=\"height:30px\"><a href=\"http://127.0.0.1:1/next\">下一页</a></div>"
      "</body></html>",
      "http://127.0.0.1/page.html");
  EXPECT_THAT(run("scroll up"), EndsWith("\nfailed: the page is at its top already\n"));
  EXPECT_THAT(run("scroll down"), HasSubstr("  … 1,710 px more below\n"))
      << "a screenful down leaves a fifth of the last in view";
  // scroll to stops where the link shows, which is the page's end, so a further scroll down is
  // refused.
  EXPECT_THAT(run("scroll to 下一页"), HasSubstr("link 0 \"下一页\""));
  EXPECT_THAT(run("scroll down"),
              StartsWith("failed: the page is at its end: nothing more below\n"));
  EXPECT_THAT(run("scroll top"), HasSubstr("  \"top\"\n  … 2,030 px more below\n"));
  EXPECT_THAT(console.completions("tap ", "下一"), ElementsAre("下一页"));
  // The tap scrolls to the link first, and the link is then followed.
  ASSERT_TRUE(act("tap 下一页")) << "scrolled down to it first";
  EXPECT_EQ(web->request().url, "http://127.0.0.1:1/next");
  web->removeFromSuperview();

  ASSERT_TRUE(act("tab 更多"));
  // In the list of the 更多 tab, scroll to finds row 0.19.
  EXPECT_THAT(run("scroll to 条目 19"), HasSubstr("row 0.19: \"条目 19\""));
  // A text the list does not hold leaves the list where it was and prints only the failure.
  EXPECT_EQ(run("scroll to 条目 99"), "failed: \"条目 99\" shows nowhere in the list\n")
      << "back where it was: the screen as shown last";
  EXPECT_EQ(run("scroll sideways"), "usage: scroll down|up|top|to TEXT\n");
}

// A picture of a web page is tapped by the name the screen gives it, and a link that holds only
// a picture by its alt text, each scrolled to first.
TEST_F(ConsoleTest, AWebPagePictureIsTappedByItsName) {
  auto web = platform::make<platform::WebView>(platform::Rect(0, 64, 320, 400));
  platform::Window::keyWindow()->addSubview(web);
  for (const char* name : {"player.png", "头像"}) {
    SCOPED_TRACE(name);
    // The picture link lies below 1500 px of text, so each tap scrolls to it. It can be named by
    // its file name or by its alt text.
    web->loadHTMLString(
        "<html><body style=\"margin:0\"><div style=\"height:1500px\">top</div>"
        "<a href=\"http://127.0.0.1:1/hero\"><img src=\"player.png\" alt=\"头像\" "
        "width=\"40\" height=\"40\"></a></body></html>",
        "http://127.0.0.1:1/page.html");
    ASSERT_TRUE(testsupport::waitForOutside([&] { return !web->isLoading(); }));
    EXPECT_THAT(console.completions("tap ", "play"), ElementsAre("player.png"));
    const std::string tapped = run(std::string("tap ") + name);
    EXPECT_EQ(web->request().url, "http://127.0.0.1:1/hero") << tapped;
  }
  EXPECT_THAT(run("tap nobody.png"), StartsWith("failed: nothing with the text \"nobody.png\""));
}

// A picture with words drawn in it is named by them on screen and tapped where they show: a
// two-sided switch drawn as one picture, with a clear button over each half.
TEST_F(ConsoleTest, APictureIsNamedAndTappedByTheWordsDrawnInIt) {
  auto* screen = app->tabs->selectedViewController()->view().get();
  auto picture = platform::make<platform::ImageView>(platform::Rect(64, 100, 192, 30));
  // The picture's drawn words name it, and the word in brackets is the selected side. Each clear
  // button over one half selects that side and swaps the picture.
  picture->setImage(platform::Image::named("TopBtn_right.png"));
  screen->addSubview(picture);
  std::string chosen;
  for (const auto& [side, x] : {std::pair{"left", 64.0}, std::pair{"right", 160.0}}) {
    auto half = platform::make<platform::Button>(platform::Rect(x, 100, 96, 30));
    half->setAccessibilityIdentifier(side);
    half->addTarget(platform::kControlEventTouchUpInside,
                    [&chosen, &picture, side = std::string(side)](platform::Control&) {
                      chosen = side;
                      picture->setImage(platform::Image::named("TopBtn_" + side + ".png"));
                    });
    screen->addSubview(half);
  }
  EXPECT_THAT(run("screen"), HasSubstr("picture TopBtn_right.png: 视频 / [资讯]\n"));
  // Whatever form of its name the app asks for it by.
  for (const auto& [asked, line] :
       {std::pair{"TopBtn_left", "picture TopBtn_left: [视频] / 资讯\n"},
        std::pair{"TopBtn_left@2x.png", "picture TopBtn_left@2x.png: [视频] / 资讯\n"}}) {
    auto other = platform::make<platform::ImageView>(platform::Rect(64, 300, 192, 30));
    other->setImage(platform::Image::named(asked));
    screen->addSubview(other);
    EXPECT_THAT(run("screen"), HasSubstr(line)) << asked;
    other->removeFromSuperview();
  }
  EXPECT_THAT(console.completions("tap ", "视"), ElementsAre("视频"));
  // Tapping a drawn word lands on the clear button over it.
  EXPECT_THAT(run("tap 视频"), AllOf(StartsWith("(the tap landed on [] #left)\n"),
                                     HasSubstr("picture TopBtn_left.png: [视频] / 资讯\n")));
  EXPECT_EQ(chosen, "left");
  // The brackets are part of the text expect matches.
  ASSERT_TRUE(act("expect [视频] / 资讯"));
  ASSERT_TRUE(act("tap 资讯"));
  EXPECT_EQ(chosen, "right");
}

// When no text on screen is the words whole, "tap" takes the one link, button or row whose text
// holds them, and says which; of several it names each and taps none. A slip is answered with
// what a tap reaches before a title.
TEST_F(ConsoleTest, ATapBySomeWordsTakesTheOneThingThatHoldsThem) {
  auto web = platform::make<platform::WebView>(platform::Rect(0, 64, 320, 300));
  platform::Window::keyWindow()->addSubview(web);
  // Links are numbered in page order: 战局详情 is 0, the two 分享 are 1 and 2, the two 返回 are 3 and 4,
  // and the two 好友 links are 5 and 6.
  const std::string page =
      "<p><a href=\"/zj\">2026-03-09 烈风骑 胜 战局详情</a></p>"
      "<p><a href=\"/share/a\">分享</a> <a href=\"/share/b\">分享</a></p>"
      "<p><a href=\"/back\">返回</a> <a href=\"/back\">返回</a></p>"
      "<p><a href=\"/invite\">邀请好友</a> <a href=\"/gift\">赠送好友</a></p>";
  const std::string base = "http://127.0.0.1:1";
  struct Case {
    std::string line, said, followed;  // followed: where the page went, empty for nowhere
  };
  // A link is taken when it holds every typed word, even words that are not next to each other.
  // Two 分享 with different addresses stop the tap. Two 返回 leading to the same address do not. Two
  // different links holding 好友 are named, and neither is tapped.
  for (const auto& c : std::vector<Case>{
           {"tap 战局详情", "(the tap landed on link 0 \"2026-03-09 烈风骑 胜 战局详情\")\n",
            "/zj"},
           {"tap 烈风骑 战局", "(the tap landed on link 0", "/zj"},
           {"tap 分享",
            "failed: 2 things on screen read \"分享\": link 1 \"分享\", link 2 \"分享\" (nothing "
            "tapped: name one by more of its words, or a link by its number with link N)\n",
            ""},
           {"tap 返回", "", "/back"},
           {"tap 好友",
            "failed: 2 things on screen hold \"好友\": link 5 \"邀请好友\", link 6 \"赠送好友\"",
            ""},
       }) {
    // The page is reloaded for each case, so the previous tap's navigation does not carry over.
    web->loadHTMLString(page, base + "/page.html");
    ASSERT_TRUE(testsupport::waitForOutside([&] { return !web->isLoading(); }));
    EXPECT_THAT(run(c.line), HasSubstr(c.said)) << c.line;
    EXPECT_EQ(web->request().url, base + (c.followed.empty() ? "/page.html" : c.followed))
        << c.line;
  }
  web->removeFromSuperview();

  auto* screen = app->tabs->selectedViewController()->view().get();
  // The label and the button each differ from the typed text by one character. The suggestion
  // names the button.
  auto title = platform::make<platform::Label>(platform::Rect(10, 200, 100, 30));
  title->setText("战绩详情");
  screen->addSubview(title);
  auto details = platform::make<platform::Button>(platform::Rect(10, 300, 100, 30));
  details->setTitle("战局详细");
  screen->addSubview(details);
  EXPECT_THAT(run("tap 战局详情"), EndsWith("failed: nothing with the text \"战局详情\" on screen; "
                                            "did you mean 战局详细?\n"))
      << "as near as the title, and tapped";
}

// Rows whose text lies in a holder that takes no touches, as the activities' cards have it, under
// a pinned header that hides what scrolls under it.
class HeldRows : public platform::TableViewDataSource, public platform::TableViewDelegate {
 public:
  // Twelve rows of 44 under a header 30 tall. Each label sits in a holder that takes no touches,
  // and picked records the rows selected.
  int numberOfRows(platform::TableView&, int) override { return 12; }
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&,
                                                      const platform::IndexPath& path) override {
    auto cell = platform::make<platform::TableViewCell>();
    auto holder = platform::make<platform::View>(platform::Rect(0, 0, 320, 44));
    holder->setUserInteractionEnabled(false);
    auto label = platform::make<platform::Label>(platform::Rect(10, 0, 200, 44));
    label->setText("春季赛 " + std::to_string(path.row));
    holder->addSubview(label);
    cell->contentView()->addSubview(holder);
    return cell;
  }
  double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 44; }
  double heightForHeader(platform::TableView&, int) override { return 30; }
  std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int) override {
    auto header = platform::make<platform::View>(platform::Rect(0, 0, 320, 30));
    header->setBackgroundColor(platform::Color::rgb(238, 238, 238));
    auto label = platform::make<platform::Label>(platform::Rect(10, 0, 200, 30));
    label->setText("分组");
    header->addSubview(label);
    return header;
  }
  void didSelectRow(platform::TableView&, const platform::IndexPath& path) override {
    picked.push_back(path.row);
  }
  std::vector<int> picked;
};

// A finger on a row's text opens the row, wherever the text sits in it; what lies under a view
// drawn over it (a pinned header over a row, a scratched card's cover under its prize) is not
// on screen, and a picture over another that lets it show through (a frame) hides nothing.
TEST_F(ConsoleTest, ATapOnARowsTextOpensTheRowAndWhatIsCoveredIsNotShown) {
  auto* screen = app->tabs->selectedViewController()->view().get();
  auto rows = std::make_shared<HeldRows>();
  auto table = platform::make<platform::TableView>(platform::Rect(0, 64, 320, 300));
  table->setDataSource(rows);
  table->setDelegate(rows);
  table->reloadData();
  screen->addSubview(table);
  // A row can be named by its whole text or by some of its words. The ambiguous 春季 taps nothing,
  // so picked holds only 1 and 2.
  EXPECT_THAT(run("tap 春季赛 1"), StartsWith("(the tap landed on row 0.1)\n"));
  EXPECT_THAT(run("tap 赛 2"), StartsWith("(the tap landed on row 0.2 \"春季赛 2\")\n"))
      << "a row by some of its words";
  EXPECT_THAT(
      run("tap 春季"),
      HasSubstr("things on screen hold \"春季\": row 0.0 \"春季赛 0\", row 0.1 \"春季赛 1\""));
  EXPECT_EQ(rows->picked, (std::vector<int>{1, 2}));

  // Row 0 scrolled up under the header, all of what shows of it.
  table->setContentOffset({0, 44});
  const std::string pinned = run("screen");
  EXPECT_THAT(pinned, AllOf(HasSubstr("table\n  … 1 more row above\n  section 0: \"分组\"\n"),
                            HasSubstr("  row 0.1: \"春季赛 1\"\n"), Not(HasSubstr("row 0.0"))));
  table->removeFromSuperview();

  // The card's cover carries drawn words until scratch removes it and shows the prize underneath.
  auto card = varsk::ScratchView::initWithFrame(platform::Rect(60, 100, 200, 117), "您获得了虎符");
  screen->addSubview(card);
  // A frame drawn over a picture lets it show.
  for (const char* name : {"fun_1.png", "skinImgBox.png"}) {
    auto picture = platform::make<platform::ImageView>(platform::Rect(20, 300, 88, 120));
    picture->setImage(platform::Image::named(name));
    screen->addSubview(picture);
  }
  EXPECT_THAT(run("screen"),
              AllOf(HasSubstr("picture welfare_top.png: 刮开有奖 / 用手指刮开涂层\n"),
                    HasSubstr("picture fun_1.png\n"), HasSubstr("picture skinImgBox.png\n")));
  EXPECT_THAT(run("scratch"),
              AllOf(Not(HasSubstr("刮开有奖")), HasSubstr("picture welfare_bottom.png\n"),
                    HasSubstr("\"您获得了虎符\"\n"), HasSubstr("picture fun_1.png\n")));
}

// "scroll to" looks through 200 screenfuls at most: a text that shows at the 200th is found, one
// a screenful further is not.
TEST_F(ConsoleTest, ScrollToLooksThrough200Screenfuls) {
  auto* screen = app->tabs->selectedViewController()->view().get();
  auto list = platform::make<platform::ScrollView>(platform::Rect(0, 64, 320, 400));
  screen->addSubview(list);
  auto far = platform::make<platform::Label>();
  list->addSubview(far);
  // A screenful is four fifths of the 400 points that show.
  for (const auto& [screenfuls, found] : {std::pair{200, true}, std::pair{201, false}}) {
    const double top = 320.0 * screenfuls;
    list->setContentSize({320, top + 400});
    list->setContentOffset({0, 0});
    far->setFrame(platform::Rect(10, top - 320 + 420, 200, 20));
    far->setText("到底了");
    const std::string text = run("scroll to 到底了");
    if (found) {
      EXPECT_THAT(text, HasSubstr("\"到底了\"")) << screenfuls;
    } else {
      EXPECT_THAT(text, EndsWith("\nfailed: \"到底了\" shows nowhere in the scroll view (looked "
                                 "through its first 200 screenfuls)\n"))
          << screenfuls;
    }
  }
}

TEST_F(ConsoleTest, SettingsShowTheValuesInForce) {
  std::string settings = run("settings");
  // Values left at their defaults show without a marker. Only a value the player set is marked
  // "(set)".
  EXPECT_THAT(settings, HasSubstr("  share.outcome = \"success\"\n"));
  EXPECT_THAT(settings, HasSubstr("  camera.present = true\n"));
  EXPECT_THAT(settings, Not(HasSubstr("(default)")));
  run("set share.outcome cancel");
  EXPECT_THAT(run("settings"), HasSubstr("  share.outcome = \"cancel\" (set)\n"));
}

TEST_F(ConsoleTest, HelpFitsEightyColumns) {
  std::istringstream help(run("help") + run("help all"));
  // Lines are measured by display width rather than byte count, since the help holds characters
  // longer than one byte.
  for (std::string line; std::getline(help, line);)
    EXPECT_LE(console::displayWidth(line), 80u) << line;
}

TEST_F(ConsoleTest, ErrorsSpeakOfWhatThePlayerSees) {
  // The spinner changed the screen, so the screen is printed above the reason. In text mode the
  // cover is named by its message.
  auto hud = platform::ProgressHUD::showAddedTo(*app->tabs->view(), false);
  EXPECT_THAT(run("tap 登录"),
              AllOf(StartsWith(kHomeScreen),
                    EndsWith("\nfailed: [登录] is covered by the loading spinner\n")))
      << "a screen that changed shows above the reason";
  hud->setMode(platform::ProgressHUDMode::Text);
  hud->setLabelText("请稍候");
  EXPECT_THAT(run("tap 登录"), HasSubstr("failed: [登录] is covered by the message \"请稍候\"\n"));
  hud->hide(false);
}

// What the player reads where a command cannot be done or says what came of it: true to the
// screen, and naming the way that works.
TEST_F(ConsoleTest, WhatThePlayerReadsNamesTheWayThatWorks) {
  auto web = platform::make<platform::WebView>(platform::Rect(0, 100, 320, 300));
  auto page = platform::make<platform::ViewController>();
  page->view()->addSubview(web);
  web->loadHTMLString("<p><a href='/next'>下一篇：第2轮战报</a></p>", "http://127.0.0.1:9/");
  ASSERT_TRUE(testsupport::waitForOutside([&] { return !web->isLoading(); }));
  struct Row {
    std::string what, before, line, reads;
  };
  for (const auto& row : std::vector<Row>{
           {"two keys swapped", "", "rwo 1",
            "failed: unknown command \"rwo\"; did you mean row?\n"},
           {"two keys swapped", "", "swtich", "did you mean switch?\n"},
           {"clear alone", "", "clear", "usage: clear FIELD\n"},
           {"under an alert", "tap 登录\ntap 登录", "tap 登录",
            "failed: [登录] is covered by the alert (alert BUTTON answers it)\n"},
           {"the links by their words", "present", "link",
            "0 \"下一篇：第2轮战报\" http://127.0.0.1:9/next\n"},
           {"the console's own answers", "", "settings",
            "  payment.autoAnswer = false (the console's: pay answers the order)\n"},
           {"what the player set", "set payment.autoAnswer true", "settings",
            "  payment.autoAnswer = true (set)\n"},
       }) {
    // The console's own settings are reset before each row, so one row's set does not reach the
    // next.
    console::Console::applyOwnSettings();
    if (row.before == "present") {
      app->tabs->presentViewController(page, false);
      ASSERT_TRUE(act("wait 0.5"));
    } else {
      for (const auto& line : platform::split(row.before, "\n")) run(line);
    }
    const std::string said = run(row.line);
    EXPECT_THAT(said, HasSubstr(row.reads)) << row.what;
    if (row.line == "link") {
      EXPECT_EQ(said, row.reads) << "the screen is as it was";
    }
    // Each row leaves the screen as it found it: the page is dismissed, and the alert row answers
    // its alert and goes back.
    if (row.before == "present") app->tabs->dismissViewController(false);
    act("wait 0.5");
    if (row.what == "under an alert") {
      act("alert 知道了");
      act("back");
    }
  }
  platform::ShareSheet::shared().present("key", "战绩", nullptr, {platform::kShareQQ},
                                         [](const platform::ShareResponse&) {});
  platform::ShareSheet::shared().current()->content(platform::kShareQQ).title = "我的皮肤";
  EXPECT_THAT(run("share qq"), HasSubstr("(\"我的皮肤\")\n")) << "no address, no blank";
  // link prints only the links, so the next command prints its screen.
  EXPECT_THAT(run("tab 1"), HasSubstr("tabs: ")) << "a command after link's list shows its screen";
}

// What the peer heard leaves the phone as it was: the screen follows only when it changed since
// it was shown.
TEST_F(ConsoleTest, PeerHeardShowsTheScreenOnlyWhenItChanged) {
  // The first call shows the screen only because a label was added since it was last shown. A
  // second call has nothing new to show.
  EXPECT_EQ(run("peer heard"), "(the peer heard nothing new)\n");
  auto note = platform::make<platform::Label>(platform::Rect(10, 300, 200, 30));
  note->setText("新消息");
  app->tabs->selectedViewController()->view()->addSubview(note);
  EXPECT_THAT(run("peer heard"),
              AllOf(StartsWith("(the peer heard nothing new)\n"), HasSubstr("\"新消息\"\n")));
  EXPECT_EQ(run("peer heard"), "(the peer heard nothing new)\n");
}

TEST_F(ConsoleTest, ShareSaysHowTheShareEnded) {
  platform::ShareSheet::shared().present("key", "战绩", nullptr, {platform::kShareWeChatSession},
                                         [](const platform::ShareResponse&) {});
  // No WeChat handler is set up in this app: the sheet cannot send.
  EXPECT_THAT(run("share wxsession"), StartsWith("share to wxsession: failed\n"));
  platform::ShareSheet::shared().present("key", "战绩", nullptr, {platform::kShareQQ},
                                         [](const platform::ShareResponse&) {});
  EXPECT_THAT(run("share close"), StartsWith("share sheet closed\n"));
}

TEST_F(ConsoleTest, ACodePictureIsHeldInTheScanBox) {
  ASSERT_TRUE(act("tab 更多"));
  // write stores bytes in a file under home() and returns its path.
  auto write = [&](const std::string& name, const std::string& bytes) {
    auto path = home() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  };
  const std::string code = write("code.png", sim::QrCodePicture::png("VRK-CODE-1"));
  // A code can be read only while the scan page's camera runs.
  EXPECT_THAT(run("scan " + code), StartsWith("failed: no camera is running to read the code in"));
  ASSERT_TRUE(act("tap 扫码登录"));
  EXPECT_THAT(run("scan " + code), HasSubstr("\"扫到：VRK-CODE-1\""))
      << "the picture of a code alone, as the PC client's page gives it";
  // Another size of module, and a code in the corner of a larger photo.
  EXPECT_THAT(run("scan " + write("tiny.png", sim::QrCodePicture::png("VRK-CODE-2", 1))),
              HasSubstr("\"扫到：VRK-CODE-2\""));
  platform::BitmapContext photo({1200, 900}, 1, true);
  photo.fillRect(platform::Rect(0, 0, 1200, 900), platform::Color::rgb(200, 190, 170));
  auto small = platform::Image::fromData(sim::QrCodePicture::png("VRK-CODE-3", 4));
  ASSERT_TRUE(small);
  photo.drawImage(*small, platform::Rect(900, 40, small->size().width, small->size().height));
  EXPECT_THAT(run("scan " + write("photo.png", photo.makeImage()->pngData())),
              HasSubstr("\"扫到：VRK-CODE-3\""));
  EXPECT_THAT(
      run("scan " + write("notes.txt", "no picture")),
      StartsWith("failed: " + (home() / "notes.txt").string() + " is not a PNG or JPEG picture\n"));
  platform::BitmapContext blank({400, 300}, 1, true);
  blank.fillRect(platform::Rect(0, 0, 400, 300), platform::Color::whiteColor());
  const std::string empty = write("blank.png", blank.makeImage()->pngData());
  EXPECT_THAT(run("scan " + empty), StartsWith("failed: the camera read no code in " + empty));

  // What names a file is looked for as one: never read as a code's text.
  const std::string missing = (home() / "missing.png").string();
  struct Case {
    std::string argument, said;
  };
  // An argument with an extension, a ./ prefix or a full path is looked for as a file. Anything
  // else, even text that looks like an address, is read as the code's text.
  for (const auto& c : std::vector<Case>{
           {missing, "failed: there is no file " + missing +
                         " (scan FILE holds the picture in a file up to the camera; scan TEXT "
                         "a code with that text)\n"},
           {"missing.JPG", "failed: there is no file missing.JPG"},
           {"./VRK-CODE-4", "failed: there is no file ./VRK-CODE-4"},
           {home().string(), "failed: " + home().string() + " is a folder, not a picture\n"},
           {"VRK-CODE-4", "\"扫到：VRK-CODE-4\""},
           {"http://127.0.0.1/x.png", "\"扫到：http://127.0.0.1/x.png\""},
       })
    EXPECT_THAT(run("scan " + c.argument), HasSubstr(c.said)) << c.argument;
  // Its name completes, as does a shot's: folders, and the pictures each takes.
  std::filesystem::create_directory(home() / "codes");
  const std::string start = (home() / "co").string();
  // Completion offers the pictures and folders a name starts, with a slash after each folder. A
  // shot completes the pictures it could write.
  EXPECT_THAT(console.completions("scan ", start), ElementsAre(code, start + "des/"));
  EXPECT_THAT(console.completions("scan ", (home() / "n").string()), ElementsAre()) << "no picture";
  EXPECT_THAT(console.completions("shot ", (home() / "ph").string()),
              ElementsAre((home() / "photo.png").string()));
}

// What help says of each command, the README's table says in the same words.
TEST(ConsoleHelpTest, TheReadmeTableSaysWhatHelpSays) {
  auto readme = platform::readFile(VARSK_README);
  ASSERT_TRUE(readme);
  std::istringstream lines(*readme);
  std::vector<std::pair<std::string, std::string>> rows;
  bool inTable = false;
  for (std::string line; std::getline(lines, line);) {
    // The table starts at its header row and ends at the first row that does not start with "| `".
    if (line == "| command | does |") {
      inTable = true;
      continue;
    }
    if (!inTable || line.starts_with("|---")) continue;
    if (!line.starts_with("| `")) break;
    // Escaped pipes are swapped for \x01 so that they do not split the cells, and restored
    // afterwards. For "| `back` | goes back |", the usage runs from 3 to the "` | " at 7, and 6
    // characters of markers are cut off to leave "goes back".
    const std::string unescaped = platform::replaceAll(line, "\\|", "\x01");
    const auto usageEnd = unescaped.find("` | ");
    ASSERT_NE(usageEnd, std::string::npos) << line;
    ASSERT_TRUE(unescaped.ends_with(" |")) << line;
    auto cell = [](std::string text) { return platform::replaceAll(text, "\x01", "|"); };
    rows.emplace_back(cell(unescaped.substr(3, usageEnd - 3)),
                      cell(unescaped.substr(usageEnd + 4, unescaped.size() - usageEnd - 6)));
  }
  EXPECT_EQ(rows, console::Console::helpRows());
}

}  // namespace
