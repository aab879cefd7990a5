// What the screen says and when: the app settles before its screen is shown, toasts and HUDs
// as they show, what the view cuts or hides, what changes while the player is at the prompt.

#include "tests/console/console_fixture.h"

namespace {

// What the picture shows cut is said to be cut: by its own frame, by a view above that clips
// it, by the screen's edge, in the navigation bar. A list's rows out of view are said as rows
// above or below, not cut.
TEST_F(ConsoleTest, ATextCutOnScreenSaysSo) {
  auto stack = std::dynamic_pointer_cast<platform::NavigationController>(
      app->tabs->selectedViewController());
  ASSERT_TRUE(stack);
  auto* screen = stack->topViewController()->view().get();
  auto card = platform::make<platform::View>();
  card->setFrame(platform::Rect(20, 200, 150, 40));
  card->setClipsToBounds(true);
  screen->addSubview(card);
  auto inCard = [&](const std::string& text, platform::Rect frame) {
    auto label = platform::make<platform::Label>();
    label->setFrame(frame);
    label->setText(text);
    card->addSubview(label);
  };
  inCard("时间金币*88", platform::Rect(10, 0, 100, 30));
  inCard("达人虎符*10", platform::Rect(120, 0, 100, 30));
  inCard("数量*5", platform::Rect(10, 25, 100, 30));
  auto strip = platform::make<platform::ScrollView>();
  strip->setFrame(platform::Rect(0, 300, 320, 40));
  strip->setContentSize({640, 40});
  screen->addSubview(strip);
  auto later = platform::make<platform::Label>(platform::Rect(300, 5, 100, 30));
  later->setText("滑过来看");
  strip->addSubview(later);

  const std::string shown = run("screen");
  EXPECT_THAT(shown, HasSubstr("\"时间金币*88\"\n"));
  EXPECT_THAT(shown, HasSubstr("\"达人虎符*10\" (cut)\n")) << "cut at the card's right edge";
  EXPECT_THAT(shown, HasSubstr("\"数量*5\" (cut)\n")) << "cut at the card's bottom";
  EXPECT_THAT(shown, HasSubstr("\"滑过来看\" (cut)\n"))
      << "the screen's edge cuts it, though the strip would scroll it whole";

  ASSERT_TRUE(act("tap 登录"));
  stack->topViewController()->setTitle("版本前瞻：1项新内容抢先看，更多精彩尽在其中");
  EXPECT_THAT(run("screen"),
              StartsWith("navigation: [back.png] \"版本前瞻：1项新内容抢先看，更多精彩尽在其中\" "
                         "(cut) [call.png]\n"));

  // A pasted text far longer than its one-line field shows as the field draws it: its start,
  // cut.
  auto field = platform::make<platform::TextField>(platform::Rect(20, 400, 200, 30));
  field->setAccessibilityIdentifier("note");
  stack->topViewController()->view()->addSubview(field);
  std::string pasted;
  for (int i = 0; i < 2000; ++i) pasted += "长";
  const std::string typed = run("type #note " + pasted);
  EXPECT_THAT(typed, AllOf(HasSubstr("\nfield \"长长长长长"), HasSubstr("长…\" (cut)")));
  EXPECT_LT(typed.size(), 1000u) << "not two thousand characters again";
}

TEST_F(ConsoleTest, PasswordsAndSessionTicketsAreNeverShown) {
  std::ostringstream err;
  auto script = writeScript("peer login alice alice2024\n");
  EXPECT_EQ(console.runScript(script, err), 1);
  EXPECT_THAT(printed(), StartsWith("> peer login alice ********\n"));
  EXPECT_THAT(err.str(), AllOf(HasSubstr("peer login alice ********: "), Not(HasSubstr("2024"))));

  auto page = platform::make<platform::WebView>();
  page->setFrame(platform::Rect(0, 100, 320, 300));
  app->tabs->selectedViewController()->view()->addSubview(page);
  platform::URLRequest request;
  request.url = "http://127.0.0.1:9/Account/LogOn?srvId=30010&st=Tk/9+a=&ver=1.0";
  page->loadRequest(request);
  EXPECT_THAT(
      run("screen"),
      HasSubstr("web \"\" http://127.0.0.1:9/Account/LogOn?srvId=30010&st=********&ver=1.0"));
  EXPECT_TRUE(act("expect st=********&ver"));
}

TEST_F(ConsoleTest, ACommandWaitsUntilTheAppIsIdleAndNoLonger) {
  auto& loop = platform::RunLoop::main();
  double start = loop.now();
  ASSERT_TRUE(act("tab 更多"));
  EXPECT_LT(loop.now() - start, 0.01) << "the 15 s poll does not hold the console";
  EXPECT_EQ(app->polls, 0);

  // A toast holds it exactly as long as it shows, and is printed as it shows.
  start = loop.now();
  std::string text = run("tap 签到");
  EXPECT_NEAR(loop.now() - start,
              platform::Toast::displayDuration("签到成功") + platform::Toast::kFadeDuration, 1e-6);
  EXPECT_THAT(text, StartsWith("~ toast: 签到成功\n"));
  EXPECT_THAT(text, Not(HasSubstr("toast success"))) << "gone by the time the screen is shown";
  EXPECT_EQ(run("expect 签到成功"), "") << "a toast that came and went since the last action";
  EXPECT_FALSE(console.execute("expect 今日已签到"));
  printed();

  // A reply 0.2 s away: the console waits 0.2 s.
  ASSERT_TRUE(act("tab 资讯"));
  start = loop.now();
  EXPECT_THAT(run("pull"), HasSubstr("\"新闻 1\""));
  EXPECT_NEAR(loop.now() - start, 0.2, 1e-6);
}

// The peer's frame to the app takes a moment through the IM server: the screen after the
// command that sent it waits for the app's link to read it.
TEST_F(ConsoleTest, ACommandWaitsForAFrameOnItsWayToTheApp) {
  auto& io = platform::RunLoop::main().io();
  asio::ip::tcp::acceptor server(io, {asio::ip::make_address("127.0.0.1"), 0});
  asio::ip::tcp::socket far(io);
  server.async_accept(far, [](const std::error_code&) {});
  auto link = platform::TcpSocket::make();
  ASSERT_TRUE(link->connect("127.0.0.1", server.local_endpoint().port()));
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return link->isConnected(); }));
  link->readAvailable(platform::TcpSocket::kNoTimeout, 0);
  const auto reads = platform::TcpSocket::readsDone();

  asio::steady_timer relayed(io, std::chrono::milliseconds(300));
  relayed.async_wait(
      [&](const std::error_code&) { asio::write(far, asio::buffer(std::string("frame"))); });
  console::ImPeer::shared().sentToApp(reads);
  ASSERT_TRUE(act("tab 2"));
  EXPECT_EQ(platform::TcpSocket::readsDone(), reads + 1);

  // The app read the frame while the peer was still answering: nothing holds the next command.
  const auto asked = platform::TcpSocket::readsDone();
  link->readAvailable(platform::TcpSocket::kNoTimeout, 0);
  asio::write(far, asio::buffer(std::string("frame")));
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return platform::TcpSocket::readsDone() == asked + 1; }));
  console::ImPeer::shared().sentToApp(asked);
  auto& loop = platform::RunLoop::main();
  const double start = loop.now();
  ASSERT_TRUE(act("tab 1"));
  EXPECT_LT(loop.now() - start, 1);
  link->disconnect();
}

