#include "tests/support/SampleApp.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Timer.h"
#include "platform/services/camera/BarcodeReader.h"
#include "platform/services/camera/CaptureDevice.h"
#include "platform/services/camera/CaptureDeviceInput.h"
#include "platform/services/camera/CaptureMetadataOutput.h"
#include "platform/services/camera/CaptureSession.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"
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

namespace testsupport {

namespace {

// A camera page: what the scan box read shows under it.
class ScanScreen : public ViewController, public CaptureMetadataOutputDelegate {
 public:
  std::shared_ptr<Label> result;
  std::shared_ptr<CaptureSession> session;
  std::shared_ptr<CaptureMetadataOutput> output;

  ScanScreen() { setTitle("扫一扫"); }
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
    output->setMetadataObjectTypes({kMetadataObjectTypeQRCode});
    // A 200 x 200 box 100 points down on a 320 x 504 view.
    output->setRectOfInterest(Rect(100 / 504.0, 60 / 320.0, 200 / 504.0, 200 / 320.0));
    session->startRunning();
  }
  void captureOutputDidOutputMetadataObjects(CaptureMetadataOutput&,
                                             const std::vector<MetadataObject>& objects) override {
    if (!objects.empty()) result->setText("扫到：" + objects.front().stringValue);
  }
};

// Two halves side by side, each its own button, as the video list's rows are.
class PairCell : public TableViewCell {
 public:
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
    still->addGestureRecognizer(make<TapGestureRecognizer>([](TapGestureRecognizer&) {}));
    auto later = make<Button>(Rect(170, 10, 50, 30));
    later->setTitle(std::string("稍后"));
    later->setAccessibilityIdentifier("later");
    later->setHidden(true);

    auto reminderCaption = make<Label>(Rect(20, 100, 120, 31));
    reminderCaption->setText("消息提醒");
    reminder = make<Switch>(Rect(250, 100, 0, 0));
    reminderState = make<Label>(Rect(150, 100, 90, 31));
    reminderState->setText("提醒：关");
    reminder->addTarget(kControlEventValueChanged, [weak](Control& c) {
      if (auto self = weak.lock())
        self->reminderState->setText(static_cast<Switch&>(c).isOn() ? "提醒：开" : "提醒：关");
    });

    auto panel = make<View>(Rect(0, 140, 320, 80));
    auto hint = make<Label>(Rect(20, 5, 280, 60));
    hint->setNumberOfLines(2);
    hint->setText("亲爱的用户，请写下意见\r我们都会看");
    feedback = make<TextView>(Rect(0, 0, 320, 80));
    feedback->setBackgroundColor(Color::clear());
    panel->addSubview(hint);
    panel->addSubview(feedback);

    segments =
        make<SegmentedControl>(std::vector<std::string>{"全部", "物理"}, Rect(20, 225, 200, 29));
    segments->setSelectedSegmentIndex(0);

    auto checkIn = make<Button>(Rect(230, 225, 80, 29));
    checkIn->setTitle(std::string("签到"));
    checkIn->addTarget(kControlEventTouchUpInside,
                       [](Control&) { Toast::showSuccess("签到成功"); });
    auto notice = make<Button>(Rect(230, 60, 80, 29));
    notice->setTitle(std::string("公告"));
    notice->addTarget(kControlEventTouchUpInside, [](Control&) {
      std::make_shared<AlertView>("提示", "第一行\n第二行", std::weak_ptr<AlertViewDelegate>(),
                                  "知道了")
          ->show();
    });

    list = make<TableView>(Rect(0, 260, 320, 568 - 64 - 49 - 260));
    list->setRowHeight(60);
    list->setDataSource(sharedAs<MoreScreen>());
    for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{
             tile, caption, still, later, reminderCaption, reminderState, reminder, panel, segments,
             checkIn, notice, list})
      view()->addSubview(v);
  }
  int numberOfRows(TableView&, int) override { return 20; }
  std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath& p) override {
    if (p.row == 0) {
      auto cell = make<PairCell>();
      for (auto* half : {cell->left.get(), cell->right.get()})
        half->addTarget(kControlEventTouchUpInside, [](Control& c) {
          Toast::showInfo("打开" + static_cast<Button&>(c).currentTitle());
        });
      return cell;
    }
    auto cell = make<TableViewCell>(TableViewCellStyle::Default, "line");
    cell->textLabel()->setText("条目 " + std::to_string(p.row));
    return cell;
  }
};

}  // namespace

