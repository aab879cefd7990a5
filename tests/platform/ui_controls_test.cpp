#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/PictureName.h"
#include "tests/support/ScreenTest.h"

using namespace platform;
using ::testing::ElementsAre;

namespace platform {
void PrintTo(const Rect& r, std::ostream* out) { *out << r.describe(); }
}  // namespace platform

namespace {

class ControlsTest : public testsupport::ScreenTest {
 protected:
  View& screen() { return view(); }
};

TEST_F(ControlsTest, ConstraintsResolveToFramesOnLayout) {
  // A bar pinned to the top left, a title centred on it 10 below its middle, and a button
  // hanging under another one's right edge, as screens build them.
  auto bar = make<View>();
  screen().addSubview(bar);
  bar->makeConstraints([](ConstraintMaker& m) {
    m.left().equalToSuperview();
    m.top().equalToSuperview();
    m.width().equalTo(320);
    m.height().equalTo(64);
  });
  auto title = make<Label>();
  bar->addSubview(title);
  title->makeConstraints([&](ConstraintMaker& m) {
    m.centerX().equalTo(bar);
    m.centerY().equalTo(bar).offset(10);
    m.size().equalTo(Size{220, 44});
  });
  auto login = make<Button>(Rect(30, 100, 260, 38));
  screen().addSubview(login);
  auto forgot = make<Button>();
  screen().addSubview(forgot);
  forgot->makeConstraints([&](ConstraintMaker& m) {
    m.right().equalTo(login);
    m.top().equalTo(login, LayoutAttribute::Bottom).offset(5);
    m.size().equalTo(Size{100, 30});
  });
  auto inner = make<View>();
  forgot->addSubview(inner);
  inner->makeConstraints([](ConstraintMaker& m) {
    m.edges().equalToSuperview().insets({0, 6, 0, 6});
  });

  window_->settleLayout();
  EXPECT_EQ(bar->frame(), Rect(0, 0, 320, 64));
  EXPECT_EQ(title->frame(), Rect(50, 20, 220, 44));
  EXPECT_EQ(forgot->frame(), Rect(190, 143, 100, 30));
  EXPECT_EQ(inner->frame(), Rect(6, 0, 88, 30));

  // Moving the view they hang on moves them at the next layout.
  login->setFrame(Rect(30, 200, 260, 38));
  RunLoop::main().drain();
  EXPECT_EQ(forgot->frame(), Rect(190, 243, 100, 30));
}

TEST_F(ControlsTest, ButtonStatesFallBackToNormal) {
  auto button = make<Button>(Rect(0, 0, 100, 40));
  button->setTitle(std::string("登录"));
  button->setTitle(std::string("已选"), kControlStateSelected);
  button->setImage(Image::named("tab1_normal.png"));
  EXPECT_EQ(button->title(kControlStateHighlighted), "登录");
  button->setSelected(true);
  EXPECT_EQ(button->currentTitle(), "已选");
  EXPECT_EQ(button->title(kControlStateSelected | kControlStateHighlighted), "已选");
  EXPECT_EQ(testsupport::pictureName(button->currentImage()), "tab1_normal.png");
  EXPECT_EQ(button->currentTitleColor(), Color::whiteColor());
}

TEST_F(ControlsTest, TapsTakeTheHitPathAndSayWhyTheyCannot) {
  int taps = 0;
  auto button = make<Button>(Rect(30, 100, 260, 38));
  button->setTitle(std::string("登录"));
  button->addTarget(kControlEventTouchUpInside, [&](Control&) { ++taps; });
  screen().addSubview(button);
  EXPECT_TRUE(tap("登录"));
  EXPECT_EQ(taps, 1);

  button->setEnabled(false);
  EXPECT_EQ(tap("登录").error, "[登录] (disabled) is disabled");
  button->setEnabled(true);
  auto cover = make<View>(Rect(0, 90, 320, 60));
  cover->setBackgroundColor(Color::red());
  screen().addSubview(cover);
  EXPECT_EQ(tap("登录").error, "[登录] is covered by a blank area");
  cover->removeFromSuperview();
  screen().setUserInteractionEnabled(false);
  EXPECT_EQ(tap("登录").error, "[登录] does not take touches");
  screen().setUserInteractionEnabled(true);
  button->setHidden(true);
  EXPECT_EQ(tap("登录").error, "nothing with the text \"登录\" on screen");
  EXPECT_EQ(tapView(*button).error, "[登录] is hidden");
  EXPECT_EQ(taps, 1);
}

TEST_F(ControlsTest, AControlBeatsATapRecogniserOfItsSuperviewAndALabelPassesTheTapOn) {
  std::vector<std::string> log;
  auto card = make<View>(Rect(0, 0, 320, 200));
  card->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(
      [&](TapGestureRecognizer&) { log.push_back("card"); }));
  auto label = make<Label>(Rect(10, 10, 100, 20));
  label->setText("跳过");
  auto button = make<Button>(Rect(150, 10, 100, 40));
  button->setTitle(std::string("报名"));
  button->addTarget(kControlEventTouchUpInside, [&](Control&) { log.push_back("button"); });
  card->addSubview(label);
  card->addSubview(button);
  screen().addSubview(card);
  EXPECT_TRUE(tap("报名"));
  EXPECT_TRUE(tap("跳过"));
  EXPECT_THAT(log, ElementsAre("button", "card"));
}

