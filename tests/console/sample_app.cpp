/*
 * Builds the sample app that the console tests drive: a tab bar holding three navigation stacks
 * (home, news, more), each screen a view controller that lays out its views in viewDidLoad.
 * Control actions are closures that hold only weak pointers to their screen, so an action that
 * runs after its screen is gone does nothing. Replies that a server would give are imitated with
 * dispatchAfter: 1 s for the login greeting, 0.2 s for each news load and 0.1 s for a background
 * fetch. The delegate appends each system event it receives to `heard` and keeps the window, the
 * tab bar and the "more" page.
 */
#include "tests/console/sample_app.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/services/camera/BarcodeReader.h"
#include "platform/services/camera/CaptureDevice.h"
#include "platform/services/camera/CaptureDeviceInput.h"
#include "platform/services/camera/CaptureMetadataOutput.h"
#include "platform/services/camera/CaptureSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace consoletest {

namespace {

// Typing an account and tapping 登录 shows a greeting a second later. With no account typed, the tap
// shows an alert and schedules nothing.
class LoginScreen : public ViewController {
 public:
  std::shared_ptr<TextField> account, password;
  std::shared_ptr<Label> greeting;

  void viewDidLoad() override {
    setTitle("账号登录");
    setEdgesForExtendedLayout(kRectEdgeNone);
    account = make<TextField>(Rect(60, 0, 230, 40));
    account->setPlaceholder("账号");
    password = make<TextField>(Rect(60, 41, 230, 40));
    password->setPlaceholder("密码");
    password->setSecureTextEntry(true);
    password->setAccessibilityIdentifier("pwd");
    auto login = make<Button>(Rect(30, 100, 260, 38));
    login->setTitle(std::string("登录"));
    // The button sits in this screen's view, so a strong capture of the screen in its action would
    // make a cycle that keeps the screen alive.
    std::weak_ptr<LoginScreen> weak = sharedAs<LoginScreen>();
    login->addTarget(kControlEventTouchUpInside, [weak](Control&) {
      if (auto self = weak.lock()) self->loginTapped();
    });
    greeting = make<Label>(Rect(30, 150, 260, 30));
    greeting->setHidden(true);
    for (const std::shared_ptr<View>& v :
         std::initializer_list<std::shared_ptr<View>>{account, password, login, greeting})
      view()->addSubview(v);
  }

  void loginTapped() {
    // Editing ends first, so the empty check below reads whatever text the fields hold once typing
    // stops.
    view()->endEditing(true);
    if (account->text().empty()) {
      std::make_shared<AlertView>("提示", "请输入账号名", std::weak_ptr<AlertViewDelegate>(),
                                  "知道了")
          ->show();
      return;
    }
    // The answer comes a second later, as from a server.
    std::weak_ptr<LoginScreen> weak = sharedAs<LoginScreen>();
    // The account is read when the delay ends, not when the tap comes, so an account "alice" still
    // in the field shows "欢迎 alice". If the screen was popped in between, the lock fails and
    // nothing changes.
    dispatchAfter(1, [weak] {
      if (auto self = weak.lock()) {
        self->greeting->setText("欢迎 " + self->account->text());
        self->greeting->setHidden(false);
      }
    });
  }
};

class HomeScreen : public ViewController {
 public:
  // The title is set in the constructor rather than in viewDidLoad, so it exists before the view
  // loads.
  HomeScreen() { setTitle("首页"); }
  void viewDidLoad() override {
    setEdgesForExtendedLayout(kRectEdgeNone);
    auto button = make<Button>(Rect(30, 20, 260, 40));
    button->setTitle(std::string("登录"));
    std::weak_ptr<HomeScreen> weak = sharedAs<HomeScreen>();
    button->addTarget(kControlEventTouchUpInside, [weak](Control&) {
      auto self = weak.lock();
      if (!self) return;
      auto login = make<LoginScreen>();
      // The tab bar is hidden while the login screen is on top of the stack.
      login->setHidesBottomBarWhenPushed(true);
      self->navigationController()->pushViewController(login, true);
    });
    view()->addSubview(button);
  }
};

// The screen serves as its own table's data source and delegate, so its row count is always
// titles.size().
class NewsScreen : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  std::vector<std::string> titles;
  std::shared_ptr<TableView> table;

