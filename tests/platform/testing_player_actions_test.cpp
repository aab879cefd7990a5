// Where the player actions aim: a caption at the control it names, and a number at one of the
// things on screen counted from 0, never one past the last.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tests/support/SampleApp.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::Rect;
using ::testing::HasSubstr;
using ::testing::Not;

// Three rows that say when one is picked.
class ThreeRows : public platform::TableViewDataSource, public platform::TableViewDelegate {
 public:
  // The picked callback is held for the table's lifetime and is called once per selection with
  // only the row, so the section is dropped.
  explicit ThreeRows(std::function<void(int)> picked) : picked_(std::move(picked)) {}
  void didSelectRow(platform::TableView&, const platform::IndexPath& path) override {
    picked_(path.row);
  }
  // Every section reports exactly three rows, so row 2 is the last valid index and row 3 is one
  // past it.
  int numberOfRows(platform::TableView&, int) override { return 3; }
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&,
                                                      const platform::IndexPath& path) override {
    auto cell = platform::make<platform::TableViewCell>();
    cell->textLabel()->setText("行 " + std::to_string(path.row));
    return cell;
  }

 private:
  // Set only by the constructor; the counted test passes a callback that appends "row N" to the
  // fixture's tapped list.
  std::function<void(int)> picked_;
};

// Numbered rows and items, as many as `count` says: a list reloaded with fewer.
class Numbered : public platform::TableViewDataSource, public platform::CollectionViewDataSource {
 public:
  // Read on every data-source call, so changing it and then calling reloadData shrinks the list or
  // grid; it starts at 60 and each kind resets it before attaching.
  int count = 60;
  // Tables and collections share the same count and ignore the section, so both shrink together
  // when count changes.
  int numberOfRows(platform::TableView&, int) override { return count; }
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&,
                                                      const platform::IndexPath& path) override {
    auto cell = platform::make<platform::TableViewCell>();
    cell->textLabel()->setText("行 " + std::to_string(path.row));
    return cell;
  }
  int numberOfItems(platform::CollectionView&, int) override { return count; }
  std::shared_ptr<platform::CollectionViewCell> cellForItem(
      platform::CollectionView&, const platform::IndexPath& path) override {
    // The cell is 100 by 60, matching the flow layout's item size in the collection kind; the
    // label fills its top half.
    auto cell = platform::make<platform::CollectionViewCell>(Rect(0, 0, 100, 60));
    auto label = platform::make<platform::Label>(Rect(0, 0, 100, 30));
    label->setText("格 " + std::to_string(path.row));
    cell->contentView()->addSubview(label);
    return cell;
  }
};

// A screen in the first of two tabs, under a navigation bar; `tapped` lists, in order, the
// controls of a case that took a tap.
class PlayerActionsTest : public testsupport::SandboxTest {
 protected:
  // The base sandbox SetUp runs first. The screen under test becomes the first of two tabs, so tab
  // index 1 exists and index 2 does not. Making the window key and visible is what lets the player
  // actions see its views.
  void SetUp() override {
    SandboxTest::SetUp();
    screen_ = platform::make<platform::ViewController>();
    window_ = platform::make<platform::Window>();
    window_->setRootViewController(
        testsupport::makeSampleTabs({screen_, platform::make<platform::ViewController>()}));
    window_->makeKeyAndVisible();
  }

  // Dereferences the controller's root view, creating it if the controller does so on first
  // access.
  platform::View& view() { return *screen_->view(); }

  // Resets the screen between cases: removes subviews, bar buttons, the title and the recorded
  // taps. The subviews are copied into old first, because removeFromSuperview changes the list
  // that would otherwise be iterated.
  void clear() {
    auto old = view().subviews();
    for (auto& v : old) v->removeFromSuperview();
    screen_->navigationItem()->setRightBarButtonItems({});
    screen_->setTitle("");
    tapped.clear();
  }