TEST_F(ControlsTest, ASwitchFlipsOnATapAndTellsItsTargets) {
  auto toggle = make<Switch>(Rect(250, 10, 0, 0));
  toggle->setAccessibilityIdentifier("secure");
  int changes = 0;
  toggle->addTarget(kControlEventValueChanged, [&](Control&) { ++changes; });
  screen().addSubview(toggle);
  EXPECT_EQ(toggle->frame().size, (Size{51, 31}));
  EXPECT_TRUE(tap("#secure"));
  EXPECT_TRUE(toggle->isOn());
  toggle->setOn(false);
  EXPECT_EQ(changes, 1) << "setting it from code sends nothing";
}

// A field delegate with a length limit that refuses edits past it, and a return key that ends
// editing.
class Limit : public TextFieldDelegate {
 public:
  std::size_t max = 11;
  std::vector<std::string> log;
  bool textFieldShouldChangeCharacters(TextField& f, TextRange range,
                                       const std::string& s) override {
    log.push_back(std::to_string(range.location) + "," + std::to_string(range.length) + "+" + s);
    return utf16Length(f.text()) - range.length + utf16Length(s) <= max;
  }
  bool textFieldShouldReturn(TextField& f) override {
    f.resignFirstResponder();
    return true;
  }
};

TEST_F(ControlsTest, TypingGoesKeyByKeyThroughTheDelegateSoLimitsHold) {
  auto field = make<TextField>(Rect(60, 0, 230, 40));
  field->setPlaceholder("手机号");
  auto limit = std::make_shared<Limit>();
  limit->max = 4;
  field->setDelegate(limit);
  screen().addSubview(field);
  ASSERT_TRUE(type("手机号", "13800"));
  EXPECT_EQ(field->text(), "1380");
  EXPECT_THAT(limit->log, ElementsAre("0,0+1", "1,0+3", "2,0+8", "3,0+0", "4,0+0"));
  EXPECT_TRUE(deleteBackward());
  EXPECT_EQ(field->text(), "138");
  EXPECT_EQ(limit->log.back(), "3,1+");
  // Characters outside the basic plane count two units and are never split.
  limit->max = 6;
  ASSERT_TRUE(type("", "😀😀"));
  EXPECT_EQ(field->text(), "138😀");
  ASSERT_TRUE(type("", "\n"));
  EXPECT_FALSE(field->isEditing());
}