void SampleLoginScreen::viewDidLoad() {
  setTitle("账号登录");
  setEdgesForExtendedLayout(kRectEdgeNone);
  view()->setBackgroundColor(Color::rgb(239, 239, 244));
  std::weak_ptr<SampleLoginScreen> weak = sharedAs<SampleLoginScreen>();
  navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(
      Image::named("back.png"), BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
        if (auto self = weak.lock()) self->navigationController()->popViewController(true);
      }));
  navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>(
      Image::named("call.png"), BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
        auto self = weak.lock();
        if (!self) return;
        auto sheet = std::make_shared<ActionSheet>(std::nullopt, self, "取消", std::nullopt,
                                                   std::vector<std::string>{"400-000-0000"});
        sheet->showInView(*self->view());
      }));
  auto icon = make<ImageView>(Rect(25, 0, 30, 40));
  icon->setImage(Image::named("icon-Account.png"));
  account = make<TextField>(Rect(60, 0, 230, 40));
  account->setPlaceholder("账号");
  account->setDelegate(sharedAs<SampleLoginScreen>());
  password = make<TextField>(Rect(60, 41, 230, 40));
  password->setPlaceholder("密码");
  password->setSecureTextEntry(true);
  password->setAccessibilityIdentifier("pwd");
  password->setDelegate(sharedAs<SampleLoginScreen>());
  auto login = make<Button>(Rect(30, 100, 260, 38));
  login->setTitle(std::string("登录"));
  login->addTarget(kControlEventTouchUpInside, [weak](Control&) {
    if (auto self = weak.lock()) self->loginTapped();
  });
  auto remember = make<Label>(Rect(30, 150, 200, 31));
  remember->setText("记住密码");
  greeting = make<Label>(Rect(30, 190, 260, 30));
  greeting->setHidden(true);
  for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{
           icon, account, password, login, remember, make<Switch>(Rect(250, 150, 0, 0)), greeting})
    view()->addSubview(v);
}

void SampleLoginScreen::touchesBegan(const std::vector<Touch>& touches) {
  view()->endEditing(true);
  ViewController::touchesBegan(touches);
}

bool SampleLoginScreen::textFieldShouldChangeCharacters(TextField& f, TextRange range,
                                                        const std::string& s) {
  return &f != account.get() || utf16Length(f.text()) - range.length + utf16Length(s) <= 11;
}

void SampleLoginScreen::actionSheetClickedButton(ActionSheet& sheet, int index) {
  if (index != sheet.cancelButtonIndex())
    Application::shared().openURL("tel://" + sheet.buttonTitle(index));
}

void SampleLoginScreen::loginTapped() {
  if (account->text().empty()) {
    std::make_shared<AlertView>("提示", "请输入账号名", std::weak_ptr<AlertViewDelegate>(),
                                "知道了")
        ->show();
    return;
  }
  view()->endEditing(true);
  auto hud = ProgressHUD::showAddedTo(*view(), true);
  hud->setLabelText("正在登录...");
  hud->setSquare(true);
  std::weak_ptr<SampleLoginScreen> weak = sharedAs<SampleLoginScreen>();
  hud->setCompletionBlock([weak] {
    Toast::showSuccess("登录成功！", [weak] {
      auto self = weak.lock();
      if (!self || !self->returnsWhenLoggedIn_) return;
      if (auto nav = self->navigationController()) nav->popViewController(true);
    });
  });
  // The answer comes a second later, as from a server.
  dispatchAfter(1, [weak, hud] {
    hud->hide(true);
    if (auto self = weak.lock()) {
      self->greeting->setText("欢迎 " + self->account->text());
      self->greeting->setHidden(false);
    }
  });
}

SampleHomeScreen::SampleHomeScreen(bool loginReturns) : loginReturns_(loginReturns) {
  setTitle("首页");
}

void SampleHomeScreen::viewDidLoad() {
  setEdgesForExtendedLayout(kRectEdgeNone);
  auto button = make<Button>(Rect(30, 20, 260, 40));
  button->setTitle(std::string("登录"));
  std::weak_ptr<SampleHomeScreen> weak = sharedAs<SampleHomeScreen>();
  button->addTarget(kControlEventTouchUpInside, [weak](Control&) {
    auto self = weak.lock();
    if (!self) return;
    self->login = make<SampleLoginScreen>(self->loginReturns_);
    self->login->setHidesBottomBarWhenPushed(true);
    self->navigationController()->pushViewController(self->login, true);
  });
  view()->addSubview(button);
}