  // A plain view that holds a caption and its controls, as a tile and its name share a cell.
  std::shared_ptr<platform::View> holder(const Rect& frame) {
    // Adds the holder straight to the screen's root view and hands it back so captions and
    // controls can be placed inside it.
    auto v = platform::make<platform::View>(frame);
    view().addSubview(v);
    return v;
  }
  void caption(platform::View& in, const Rect& frame, const std::string& text) {
    auto label = platform::make<platform::Label>(frame);
    label->setText(text);
    in.addSubview(label);
  }
  // Buttons are enabled by default. A disabled one stays on screen but is meant not to fire. A
  // touch-up-inside appends its id to tapped, which is how each case learns which control a tap
  // reached.
  void control(platform::View& in, const Rect& frame, const std::string& id, bool enabled = true) {
    auto b = platform::make<platform::Button>(frame);
    b->setBackgroundColor(platform::Color::green());
    b->setEnabled(enabled);
    b->addTarget(platform::kControlEventTouchUpInside,
                 [this, id](platform::Control&) { tapped.push_back(id); });
    in.addSubview(b);
  }

  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::ViewController> screen_;
  // Ids of controls that fired, in order; cleared by clear() and before each counted case.
  std::vector<std::string> tapped;
};

// Each case builds a fresh screen, taps by the caption and checks which control fired. The worked
// numbers: a tile ending at y 60 with the caption at 64 is a 4-point gap and fires. A disabled
// tile 2 points away loses to an enabled one 10 points away. A 30-point gap fires nothing. Two
// holders whose views touch at an absolute y of 120 fire nothing. A navigation bar title does not
// reach the bar button beside it.
TEST_F(PlayerActionsTest, ACaptionTapsTheEnabledControlBesideItInItsOwnHolder) {
  const std::string name = "扫码登录";
  const std::string title = "一个长得占满了导航栏的标题";
  struct Case {
    const char* name;
    std::function<void()> build;
    std::string target;
    std::vector<std::string> tapped;
  };
  // Every holder frame here is 280 wide at x 20, so only the vertical gaps between caption and
  // control differ from case to case.
  const Case cases[] = {
      {"a tile above its name",
       [&] {
         auto h = holder(Rect(20, 20, 280, 200));
         control(*h, Rect(0, 0, 60, 60), "tile");
         caption(*h, Rect(0, 64, 60, 20), name);
       },
       name,
       {"tile"}},
      {"a disabled tile nearer than an enabled one",
       [&] {
         auto h = holder(Rect(20, 20, 280, 200));
         control(*h, Rect(0, 0, 60, 60), "off", false);
         caption(*h, Rect(0, 62, 60, 20), name);
         control(*h, Rect(0, 92, 60, 60), "on");
       },
       name,
       {"on"}},
      {"only a disabled tile",
       [&] {
         auto h = holder(Rect(20, 20, 280, 200));
         control(*h, Rect(0, 0, 60, 60), "off", false);
         caption(*h, Rect(0, 64, 60, 20), name);
       },
       name,
       {}},
      {"a tile out of reach",
       [&] {
         auto h = holder(Rect(20, 20, 280, 200));
         control(*h, Rect(0, 0, 60, 60), "tile");
         caption(*h, Rect(0, 90, 60, 20), name);
       },
       name,
       {}},
      {"a tile touching the caption from another holder",
       [&] {
         caption(*holder(Rect(20, 20, 280, 100)), Rect(0, 80, 60, 20), name);
         control(*holder(Rect(20, 120, 280, 100)), Rect(0, 0, 60, 60), "tile");
       },
       name,
       {}},
      {"the navigation bar's title beside a bar button",
       [&] {
         screen_->setTitle(title);
         screen_->navigationItem()->setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(
             "存", platform::BarButtonItemStyle::Plain,
             [this](platform::BarButtonItem&) { tapped.push_back("bar button"); }));
       },
       title,
       {}},
  };
  // clear() runs before each build so views from an earlier case cannot be the nearest control in
  // a later one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    c.build();
    const auto result = platform::tapNamed(c.target);
    // The result is expected to be a success even when no control fired, so finding the caption
    // alone counts as done.
    EXPECT_TRUE(result) << result;
    EXPECT_EQ(tapped, c.tapped);
    // reached must be empty exactly in the cases that expect no control to fire, and non-empty
    // when one did.
    EXPECT_EQ(result.reached.empty(), c.tapped.empty()) << result.reached;
  }
}