TEST_F(ControlsTest, KeyboardNotificationsFollowTheFirstResponder) {
  std::vector<std::string> events;
  auto& center = NotificationCenter::defaultCenter();
  std::vector<platform::Subscription> observers;
  for (const char* name : {kKeyboardWillShowNotification, kKeyboardWillChangeFrameNotification,
                           kKeyboardWillHideNotification})
    observers.push_back(center.addObserver(name, [&](const Notification& n) {
      auto info = KeyboardInfo::from(n);
      ASSERT_TRUE(info);
      events.push_back(n.name + " " + info->frameEnd.describe() + " " +
                       formatShortestDouble(info->duration));
    }));
  auto account = make<TextField>(Rect(60, 0, 230, 40));
  account->setPlaceholder("账号");
  auto password = make<TextField>(Rect(60, 41, 230, 40));
  password->setPlaceholder("密码");
  password->setSecureTextEntry(true);
  screen().addSubview(account);
  screen().addSubview(password);

  ASSERT_TRUE(tap("账号"));
  ASSERT_TRUE(tap("密码"));
  EXPECT_TRUE(password->isEditing());
  EXPECT_FALSE(account->isEditing());
  ASSERT_TRUE(screen().endEditing(true));
  EXPECT_THAT(events, ElementsAre("KeyboardWillChangeFrameNotification (0, 352, 320, 216) 0.25",
                                  "KeyboardWillShowNotification (0, 352, 320, 216) 0.25",
                                  "KeyboardWillChangeFrameNotification (0, 352, 320, 216) 0.25",
                                  "KeyboardWillShowNotification (0, 352, 320, 216) 0.25",
                                  "KeyboardWillChangeFrameNotification (0, 568, 320, 216) 0.25",
                                  "KeyboardWillHideNotification (0, 568, 320, 216) 0.25"));
  EXPECT_FALSE(window_->isKeyboardVisible());
}

// A screen that ends editing when the player touches outside the fields.
class Form : public ViewController {
 public:
  std::shared_ptr<TextField> field;
  void viewDidLoad() override {
    field = make<TextField>(Rect(60, 0, 230, 40));
    field->setPlaceholder("账号");
    view()->addSubview(field);
  }
  void touchesBegan(const std::vector<Touch>& touches) override {
    view()->endEditing(true);
    ViewController::touchesBegan(touches);
  }
};

TEST_F(ControlsTest, ATouchOutsideTheFieldsReachesTheScreenWhichEndsEditing) {
  auto form = make<Form>();
  window_->setRootViewController(form);
  ASSERT_TRUE(type("账号", "lantern"));
  EXPECT_TRUE(window_->isKeyboardVisible());
  window_->sendTap({160, 200});
  EXPECT_FALSE(form->field->isEditing());
  EXPECT_FALSE(window_->isKeyboardVisible());
  EXPECT_EQ(form->field->text(), "lantern");
}

class Refuse : public TextFieldDelegate {
 public:
  bool textFieldShouldBeginEditing(TextField&) override { return false; }
};

TEST_F(ControlsTest, AFieldWhoseDelegateRefusesToBeginTakesNoTyping) {
  auto field = make<TextField>(Rect(60, 0, 230, 40));
  field->setPlaceholder("验证码");
  auto refuse = std::make_shared<Refuse>();
  field->setDelegate(refuse);
  screen().addSubview(field);
  EXPECT_EQ(type("验证码", "1234").error, "field (placeholder \"验证码\") did not begin editing");
  EXPECT_EQ(field->text(), "");
  EXPECT_FALSE(window_->isKeyboardVisible());
}

class NoNewlines : public TextViewDelegate {
 public:
  int changes = 0;
  bool textViewShouldChangeText(TextView& v, TextRange, const std::string& text) override {
    if (text == "\n") {
      v.resignFirstResponder();
      return false;
    }
    return true;
  }
  void textViewDidChange(TextView&) override { ++changes; }
};