  NewsScreen() { setTitle("资讯"); }
  void viewDidLoad() override {
    // 568 - 64 - 49 = 455 points tall.
    table = make<TableView>(Rect(0, 0, 320, 568 - 64 - 49));
    table->setRowHeight(70);
    table->setDataSource(sharedAs<NewsScreen>());
    table->setDelegate(sharedAs<NewsScreen>());
    view()->addSubview(table);
    std::weak_ptr<NewsScreen> weak = sharedAs<NewsScreen>();
    // Pulling the header reloads the list from the start; the footer loads more after the rows
    // already there.
    table->setHeader(make<RefreshHeader>([weak] {
      if (auto self = weak.lock()) self->load(true);
    }));
    table->setFooter(make<RefreshFooter>([weak] {
      if (auto self = weak.lock()) self->load(false);
    }));
    load(true);
  }
  // After 0.2 s, a first load clears the list and adds 10 titles, "新闻 1" to "新闻 10", then ends
  // refreshing on both header and footer. A later load appends 3 more, numbered from the current
  // count (10 rows become 新闻 11 to 13), and marks the footer as having no more data.
  void load(bool first) {
    std::weak_ptr<NewsScreen> weak = sharedAs<NewsScreen>();
    dispatchAfter(0.2, [weak, first] {
      auto self = weak.lock();
      if (!self) return;
      if (first) self->titles.clear();
      for (int i = 0; i < (first ? 10 : 3); ++i)
        self->titles.push_back("新闻 " + std::to_string(self->titles.size() + 1));
      self->table->reloadData();
      if (first) {
        self->table->header()->endRefreshing();
        self->table->footer()->endRefreshing();
      } else {
        self->table->footer()->endRefreshingWithNoMoreData();
      }
    });
  }
  int numberOfRows(TableView&, int) override { return static_cast<int>(titles.size()); }
  // A "news" cell is reused if the table has one; otherwise a new one is made. The row indexes
  // titles, which is in range because numberOfRows returns titles.size().
  std::shared_ptr<TableViewCell> cellForRow(TableView& t, const IndexPath& p) override {
    auto cell = t.dequeueReusableCell("news");
    if (!cell) cell = make<TableViewCell>(TableViewCellStyle::Default, "news");
    cell->textLabel()->setText(titles[static_cast<std::size_t>(p.row)]);
    return cell;
  }
  // Opens an empty page titled with the row's title, with the tab bar hidden.
  void didSelectRow(TableView&, const IndexPath& p) override {
    auto detail = make<ViewController>();
    detail->setTitle(titles[static_cast<std::size_t>(p.row)]);
    detail->setHidesBottomBarWhenPushed(true);
    navigationController()->pushViewController(detail, true);
  }
};

// A camera page: what the scan box read shows under it.
class ScanScreen : public ViewController, public CaptureMetadataOutputDelegate {
 public:
  std::shared_ptr<Label> result;
  std::shared_ptr<CaptureSession> session;
  std::shared_ptr<CaptureMetadataOutput> output;

  ScanScreen() { setTitle("扫一扫"); }
  // The "请扫码" label is added before anything else. If there is no video device input, the method
  // returns before creating a session, and the label stays as it is.
  void viewDidLoad() override {
    setEdgesForExtendedLayout(kRectEdgeNone);
    result = make<Label>(Rect(20, 320, 280, 30));
    result->setText("请扫码");
    view()->addSubview(result);
    auto input = CaptureDeviceInput::make(CaptureDevice::defaultVideoDevice(), nullptr);
    if (!input) return;
    session = CaptureSession::make();
    session->addInput(input);
    output = CaptureMetadataOutput::make();
    session->addOutput(output);
    output->setDelegate(
        std::static_pointer_cast<CaptureMetadataOutputDelegate>(sharedAs<ScanScreen>()));
    // Only QR codes are reported to the delegate.
    output->setMetadataObjectTypes({kMetadataObjectTypeQRCode});
    // A 200 x 200 box 100 points down on a 320 x 504 view.
    output->setRectOfInterest(Rect(100 / 504.0, 60 / 320.0, 200 / 504.0, 200 / 320.0));
    // The session starts only after its output has its delegate, type and box. The box starts 60
    // points from the left edge, which centres it across 320 points (60 + 200 + 60).
    session->startRunning();
  }
  void captureOutputDidOutputMetadataObjects(CaptureMetadataOutput&,
                                             const std::vector<MetadataObject>& objects) override {
    // Only the first object read is shown, and an empty list leaves the label unchanged.
    if (!objects.empty()) result->setText("扫到：" + objects.front().stringValue);
  }
};