// Switches, segments, rows and tabs counted from 0: the last one is there, the next is not,
// and asking for it changes nothing. Switches by caption, too.
TEST_F(PlayerActionsTest, CountedTargetsStopAtTheLastOne) {
  // Three switches sit at y 20, 60 and 100. Only the first two get captions at matching heights,
  // so switch 2 shows as "(no caption)" in the error for an unknown name.
  for (int i = 0; i < 3; ++i) {
    auto s = platform::make<platform::Switch>(Rect(240, 20 + 40 * i, 51, 31));
    // i is captured by value so each switch records its own index on a value change.
    s->addTarget(platform::kControlEventValueChanged, [this, i](platform::Control&) {
      tapped.push_back("switch " + std::to_string(i));
    });
    view().addSubview(s);
  }
  caption(view(), Rect(20, 20, 120, 31), "消息提醒");
  caption(view(), Rect(20, 60, 120, 31), "夜间模式");
  auto segments = platform::make<platform::SegmentedControl>(
      std::vector<std::string>{"全部", "物理", "法术"}, Rect(20, 140, 280, 30));
  // The lambda captures the local segments pointer by reference and reads the index after the
  // change, so it records the newly selected segment.
  segments->addTarget(platform::kControlEventValueChanged, [&](platform::Control&) {
    tapped.push_back("segment " + std::to_string(segments->selectedSegmentIndex()));
  });
  view().addSubview(segments);
  // One object serves as both data source and delegate, so picking a row reaches its picked
  // callback.
  auto rows = std::make_shared<ThreeRows>(
      [this](int row) { tapped.push_back("row " + std::to_string(row)); });
  auto table = platform::make<platform::TableView>(Rect(0, 190, 320, 150));
  table->setDataSource(rows);
  table->setDelegate(rows);
  view().addSubview(table);

  struct Case {
    const char* name;
    std::function<platform::ActionResult()> act;
    // When empty the action must succeed; otherwise this text must appear somewhere in
    // result.error.
    std::string error;  // empty: done
    std::vector<std::string> tapped;
  };
  // Order matters: "tab 1" is last because it shows the second tab and takes every earlier target
  // off screen. The failing cases cover one past the last index, a negative index, an empty name
  // with several switches, and an unknown caption.
  const Case cases[] = {
      {"switch 0", [] { return platform::flipSwitch(0); }, "", {"switch 0"}},
      {"switch 2", [] { return platform::flipSwitch(2); }, "", {"switch 2"}},
      {"switch 3",
       [] { return platform::flipSwitch(3); },
       "there is no switch 3 (3 on screen)",
       {}},
      {"switch -1",
       [] { return platform::flipSwitch(-1); },
       "there is no switch -1 (3 on screen)",
       {}},
      {"switch 夜间模式", [] { return platform::flipSwitch("夜间模式"); }, "", {"switch 1"}},
      {"switch",
       [] { return platform::flipSwitch(""); },
       "3 switches on screen: name one by its caption or number",
       {}},
      {"switch 声音",
       [] { return platform::flipSwitch("声音"); },
       "no switch captioned \"声音\" on screen (the switches: \"消息提醒\", \"夜间模式\", (no "
       "caption))",
       {}},
      {"segment 2", [&] { return platform::tapSegment(*segments, 2); }, "", {"segment 2"}},
      {"segment 3", [&] { return platform::tapSegment(*segments, 3); }, "has no segment 3", {}},
      {"row 2", [] { return platform::pickRow(2); }, "", {"row 2"}},
      {"row 3",
       [] { return platform::pickRow(3); },
       "the table has no row 0.3: section 0 has rows 0.0 to 0.2",
       {}},
      {"tab 2", [] { return platform::switchTab(2); }, "there is no tab 2", {}},
      {"tab 1", [] { return platform::switchTab(1); }, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only this case's taps are compared, so a failing action must leave the list empty.
    tapped.clear();
    const auto result = c.act();
    if (c.error.empty()) {
      EXPECT_TRUE(result) << result;
    } else {
      // A substring match lets the message carry more text than the case names.
      EXPECT_NE(result.error.find(c.error), std::string::npos) << result;
    }
    EXPECT_EQ(tapped, c.tapped);
  }
  // After switching to tab 1 the first tab's root view is no longer in a window.
  EXPECT_FALSE(view().window()) << "tab 1 shows the second tab";
}

// "scroll to" moves what fills the screen until the text shows; a text that shows nowhere
// leaves it where it was, wherever that was.
TEST_F(PlayerActionsTest, ScrollToLeavesTheViewWhereItWasWhenTheTextShowsNowhere) {
  // The list is 400 tall with 4000 of content and the caption at y 3000, so it is off screen from
  // offsets 0 and 1500 and must be scrolled to.
  auto list = platform::make<platform::ScrollView>(Rect(0, 0, 320, 400));
  list->setContentSize({320, 4000});
  view().addSubview(list);
  caption(*list, Rect(10, 3000, 200, 20), "到底了");
  struct Case {
    double from;
    std::string text;
    bool found;
  };
  // Two searches for a missing text start from 0 and from the middle; both must leave the offset
  // untouched. A search for the caption from 1500 must move it.
  for (const auto& c :
       {Case{0, "没有的字", false}, Case{1500, "没有的字", false}, Case{1500, "到底了", true}}) {
    SCOPED_TRACE(c.text + " from " + std::to_string(c.from));
    list->setContentOffset({0, c.from});
    const auto result = platform::scrollToText(c.text);
    EXPECT_EQ(static_cast<bool>(result), c.found) << result;
    if (c.found) {
      // Only checks that the view moved, not where it stopped.
      EXPECT_NE(list->contentOffset().y, c.from);
    } else {
      EXPECT_EQ(list->contentOffset().y, c.from) << "moved by a search that found nothing";
    }
  }
}

// A view whose content shrank below its offset (a list reloaded with fewer rows, a page laid out
// shorter, a scroll view given a shorter content) is brought back into range by whatever the
// player does to it next, and all it holds is in reach from there.
TEST_F(PlayerActionsTest, AViewWhoseContentShrankBelowItsOffsetIsReachedFromThere) {
  // The same URL string is the page's base and the key for setContentHeight, so the height
  // overrides apply to this page.
  const std::string pageURL = "http://127.0.0.1:1/page.html";
  // Shared by the list and collection kinds; each resets count to 60 before attaching and lowers
  // it afterwards.
  auto numbered = std::make_shared<Numbered>();
  struct Kind {
    std::string name;
    // Puts the view on screen, scrolled far down, and makes its content shorter than the view.
    std::function<std::shared_ptr<platform::ScrollView>()> strand;
    // Text describeScreen shows once the view's first thing is in sight; it must be absent while
    // stranded and present after each scroll move.
    std::string top;
    // What reaches its first thing without a scroll: a row, an item, a link by its words.
    std::function<platform::ActionResult()> reach;
  };
  const std::vector<Kind> kinds = {
      {"scroll view",
       [&] {
         auto sv = platform::make<platform::ScrollView>(Rect(0, 0, 320, 400));
         // Bounces are turned off, and the content is then cut from 4000 to 400, the view's own
         // height. The maximum offset becomes 0 while the offset stays at 3000, which the stranded
         // assertion checks.
         sv->setBounces(false);
         sv->setContentSize({320, 4000});
         caption(*sv, Rect(10, 10, 200, 20), "顶部");
         view().addSubview(sv);
         sv->setContentOffset({0, 3000});
         sv->setContentSize({320, 400});
         return sv;
       },
       "\"顶部\"", nullptr},
      {"list",
       [&] {
         auto table = platform::make<platform::TableView>(Rect(0, 0, 320, 400));
         numbered->count = 60;
         table->setDataSource(numbered);
         view().addSubview(table);
         // Scrolled down with 60 rows, then reloaded with 3, so the offset is left past the short
         // list's end.
         table->setContentOffset({0, 2000});
         numbered->count = 3;
         table->reloadData();
         return std::static_pointer_cast<platform::ScrollView>(table);
       },
       "row 0.0: \"行 0\"", [] { return platform::pickRow(0); }},
      {"collection",
       [&] {
         auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
         layout->setItemSize({100, 60});
         auto grid = platform::make<platform::CollectionView>(Rect(0, 0, 320, 400), layout);
         numbered->count = 60;
         grid->setDataSource(numbered);
         view().addSubview(grid);
         // Scrolled with 60 items of 60 points each, then reloaded with 4, which fit in the first
         // rows of the grid.
         grid->setContentOffset({0, 1000});
         numbered->count = 4;
         grid->reloadData();
         return std::static_pointer_cast<platform::ScrollView>(grid);
       },
       "item 0.0: \"格 0\"", [] { return platform::pickItem(0); }},
      {"web page",
       [&] {
         auto web = platform::make<platform::WebView>(Rect(0, 0, 320, 400));
         view().addSubview(web);
         web->loadHTMLString(
             "<body style=\"margin:0\"><p><a href=\"next.html\">顶部链接</a></p></body>", pageURL);
         // Waits for the page to finish loading before changing its height, so the later layout
         // does not race the load.
         EXPECT_TRUE(testsupport::waitForOutside([&] { return !web->isLoading(); }));
         // Each height override is followed by a forced layout, so the scroll view takes the 3000
         // height before the 2500 offset is set. It takes the 100 height before the test reads the
         // offset back.
         platform::WebView::setContentHeight(pageURL, 3000);
         web->setNeedsLayout();
         web->layoutIfNeeded();
         web->scrollView()->setContentOffset({0, 2500});
         platform::WebView::setContentHeight(pageURL, 100);
         web->setNeedsLayout();
         web->layoutIfNeeded();
         return web->scrollView();
       },
       "link 0 \"顶部链接\"", [] { return platform::tap("顶部链接"); }},
  };
  struct Move {
    std::string name;
    std::function<platform::ActionResult()> act;
  };
  // Up and down are both expected to bring a stranded view back, not just top.
  const std::vector<Move> moves = {
      {"scroll top", [] { return platform::scrollScreen(platform::ScrollMove::Top); }},
      {"scroll up", [] { return platform::scrollScreen(platform::ScrollMove::Up); }},
      {"scroll down", [] { return platform::scrollScreen(platform::ScrollMove::Down); }},
  };
  for (const auto& kind : kinds) {
    // Each kind gets its own copy of the moves plus "scroll to" with its top text and, where it
    // has one, its reach action. The lambda captures kind by reference, which is valid for this
    // iteration.
    std::vector<Move> all = moves;
    all.push_back({"scroll to", [&] { return platform::scrollToText(kind.top); }});
    if (kind.reach) all.push_back({"reach", kind.reach});
    for (const auto& move : all) {
      SCOPED_TRACE(kind.name + ": " + move.name);
      // The view is stranded afresh for every move, so each move starts past the end and not where
      // the last one left it.
      clear();
      auto sv = kind.strand();
      // ASSERT stops this kind if the setup failed to strand the view, since the later checks
      // would then prove nothing.
      ASSERT_GT(sv->contentOffset().y, sv->maximumContentOffset().y) << "stranded";
      EXPECT_THAT(platform::describeScreen(), Not(HasSubstr(kind.top)));
      const auto result = move.act();
      EXPECT_TRUE(result) << result;
      // offsetInRange is taken as the valid offset nearest the current one; after any move the
      // view must sit there.
      EXPECT_EQ(sv->contentOffset(), sv->offsetInRange()) << "back in range";
      if (move.name != "reach") {
        EXPECT_THAT(platform::describeScreen(), HasSubstr(kind.top));
      }
    }
  }
}

}  // namespace