TEST_F(ConsoleTest, ATapWaitsForTheMessageThatCoversTheScreenToGo) {
  // A message that came between two commands (a reply, a push) and goes by itself.
  auto hud = platform::ProgressHUD::showAddedTo(*app->tabs->view(), false);
  hud->setMode(platform::ProgressHUDMode::Text);
  hud->setLabelText("已保存");
  hud->setRemoveFromSuperViewOnHide(true);
  hud->hide(true, 2);
  auto& loop = platform::RunLoop::main();
  const double start = loop.now();
  const std::string text = run("tap 登录");
  EXPECT_THAT(text, StartsWith("~ toast: 已保存\n"));
  EXPECT_THAT(text, HasSubstr("\"账号登录\"")) << text;
  EXPECT_NEAR(loop.now() - start,
              2 + platform::ProgressHUD::kAnimationDuration + platform::kScreenTransitionDuration,
              1e-6)
      << "the message's time, then the push";
}

// However short the settle bound, the next tap waits for the page being pushed: it lands on
// the new page, not on the one it covers.
TEST_F(ConsoleTest, ATapWaitsForATransitionUnderWay) {
  console::Console quick(out, 0.1);
  ASSERT_TRUE(quick.execute("tap 登录"));
  ASSERT_TRUE(quick.execute("tap 登录"));
  EXPECT_THAT(printed(), EndsWith("alert \"提示\": \"请输入账号名\" [知道了]\n"));
}