// Two halves side by side, each its own button, as the video list's rows are.
class PairCell : public TableViewCell {
 public:
  // The two halves are 160-point buttons at x 0 and x 160. They are kept in left and right so the
  // table can give each one an action.
  PairCell() : TableViewCell(TableViewCellStyle::Default, "pair") {
    for (int i = 0; i < 2; ++i) {
      auto half = make<Button>(Rect(i * 160, 0, 160, 60));
      half->setTitle(std::string(i == 0 ? "视频A" : "视频B"));
      contentView()->addSubview(half);
      (i == 0 ? left : right) = half;
    }
  }
  std::shared_ptr<Button> left, right;
};

// Controls a player reaches by their captions: a tile named under it, a captioned switch, a
// text view with a hint showing through it, segments, a toast that comes and goes, an alert of
// two lines, a row of two halves and a long list.
class MoreScreen : public ViewController, public TableViewDataSource {
 public:
  std::shared_ptr<Switch> reminder;
  std::shared_ptr<Label> reminderState;
  std::shared_ptr<TextView> feedback;
  std::shared_ptr<SegmentedControl> segments;
  std::shared_ptr<TableView> list;

  MoreScreen() { setTitle("更多"); }
  void viewDidLoad() override {
    setEdgesForExtendedLayout(kRectEdgeNone);
    std::weak_ptr<MoreScreen> weak = sharedAs<MoreScreen>();
    auto tile = make<ImageView>(Rect(20, 10, 60, 60));
    tile->setImage(Image::named("fun_1.png"));
    // The tile is reached by the identifier "scanTile"; a tap on it opens the scan page.
    tile->setUserInteractionEnabled(true);
    tile->setAccessibilityIdentifier("scanTile");
    tile->addGestureRecognizer(make<TapGestureRecognizer>([weak](TapGestureRecognizer&) {
      if (auto self = weak.lock())
        self->navigationController()->pushViewController(make<ScanScreen>(), true);
    }));
    auto caption = make<Label>(Rect(10, 74, 80, 20));
    caption->setText("扫码登录");
    auto still = make<ImageView>(Rect(100, 10, 60, 60));
    still->setImage(Image::named("fun_2.png"));
    still->setUserInteractionEnabled(true);
    still->setAccessibilityIdentifier("stillTile");
    // This tile has a tap recognizer whose action is empty, so tapping it changes nothing.
    still->addGestureRecognizer(make<TapGestureRecognizer>([](TapGestureRecognizer&) {}));
    auto later = make<Button>(Rect(170, 10, 50, 30));
    later->setTitle(std::string("稍后"));
    later->setAccessibilityIdentifier("later");
    // The "later" button exists but is hidden.
    later->setHidden(true);

    auto reminderCaption = make<Label>(Rect(20, 100, 120, 31));
    reminderCaption->setText("消息提醒");
    reminder = make<Switch>(Rect(250, 100, 0, 0));
    reminderState = make<Label>(Rect(150, 100, 90, 31));
    reminderState->setText("提醒：关");
    // Each change of the switch rewrites the state label to match, 开 when on and 关 when off.
    reminder->addTarget(kControlEventValueChanged, [weak](Control& c) {
      if (auto self = weak.lock())
        self->reminderState->setText(static_cast<Switch&>(c).isOn() ? "提醒：开" : "提醒：关");
    });

    auto panel = make<View>(Rect(0, 140, 320, 80));
    auto hint = make<Label>(Rect(20, 5, 280, 60));
    hint->setNumberOfLines(2);
    // The "\r" splits the hint into two paragraphs, and the label allows two lines.
    hint->setText("亲爱的用户，请写下意见\r我们都会看");
    feedback = make<TextView>(Rect(0, 0, 320, 80));
    // The text view is added after the hint, over it, and has a clear background so the hint shows
    // through.
    feedback->setBackgroundColor(Color::clear());
    panel->addSubview(hint);
    panel->addSubview(feedback);

    segments =
        make<SegmentedControl>(std::vector<std::string>{"全部", "物理"}, Rect(20, 225, 200, 29));
    segments->setSelectedSegmentIndex(0);

    auto checkIn = make<Button>(Rect(230, 225, 80, 29));
    checkIn->setTitle(std::string("签到"));
    // Each tap on 签到 shows a success toast; the button itself does not change.
    checkIn->addTarget(kControlEventTouchUpInside,
                       [](Control&) { Toast::showSuccess("签到成功"); });
    auto notice = make<Button>(Rect(230, 60, 80, 29));
    notice->setTitle(std::string("公告"));
    notice->addTarget(kControlEventTouchUpInside, [](Control&) {
      // The message holds a "\n", so the alert text has two lines.
      std::make_shared<AlertView>("提示", "第一行\n第二行", std::weak_ptr<AlertViewDelegate>(),
                                  "知道了")
          ->show();
    });

    // 568 - 64 - 49 - 260 = 195 points tall, which fits three whole 60-point rows and part of a
    // fourth out of the 20 rows.
    list = make<TableView>(Rect(0, 260, 320, 568 - 64 - 49 - 260));
    list->setRowHeight(60);
    list->setDataSource(sharedAs<MoreScreen>());
    for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{
             tile, caption, still, later, reminderCaption, reminderState, reminder, panel, segments,
             checkIn, notice, list})
      view()->addSubview(v);
  }
  // The list always has 20 rows, whatever the table asks.
  int numberOfRows(TableView&, int) override { return 20; }
  std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath& p) override {
    // Row 0 is a new PairCell on every call, not a reused one. Each half shows "打开" plus its own
    // title, for example "打开视频A".
    if (p.row == 0) {
      auto cell = make<PairCell>();
      for (auto* half : {cell->left.get(), cell->right.get()})
        half->addTarget(kControlEventTouchUpInside, [](Control& c) {
          Toast::showInfo("打开" + static_cast<Button&>(c).currentTitle());
        });
      return cell;
    }
    // Every other row is a new "line" cell with the text "条目 N", where N is its row number, so row
    // 3 reads "条目 3".
    auto cell = make<TableViewCell>(TableViewCellStyle::Default, "line");
    cell->textLabel()->setText("条目 " + std::to_string(p.row));
    return cell;
  }
};

}  // namespace