SampleNewsScreen::SampleNewsScreen() { setTitle("资讯"); }

void SampleNewsScreen::viewDidLoad() {
  table = make<TableView>(Rect(0, 0, 320, 568 - 64 - 49));
  table->setRowHeight(70);
  table->setDataSource(sharedAs<SampleNewsScreen>());
  table->setDelegate(sharedAs<SampleNewsScreen>());
  view()->addSubview(table);
  std::weak_ptr<SampleNewsScreen> weak = sharedAs<SampleNewsScreen>();
  table->setHeader(make<RefreshHeader>([weak] {
    if (auto self = weak.lock()) self->load(1);
  }));
  table->setFooter(make<RefreshFooter>([weak] {
    if (auto self = weak.lock()) self->load(self->page_ + 1);
  }));
  table->header()->beginRefreshing();
}

// Pages arrive 0.2 s later, as from a server; the second page is the last one.
void SampleNewsScreen::load(int page) {
  std::weak_ptr<SampleNewsScreen> weak = sharedAs<SampleNewsScreen>();
  dispatchAfter(0.2, [weak, page] {
    auto self = weak.lock();
    if (!self) return;
    if (page == 1) self->titles.clear();
    int count = page == 1 ? 10 : 3;
    for (int i = 0; i < count; ++i)
      self->titles.push_back("新闻 " + std::to_string(self->titles.size() + 1));
    self->page_ = page;
    self->table->reloadData();
    if (page == 1) self->table->header()->endRefreshing();
    if (count > 9)
      self->table->footer()->endRefreshing();
    else
      self->table->footer()->endRefreshingWithNoMoreData();
  });
}

int SampleNewsScreen::numberOfRows(TableView&, int) { return static_cast<int>(titles.size()); }

std::shared_ptr<TableViewCell> SampleNewsScreen::cellForRow(TableView& t, const IndexPath& p) {
  auto cell = t.dequeueReusableCell("news");
  if (!cell) cell = make<TableViewCell>(TableViewCellStyle::Default, "news");
  cell->textLabel()->setText(titles[static_cast<std::size_t>(p.row)]);
  cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
  return cell;
}

void SampleNewsScreen::didSelectRow(TableView& t, const IndexPath& p) {
  t.deselectRow(p, true);
  auto detail = make<ViewController>();
  detail->setTitle(titles[static_cast<std::size_t>(p.row)]);
  detail->setHidesBottomBarWhenPushed(true);
  navigationController()->pushViewController(detail, true);
}

std::shared_ptr<TabBarController> makeSampleTabs(
    const std::vector<std::shared_ptr<ViewController>>& pages) {
  std::vector<std::shared_ptr<ViewController>> navs;
  for (const auto& page : pages) {
    auto nav = make<NavigationController>(page);
    nav->navigationBar()->setTranslucent(false);
    navs.push_back(nav);
  }
  auto tabs = make<TabBarController>();
  tabs->setViewControllers(navs);
  tabs->tabBar()->setTranslucent(false);
  return tabs;
}

bool SampleAppDelegate::didFinishLaunching(Application&, const nlohmann::json&) {
  heard.push_back("launch");
  platform::log("sample: launched");
  tabs = makeSampleTabs({make<SampleHomeScreen>(), make<SampleNewsScreen>(), make<MoreScreen>()});
  // A poll that never ends: it must not hold the console.
  poll = ScopedTimer::scheduled(15, true, [this](Timer&) { ++polls; });
  window = make<Window>();
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  return true;
}

void SampleAppDelegate::applicationDidBecomeActive(Application&) { heard.push_back("active"); }
void SampleAppDelegate::applicationWillResignActive(Application&) { heard.push_back("resign"); }
void SampleAppDelegate::applicationDidEnterBackground(Application&) {
  heard.push_back("background");
}
void SampleAppDelegate::applicationWillEnterForeground(Application&) {
  heard.push_back("foreground");
}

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

void SampleAppDelegate::didReceiveRemoteNotificationWithCompletion(
    Application& app, const nlohmann::json& payload,
    std::function<void(BackgroundFetchResult)> completion) {
  bool front = app.applicationState() == ApplicationState::Active;
  heard.push_back(std::string("push ") + (front ? "in front " : "by tap ") + payload.dump());
  completion(BackgroundFetchResult::NoData);
}

}  // namespace testsupport