TEST_F(ConsoleTest, AListSaysHowManyOfItsRowsAreOutOfView) {
  ASSERT_TRUE(act("tab 更多"));
  EXPECT_THAT(run("screen"), HasSubstr("  row 0.3: \"条目 3\"\n  … 16 more rows below\n"));
  EXPECT_THAT(run("more"),
              StartsWith("failed: nothing on screen loads more (16 more rows below in the list: "
                         "row S.R scrolls to a row and picks it)\n"));
  EXPECT_THAT(run("row 19"), HasSubstr("table\n  … 16 more rows above\n"));

  // A list of one row that its header pushes out of view.
  struct OneRow : platform::TableViewDataSource {
    int numberOfRows(platform::TableView&, int) override { return 1; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&,
                                                        const platform::IndexPath&) override {
      auto cell = platform::make<platform::TableViewCell>();
      cell->textLabel()->setText("唯一");
      return cell;
    }
  };
  ASSERT_TRUE(act("tab 1"));
  auto rows = std::make_shared<OneRow>();
  auto list = platform::make<platform::TableView>(platform::Rect(0, 300, 320, 100));
  list->setTableHeaderView(platform::make<platform::View>(platform::Rect(0, 0, 320, 200)));
  list->setDataSource(rows);
  list->reloadData();
  app->tabs->selectedViewController()->view()->addSubview(list);
  EXPECT_THAT(run("screen"), HasSubstr("table\n  … 1 row, none in view\n"));
}

TEST_F(ConsoleTest, AWebPageSaysWhatLiesAboveAndBelowAndIsScrolledToWhatIsNamed) {
  // A page as tall as its web view inside a scroll view of the screen's, as the share pages
  // have it.
  auto outer = platform::make<platform::ScrollView>(platform::Rect(0, 64, 320, 400));
  auto web = platform::make<platform::WebView>(platform::Rect(0, 0, 320, 400));
  outer->addSubview(web);
  platform::Window::keyWindow()->addSubview(outer);
  web->loadHTMLString(
      "<html><body style=\"margin:0\"><div style=\"height:1000px\">top</div>"
      "<div style=\"height:30px\"><input name=\"q\" placeholder=\"搜索\"></div>"
      "<div style=\"height:1400px\"></div>"
      "<div style=\"height:30px\"><a href=\"http://127.0.0.1:1/next\">下一页</a></div>"
      "</body></html>",
      "http://127.0.0.1/page.html");
  // Laid out by its page process.
  ASSERT_TRUE(testsupport::waitForOutside([&] { return !web->isLoading(); }));
  web->setFrame(platform::Rect(0, 0, 320, web->contentHeight()));
  outer->setContentSize({320, web->contentHeight()});
  EXPECT_THAT(run("screen"), HasSubstr("  \"top\"\n  … 2,060 px more below\n"));

  EXPECT_THAT(run("type 搜索 hero"),
              HasSubstr("page.html\n  … 811 px more above\n  field \"hero\" (editing)\n  … 1,249 "
                        "px more below\n"));
  const std::string atLink = run("link 0");
  EXPECT_THAT(atLink, HasSubstr("  link 0 \"下一页\"\n")) << "scrolled down to it first";
  EXPECT_THAT(atLink, Not(HasSubstr("more below")));
  EXPECT_THAT(run("link 1"),
              StartsWith("failed: the page has no link 1: its only link is link 0\n"));
}