// Records "launch" and logs a line, then builds the three tabs in order home, news, more. The
// "more" page is kept in `more` so tests can reach it.
bool SampleAppDelegate::didFinishLaunching(Application&, const nlohmann::json&) {
  heard.push_back("launch");
  platform::log("sample: launched");
  auto homeNav = make<NavigationController>(make<HomeScreen>());
  auto newsNav = make<NavigationController>(make<NewsScreen>());
  more = make<MoreScreen>();
  auto moreNav = make<NavigationController>(more);
  // Both the navigation bars and the tab bar are made opaque.
  for (auto* nav : {homeNav.get(), newsNav.get(), moreNav.get()})
    nav->navigationBar()->setTranslucent(false);
  tabs = make<TabBarController>();
  tabs->setViewControllers({homeNav, newsNav, moreNav});
  // A poll that never ends: it must not hold the console.
  poll = ScopedTimer::scheduled(15, true, [this](Timer&) { ++polls; });
  tabs->tabBar()->setTranslucent(false);
  // The window takes the tab bar as its root and becomes the key, visible window, which is what
  // the console describes.
  window = make<Window>();
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  return true;
}

// Each lifecycle callback only appends its name to heard, so a test can check the order of the
// events.
void SampleAppDelegate::applicationDidBecomeActive(Application&) { heard.push_back("active"); }
void SampleAppDelegate::applicationWillResignActive(Application&) { heard.push_back("resign"); }
void SampleAppDelegate::applicationDidEnterBackground(Application&) {
  heard.push_back("background");
}
void SampleAppDelegate::applicationWillEnterForeground(Application&) {
  heard.push_back("foreground");
}

// Records "fetch" and reports new data 0.1 s later, not at once, so the console sees work pending.
void SampleAppDelegate::performFetch(Application&,
                                     std::function<void(BackgroundFetchResult)> completion) {
  heard.push_back("fetch");
  dispatchAfter(0.1, [completion] { completion(BackgroundFetchResult::NewData); });
}

bool SampleAppDelegate::openURLWithOptions(Application&, const std::string& url,
                                           const nlohmann::json&) {
  heard.push_back("open " + url);
  return url.rfind("sample://", 0) == 0;
}

// Records whether the app was active when the push arrived ("in front") or not ("by tap"),
// followed by the payload as JSON, then completes at once with no data.
void SampleAppDelegate::didReceiveRemoteNotificationWithCompletion(
    Application& app, const nlohmann::json& payload,
    std::function<void(BackgroundFetchResult)> completion) {
  bool front = app.applicationState() == ApplicationState::Active;
  heard.push_back(std::string("push ") + (front ? "in front " : "by tap ") + payload.dump());
  completion(BackgroundFetchResult::NoData);
}

}  // namespace consoletest