TEST_F(ControlsTest, ATextViewDelegateCanTurnReturnIntoTheEndOfEditing) {
  auto text = make<TextView>(Rect(0, 0, 320, 200));
  text->setAccessibilityIdentifier("feedback");
  auto delegate = std::make_shared<NoNewlines>();
  text->setDelegate(delegate);
  screen().addSubview(text);
  ASSERT_TRUE(type("#feedback", "好\n玩"));
  EXPECT_EQ(text->text(), "好");
  EXPECT_EQ(delegate->changes, 1);
  EXPECT_FALSE(text->isEditing());
}

TEST_F(ControlsTest, AttributedLabelsKeepTheirRuns) {
  AttributedString s("共清理缓存:1.50 M");
  s.addAttributes({.foregroundColor = Color::red()}, 6, 4);
  s.addAttributes({.font = Font::boldSystem(13)}, 8, 100);
  ASSERT_EQ(s.runs().size(), 4u);
  EXPECT_EQ(s.attributesAt(5).foregroundColor, std::nullopt);
  EXPECT_EQ(s.attributesAt(7).foregroundColor, Color::red());
  EXPECT_EQ(s.attributesAt(9).font, Font::boldSystem(13));
  EXPECT_EQ(s.attributesAt(9).foregroundColor, Color::red());
  EXPECT_EQ(s.substring(6, 4), "1.50");
  auto label = make<Label>(Rect(0, 0, 200, 20));
  label->setAttributedText(s);
  EXPECT_EQ(label->text(), "共清理缓存:1.50 M");
  label->setText("x");
  EXPECT_FALSE(label->attributedText());
}

class Search : public SearchBarDelegate {
 public:
  std::vector<std::string> log;
  void searchBarTextDidBeginEditing(SearchBar& bar) override {
    bar.setShowsCancelButton(true, true);
    log.push_back("begin");
  }
  void searchBarTextDidChange(SearchBar&, const std::string& text) override {
    log.push_back("text " + text);
  }
  void searchBarSearchButtonClicked(SearchBar& bar) override {
    log.push_back("search");
    bar.resignFirstResponder();
  }
  void searchBarCancelButtonClicked(SearchBar& bar) override {
    log.push_back("cancel");
    bar.setText("");
    bar.setShowsCancelButton(false);
  }
};

TEST_F(ControlsTest, SearchBarReportsTypingTheSearchKeyAndCancel) {
  auto bar = make<SearchBar>(Rect(0, 0, 320, 44));
  bar->setPlaceholder("搜索英雄");
  auto search = std::make_shared<Search>();
  bar->setDelegate(search);
  screen().addSubview(bar);
  ASSERT_TRUE(type("搜索英雄", "关\n"));
  EXPECT_THAT(search->log, ElementsAre("begin", "text 关", "search"));
  EXPECT_EQ(bar->text(), "关");
  ASSERT_TRUE(tap("取消"));
  EXPECT_EQ(search->log.back(), "cancel");
  EXPECT_EQ(bar->text(), "");
}

TEST_F(ControlsTest, PageDotsAndSegmentsFollowTaps) {
  auto dots = make<PageControl>(Rect(0, 300, 320, 37));
  dots->setNumberOfPages(3);
  dots->setAccessibilityIdentifier("dots");
  int changes = 0;
  dots->addTarget(kControlEventValueChanged, [&](Control&) { ++changes; });
  auto segments = make<SegmentedControl>(std::vector<std::string>{"全部", "进行中", "已结束"},
                                         Rect(10, 10, 300, 30));
  segments->setSelectedSegmentIndex(0);
  screen().addSubview(dots);
  screen().addSubview(segments);
  ASSERT_TRUE(tap("#dots"));  // the middle of the control is its right half
  EXPECT_EQ(dots->currentPage(), 1);
  window_->sendTap(dots->convertPointToWindow({10, 18}));
  EXPECT_EQ(dots->currentPage(), 0);
  window_->sendTap(dots->convertPointToWindow({10, 18}));
  EXPECT_EQ(dots->currentPage(), 0) << "no page before the first";
  EXPECT_EQ(changes, 2);
  window_->sendTap(segments->convertPointToWindow({250, 15}));
  EXPECT_EQ(segments->selectedSegmentIndex(), 2);
}

}  // namespace