// A web page says what it shows: a picture the app refuses for its size is named where it would
// be, as a missing one is; a text taller than the screen, only what is in view of it; a view
// too small to show its notice, not the notice.
TEST_F(ConsoleTest, AWebPageSaysWhatItShows) {
  testsupport::ServiceSim sim;
  auto pngReply = [](int side) {
    const double size = side;
    platform::BitmapContext picture({size, size}, 1, true);
    picture.fillRect(platform::Rect(0, 0, size, size), platform::Color::rgb(40, 90, 160));
    sim::HttpReply reply;
    reply.contentType = "image/png";
    reply.body = picture.makeImage()->pngData();
    return reply;
  };
  const sim::HttpReply small = pngReply(20), big = pngReply(400);
  sim.server().route("GET", "/small.png", [&](const auto&) { return small; });
  sim.server().route("GET", "/big.png", [&](const auto&) { return big; });
  auto& http = platform::HttpClient::shared();
  const auto limit = http.bodyLimit(platform::HttpPurpose::Picture);
  // The cap at the small picture's size: it comes, the big one is refused.
  http.setBodyLimit(platform::HttpPurpose::Picture, small.body.size());
  auto web = platform::make<platform::WebView>(platform::Rect(0, 64, 320, 400));
  platform::Window::keyWindow()->addSubview(web);
  auto load = [&](const std::string& html) {
    web->loadHTMLString(html, sim.baseUrl() + "/page.html");
    ASSERT_TRUE(testsupport::waitForOutside([&] { return !web->isLoading(); }));
  };
  load("<p><img src=\"small.png\"></p><p><img src=\"big.png\"></p><p><img src=\"nope0.png\"></p>");
  EXPECT_THAT(run("screen"),
              HasSubstr("  picture small.png\n  picture big.png (too large to show)\n"
                        "  picture nope0.png\n"));
  http.setBodyLimit(platform::HttpPurpose::Picture, limit);

  std::string paragraph;
  for (int i = 0; i < 25000; ++i) paragraph += "字";  // 75 KB
  load("<p>短的一段</p><p>" + paragraph + "</p>");
  // The line of the long text: what it starts and ends with, and how long it is.
  auto longLine = [](const std::string& screen) {
    const auto at = screen.find("\n  \"", screen.find("短的一段") + 1);
    return at == std::string::npos ? std::string()
                                   : screen.substr(at + 1, screen.find('\n', at + 1) - at - 1);
  };
  const std::string top = run("screen");
  EXPECT_THAT(top, HasSubstr("  \"短的一段\"\n")) << "a text in view whole";
  EXPECT_THAT(longLine(top), AllOf(StartsWith("  \"字字"), EndsWith("字…\" (cut)")));
  EXPECT_LT(longLine(top).size(), 5000u) << "no more than a screenful of it";
  ASSERT_TRUE(act("scroll down"));
  EXPECT_THAT(run("screen"), AllOf(HasSubstr("\n  \"…字字"), HasSubstr("字…\" (cut)\n")))
      << "cut at either end";

  platform::URLRequest gone;
  gone.url = "http://127.0.0.1:1/gone.html";
  web->loadRequest(gone);
  ASSERT_TRUE(testsupport::waitForOutside([&] { return !web->isLoading(); }));
  EXPECT_THAT(run("screen"), HasSubstr("\"网页无法打开\""));
  web->setFrame(platform::Rect(0, 64, 320, 1));
  EXPECT_THAT(run("screen"), Not(HasSubstr("网页无法打开"))) << "1 point shows none of it";
}

TEST_F(ConsoleTest, LineBreaksInTextsPrintAsLineBreaks) {
  ASSERT_TRUE(act("tab 更多"));
  EXPECT_THAT(run("tap 公告"), EndsWith("alert \"提示\": \"第一行\n    第二行\" [知道了]\n"));
  EXPECT_THAT(console.screen(), HasSubstr("alert \"提示\": \"第一行\\n第二行\" [知道了]\n"))
      << "the text expect matches keeps its \\n";
  EXPECT_TRUE(act("expect alert \"提示\": \"第一行\\n第二行\""));
  EXPECT_TRUE(act("expect \"第一行\\n第二行\""));
  // The hint's two paragraphs, each a line of its own.
  ASSERT_TRUE(act("alert 知道了"));
  EXPECT_THAT(run("screen"), HasSubstr("\"亲爱的用户，请写下意见\"\n\"我们都会看\"\n"));
}

// What the app says on its way out (messages it could not keep) reaches the player.
class ConsoleEndTest : public testsupport::SandboxTest {};

TEST_F(ConsoleEndTest, PrintsWhatTheAppSaysAsItEnds) {
  class Ending : public testsupport::SampleAppDelegate {
   public:
    void applicationWillTerminate(platform::Application&) override {
      platform::Toast::showInfo("3条消息未能保存");
    }
  };
  std::ostringstream out;
  console::Console console{out};
  console.launch(std::make_shared<Ending>());
  out.str("");
  console.terminate();
  EXPECT_EQ(out.str(), "~ toast: 3条消息未能保存\n");
}

TEST_F(TerminalTest, ACountDownAndAStripPagingAreSaidOnceNotAtEveryTick) {
  auto* screen = app->tabs->selectedViewController()->view().get();
  auto countDown = platform::make<platform::Label>();
  countDown->setFrame(platform::Rect(10, 200, 100, 30));
  countDown->setText("60秒");
  screen->addSubview(countDown);
  auto strip = platform::make<platform::ScrollView>();
  strip->setFrame(platform::Rect(0, 240, 320, 100));
  strip->setContentSize({640, 100});
  strip->setPagingEnabled(true);
  screen->addSubview(strip);
  auto note = platform::make<platform::Label>();
  note->setFrame(platform::Rect(10, 360, 200, 30));
  screen->addSubview(note);
  std::atomic<int> left = 60;
  auto ticks = platform::Timer::scheduled(0.05, true, [&](platform::Timer&) {
    countDown->setText(std::to_string(--left) + "秒");
    if (left % 3 == 0) strip->setContentOffset({strip->contentOffset().x > 0 ? 0.0 : 320.0, 0});
  });
  // Something else changes meanwhile: it prints as any change does.
  auto noted =
      platform::Timer::scheduled(1.5, false, [&](platform::Timer&) { note->setText("已保存"); });

  std::ostringstream answers;
  console::Console atTerminal(answers, 0.5);
  std::thread player([this, &left] {
    ASSERT_TRUE(shows("> "));
    ASSERT_TRUE(shows("+ \"已保存\""));
    // Forty ticks and more, however slowly a loaded machine turns them.
    while (left > 20) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    keys("quit\r");
  });
  EXPECT_EQ(atTerminal.interact(slave_), 0);
  player.join();
  ticks->invalidate();
  const std::string shown = terminal();
  auto count = [&](const std::string& text) { return occurrences(shown, text); };
  EXPECT_GE(count("count-down running"), 1);
  EXPECT_LE(count("count-down running"), 2) << "once, and once more after the other change";
  EXPECT_LE(count("pictures paging"), 2);
  EXPECT_LE(count("~ meanwhile"), 3) << shown;
}

// A count-down is said once for its page, not again after a command that changed something else
// on it (a code typed into the field beside it).
TEST_F(TerminalTest, ACountDownIsSaidOnceAcrossACommandThatChangesItsPage) {
  auto* screen = app->tabs->selectedViewController()->view().get();
  auto code = platform::make<platform::TextField>(platform::Rect(10, 150, 150, 30));
  code->setPlaceholder("短信验证码");
  screen->addSubview(code);
  auto countDown = platform::make<platform::Label>(platform::Rect(170, 150, 100, 30));
  countDown->setText("[60秒]");
  screen->addSubview(countDown);
  std::atomic<int> left = 60;
  auto ticks = platform::Timer::scheduled(0.05, true, [&](platform::Timer&) {
    if (left > 0) countDown->setText("[" + std::to_string(--left) + "秒]");
  });

  std::ostringstream answers;
  console::Console atTerminal(answers, 0.5);
  std::thread player([this, &left] {
    ASSERT_TRUE(shows("count-down running"));
    keys("type 短信验证码 1234\r");
    ASSERT_TRUE(shows("> ", 2));
    // Ten ticks and more after the command, however slowly a loaded machine turns them.
    const int after = left;
    while (left > std::max(0, after - 10))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    keys("quit\r");
  });
  EXPECT_EQ(atTerminal.interact(slave_), 0);
  player.join();
  ticks->invalidate();
  EXPECT_THAT(answers.str(), HasSubstr("field \"1234\""));
  EXPECT_EQ(occurrences(terminal(), "count-down running"), 1) << terminal();
}

// A strip of pictures paging by itself, as an activity's pictures do, is said once, however
// many commands the player gives meanwhile.
TEST_F(TerminalTest, AStripPagingByItselfIsSaidOnceAcrossCommands) {
  auto* screen = app->tabs->selectedViewController()->view().get();
  auto strip = platform::make<platform::ScrollView>(platform::Rect(0, 240, 320, 100));
  strip->setContentSize({640, 100});
  strip->setPagingEnabled(true);
  for (int page = 0; page < 2; ++page) {
    auto picture = platform::make<platform::ImageView>(platform::Rect(320.0 * page, 0, 320, 100));
    picture->setImage(platform::Image::named("fun_1.png"));
    strip->addSubview(picture);
  }
  screen->addSubview(strip);
  auto pages = platform::Timer::scheduled(0.3, true, [&](platform::Timer&) {
    strip->setContentOffset({strip->contentOffset().x > 0 ? 0.0 : 320.0, 0});
  });

  std::ostringstream answers;
  console::Console atTerminal(answers, 0.5);
  std::thread player([this] {
    for (int command = 1; command <= 4; ++command) {
      ASSERT_TRUE(shows("> ", command));
      // Long enough for the strip to page between two commands.
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      keys("screen\r");
    }
    ASSERT_TRUE(shows("> ", 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    keys("quit\r");
  });
  EXPECT_EQ(atTerminal.interact(slave_), 0);
  player.join();
  pages->invalidate();
  const std::string shown = terminal();
  EXPECT_LE(occurrences(shown, "pictures paging"), 1) << shown;
  EXPECT_EQ(occurrences(shown, "~ meanwhile"), occurrences(shown, "pictures paging")) << shown;
}

// A picture that moves by itself in and out of its box (the scan line of the QR screen) is said
// when it first shows, not each time it comes and goes.
TEST_F(TerminalTest, APictureMovingByItselfIsNoChange) {
  auto* screen = app->tabs->selectedViewController()->view().get();
  auto box = platform::make<platform::View>(platform::Rect(60, 150, 200, 200));
  box->setClipsToBounds(true);
  screen->addSubview(box);
  auto line = platform::make<platform::ImageView>(platform::Rect(0, -200, 200, 200));
  line->setImage(platform::Image::named("scan_net.png"));
  box->addSubview(line);
  auto note = platform::make<platform::Label>(platform::Rect(10, 400, 200, 30));
  screen->addSubview(note);
  // Out of the box a third of the time, in it at one of five heights the rest.
  int step = 0;
  // A period the console's looks (four a second) do not keep step with.
  auto sweep = platform::Timer::scheduled(0.037, true, [&](platform::Timer&) {
    step = (step + 1) % 8;
    line->setFrame(platform::Rect(0, step < 3 ? -200 : -200 + 40 * (step - 2), 200, 200));
  });
  auto noted =
      platform::Timer::scheduled(3, false, [&](platform::Timer&) { note->setText("已保存"); });

  std::ostringstream answers;
  console::Console atTerminal(answers, 0.5);
  std::thread player([this] {
    ASSERT_TRUE(shows("> "));
    ASSERT_TRUE(shows("+ \"已保存\""));
    keys("quit\r");
  });
  EXPECT_EQ(atTerminal.interact(slave_), 0);
  player.join();
  sweep->invalidate();
  const std::string shown = terminal();
  EXPECT_LE(occurrences(shown, "scan_net.png"), 1) << shown;
  EXPECT_THAT(shown, Not(HasSubstr("- picture scan_net.png"))) << shown;
}

// The services are looked at once a second at most, and their end is said once, not at every
// look after it.
TEST(ServiceWatchTest, SaysOnceThatTheServicesStopped) {
  asio::io_context io;
  asio::ip::tcp::acceptor services(io, {asio::ip::make_address("127.0.0.1"), 0});
  console::ServiceWatch watch("127.0.0.1", services.local_endpoint().port());
  EXPECT_EQ(watch.check(0), "") << "they answer";
  services.close();
  EXPECT_EQ(watch.check(0.99), "") << "not looked at again within the second";
  EXPECT_THAT(watch.check(1), HasSubstr("the simulated services stopped"));
  for (double now : {2.0, 3.0, 60.0}) EXPECT_EQ(watch.check(now), "") << now;
}

TEST(ScreenTextTest, OnlyACountDownOrAStripMovingIsATick) {
  struct Case {
    std::string before, after;
    std::optional<std::string> what;
  };
  for (const auto& c : std::vector<Case>{
           {"field \"137\"\n[60秒]\n", "field \"137\"\n[59秒]\n", "count-down running: [59秒]"},
           {"pages 1 of 2\npicture a.png\n\"x\"\n", "pages 2 of 2\npicture b.png\n\"x\"\n",
            "pictures paging: pages 2 of 2"},
           {"  header: page 3 of 4\n", "  header: page 1 of 4\n",
            "pictures paging: header: page 1 of 4"},
           {"\"12:07\"\n", "\"12:08\"\n", std::nullopt},
           {"[59秒]\n", "[58秒]\n~ toast\n", std::nullopt},
           {"[59秒]\n", "[获取验证码]\n", std::nullopt},
           {"picture a.png\n", "picture b.png\n", std::nullopt},
           {"pages 1 of 2\n", "pages 1 of 3\n", std::nullopt},
       }) {
    auto ticking = console::tickingChange(c.before, c.after);
    EXPECT_EQ(ticking ? std::optional(ticking->what) : std::nullopt, c.what) << c.after;
  }
  EXPECT_EQ(console::tickingChange("[59秒]\nfield\n", "[58秒]\nfield\n")->moving,
            console::tickingChange("[58秒]\nfield \"1234\"\n", "[57秒]\nfield \"1234\"\n")->moving)
      << "a count-down moves the same line whatever else changed between its ticks";
}

}  // namespace
