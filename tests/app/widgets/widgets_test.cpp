// The shared widgets on a screen: the title strip and its cells, the two-sided switch, the
// drop-down menu, the icon row cell and the picture carousel, each in both skins.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/toolbox/ToolForCoding.h"
#include "app/widgets/HomeCell_VideoCollectionView.h"
#include "app/widgets/HomeCell_fourth.h"
#include "app/widgets/HomeView_MeansView.h"
#include "app/widgets/HomeView_NavigationTop.h"
#include "app/widgets/NewsView.h"
#include "app/widgets/TopRightView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "sim/HttpServer.h"
#include "tests/support/PictureName.h"
#include "tests/support/ScreenTest.h"

using platform::Color;
using platform::IndexPath;
using platform::Json;
using platform::Rect;

namespace {

// The colour used for accents and bars when NewYear_pifu is unset or set to pifu_year_over_no.
const Color kFestive = Color::rgb(232, 72, 49);
// With pifu_year_over_yes, these two colours are used instead: one for the title and underline
// accent, one for the bar.
const Color kNormalAccent = Color::rgb(67, 191, 40);
const Color kNormalBar = Color::rgb(53, 58, 64);

class WidgetTest : public testsupport::ScreenTest {
 protected:
  // Sets or removes the NewYear_pifu user default. Widgets read it when they are built, so it has
  // to be set before building them.
  void setSkin(std::optional<std::string> value) {
    auto& defaults = platform::UserDefaults::standard();
    if (value)
      defaults.set("NewYear_pifu", *value);
    else
      defaults.remove("NewYear_pifu");
  }
  // A tap at a point of the view, through the window's hit testing.
  void tapAt(platform::View& target, platform::Point point) {
    // drain runs the handlers the tap queued before the caller checks anything.
    window_->sendTap(target.convertPointToWindow(point));
    loop().drain();
  }
};

// Records every index the strip reports to its delegate, in order.
struct StripListener : varsk::HomeView_MeansViewDelegate {
  std::vector<std::int64_t> switched;
  void collectionCellSwitch(std::int64_t index) override { switched.push_back(index); }
};

class StripTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // Three titles, each 200/3 points wide, exactly fill the 200-point collection that sits at x
    // 60 (see the first strip test). settleLayout gives everything its frames before the tests
    // look.
    strip_ = platform::make<varsk::HomeView_MeansView>(
        Rect(0, 0, 320, 40), "HomeView_MeansView_collection", 200.0f / 3, 60);
    strip_->setDelegate(listener_);
    view().addSubview(strip_);
    window_->settleLayout();
  }
  // Builds a fresh cell for the row, so it reflects the current selection state.
  std::shared_ptr<varsk::HomeCell_VideoCollectionView> cell(int row) {
    return std::static_pointer_cast<varsk::HomeCell_VideoCollectionView>(
        strip_->collectionView()->buildCell(IndexPath{0, row}));
  }
  // Which titles show the underline, as the player sees it.
  std::vector<bool> underlined() {
    std::vector<bool> out;
    for (int row = 0; row < strip_->collectionView()->numberOfItems(0); ++row)
      out.push_back(!cell(row)->line()->isHidden());
    return out;
  }

  std::shared_ptr<StripListener> listener_ = std::make_shared<StripListener>();
  std::shared_ptr<varsk::HomeView_MeansView> strip_;
};

TEST_F(StripTest, TitlesFillTheCollectionWithTheFirstSelected) {
  EXPECT_EQ(strip_->collectionView()->numberOfItems(0), 0);
  strip_->refreshCollectionViewWithAry({"蜀国", "魏国", "中立"});
  window_->settleLayout();
  // The collection frame and the last item's right edge together show three items filling exactly
  // 200 points.
  EXPECT_EQ(strip_->collectionView()->frame(), Rect(60, 0, 200, 40));
  EXPECT_NEAR(strip_->collectionView()->frameForItem(IndexPath{0, 2}).maxX(), 200, 0.01);
  // selectAry holds one "1" or "0" text per title, with "1" for the selected title.
  EXPECT_EQ(strip_->selectAry(), (std::vector<std::string>{"1", "0", "0"}));
  EXPECT_EQ(underlined(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(cell(0)->titleLab()->text(), "蜀国");
  EXPECT_EQ(cell(0)->titleLab()->textColor(), kFestive);
  EXPECT_EQ(cell(1)->titleLab()->textColor(), Color::darkGray());
  // The underline is inset 15 points on each side, so its width is 200/3 - 30. It is 3 points high
  // at y 37 in the 40-point cell.
  const Rect line = cell(1)->line()->frame();
  EXPECT_EQ(line.x(), 15);
  EXPECT_EQ(line.y(), 37);
  EXPECT_NEAR(line.width(), 200.0 / 3 - 30, 1e-5);
  EXPECT_EQ(line.height(), 3);
}

TEST_F(StripTest, TappingAnotherTitleTellsTheDelegateOnce) {
  strip_->refreshCollectionViewWithAry({"英雄简介", "基本攻略", "灵技能"});
  window_->settleLayout();
  // Tapping another title reports its index once and moves the underline to it.
  ASSERT_TRUE(platform::tap("基本攻略"));
  EXPECT_EQ(listener_->switched, (std::vector<std::int64_t>{1}));
  EXPECT_EQ(strip_->topSelected(), 1);
  EXPECT_EQ(underlined(), (std::vector<bool>{false, true, false}));
  // The selected title again: nothing.
  ASSERT_TRUE(platform::tap("基本攻略"));
  EXPECT_EQ(listener_->switched.size(), 1u);
  ASSERT_TRUE(platform::tap("英雄简介"));
  EXPECT_EQ(listener_->switched, (std::vector<std::int64_t>{1, 0}));
}

TEST_F(StripTest, SelectingFromCodeMovesTheUnderlineSilently) {
  strip_->refreshCollectionViewWithAry({"蜀国", "魏国", "中立"});
  // Selecting from code updates topSelected, selectAry and the underline, but never calls the
  // delegate.
  strip_->selectCollectionWithNum(0);
  EXPECT_EQ(underlined(), (std::vector<bool>{true, false, false}));
  strip_->selectCollectionWithNum(2);
  EXPECT_EQ(strip_->topSelected(), 2);
  EXPECT_EQ(strip_->selectAry(), (std::vector<std::string>{"0", "0", "1"}));
  EXPECT_EQ(underlined(), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(listener_->switched.empty());
  // A new set of titles starts at the first again.
  strip_->refreshCollectionViewWithAry({"甲", "乙"});
  EXPECT_EQ(strip_->topSelected(), 0);
  EXPECT_EQ(underlined(), (std::vector<bool>{true, false}));
}

struct SwitchListener : varsk::HomeView_NavigationTopDelegate {
  std::vector<std::int32_t> chosen;
  void navTopSelectActionWithNum(std::int32_t num) override { chosen.push_back(num); }
};

TEST_F(WidgetTest, SwitchChangesSideOnlyForTheOtherHalf) {
  auto listener = std::make_shared<SwitchListener>();
  // Starting on side 1 shows the right-hand picture. Side 0 is the left half of the 192-point
  // switch and side 1 is the right half.
  auto top = platform::make<varsk::HomeView_NavigationTop>(Rect(64, 7, 192, 30), "TopBtn_left.png",
                                                           "TopBtn_right.png", 1);
  top->setDelegate(listener);
  view().addSubview(top);
  EXPECT_EQ(testsupport::pictureName(top->btnBgImg()->image()), "TopBtn_right.png");
  EXPECT_TRUE(top->clipsToBounds());

  // Tapping the side that is already chosen reports nothing. Tapping the other half reports its
  // index and swaps the picture.
  tapAt(*top, {150, 15});
  EXPECT_TRUE(listener->chosen.empty());
  tapAt(*top, {40, 15});
  EXPECT_EQ(listener->chosen, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(top->nowSelect_num(), 0);
  EXPECT_EQ(testsupport::pictureName(top->btnBgImg()->image()), "TopBtn_left.png");
  // Tapping the same side again is ignored; a tap near the right edge then switches back to 1.
  tapAt(*top, {40, 15});
  tapAt(*top, {190, 29});
  EXPECT_EQ(listener->chosen, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(testsupport::pictureName(top->btnBgImg()->image()), "TopBtn_right.png");

  // Any first side but 1 is the left one; setting the state directly leaves the picture.
  auto other = platform::make<varsk::HomeView_NavigationTop>(
      Rect(0, 0, 192, 30), "TopBtn_left3.png", "TopBtn_right3.png", 7);
  EXPECT_EQ(testsupport::pictureName(other->btnBgImg()->image()), "TopBtn_left3.png");
  // setNowSelect_num only changes the state, so the picture stays the left one.
  other->setNowSelect_num(1);
  EXPECT_EQ(testsupport::pictureName(other->btnBgImg()->image()), "TopBtn_left3.png");
}

TEST_F(WidgetTest, SkinColoursAreReadWhenAWidgetIsBuilt) {
  struct Case {
    std::optional<std::string> skin;
    Color accent, bar;
  };
  // pifu_year_over_yes gives the two normal colours. pifu_year_over_no and a missing value both
  // give kFestive for the accent and for the bar.
  for (const Case& row :
       {Case{"pifu_year_over_yes", kNormalAccent, kNormalBar},
        Case{"pifu_year_over_no", kFestive, kFestive}, Case{std::nullopt, kFestive, kFestive}}) {
    SCOPED_TRACE(row.skin.value_or("(none)"));
    setSkin(row.skin);
    // Every widget is built after setSkin, so each one picks up the value set for this row.
    varsk::HomeCell_VideoCollectionView cell(Rect(0, 0, 66, 40));
    EXPECT_EQ(cell.line()->backgroundColor(), row.accent);
    auto strip = platform::make<varsk::HomeView_MeansView>(Rect(0, 0, 320, 40), "", 98.666664f, 12);
    strip->refreshCollectionViewWithAry({"一"});
    auto first = std::static_pointer_cast<varsk::HomeCell_VideoCollectionView>(
        strip->collectionView()->buildCell(IndexPath{0, 0}));
    EXPECT_EQ(first->titleLab()->textColor(), row.accent);
    varsk::HomeView_NavigationTop top(Rect(0, 0, 192, 30), "l.png", "r.png", 0);
    EXPECT_EQ(top.backgroundColor(), row.bar);
    varsk::TopRightView menu(Rect(0, 0, 70, 30), {"全部"});
    EXPECT_EQ(menu.backgroundColor(), row.bar);
  }
}

struct MenuListener : varsk::RightTopViewDelegate {
  std::vector<std::int32_t> clicked;
  void clickRightTopButton(std::int32_t index) override { clicked.push_back(index); }
};

TEST_F(WidgetTest, MenuButtonsStackAndReportTheirIndex) {
  auto listener = std::make_shared<MenuListener>();
  auto menu = platform::make<varsk::TopRightView>(
      Rect(240, 0, 70, 90), std::vector<std::string>{"全部", "进行中", "已结束"});
  menu->setDelegate(listener);
  view().addSubview(menu);
  for (int i = 0; i < 3; ++i) {
    // The buttons carry tags 6600 plus their index and are stacked 30 points apart across the full
    // 70-point width.
    auto button = std::dynamic_pointer_cast<platform::Button>(menu->viewWithTag(6600 + i));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame(), Rect(0, 30.0 * i, 70, 30));
    EXPECT_EQ(button->titleColor(platform::kControlStateNormal), Color::whiteColor());
    EXPECT_TRUE(button->showsTouchWhenHighlighted());
  }
  // The taps report index 2 and then 0, in the order they were made.
  ASSERT_TRUE(platform::tap("已结束"));
  ASSERT_TRUE(platform::tap("全部"));
  EXPECT_EQ(listener->clicked, (std::vector<std::int32_t>{2, 0}));
  // The menu stays until its owner takes it away.
  EXPECT_EQ(menu->superview(), &view());
}

TEST_F(WidgetTest, RowCellShowsPictureTitleAndABadgeOnlyWhenAsked) {
  auto cell = platform::make<varsk::HomeCell_fourth>(platform::TableViewCellStyle::Default,
                                                     varsk::HomeCell_fourth::kReuseIdentifier);
  // Row data is a two-item list: the picture name first, then the title.
  cell->refreshCellWithArry({"icon_setting.png", "设置"});
  EXPECT_EQ(testsupport::pictureName(cell->imgView_left()->image()), "icon_setting.png");
  EXPECT_EQ(cell->imgView_left()->contentMode(), platform::ContentMode::Center);
  EXPECT_EQ(cell->imgView_left()->frame(), Rect(15, 8, 29, 29));
  EXPECT_EQ(cell->lab_mid()->text(), "设置");
  EXPECT_EQ(cell->lab_mid()->frame(), Rect(60, 12, 100, 21));
  EXPECT_EQ(cell->lab_right()->textAlignment(), platform::TextAlignment::Right);
  EXPECT_EQ(cell->lab_right()->font().size, 11);
  const auto& badge = cell->lab_right_red();
  // The badge starts hidden. Once shown it sits at a fixed 15-point square with corner radius 8
  // and clipping, so it appears round.
  EXPECT_TRUE(badge->isHidden());
  badge->setText("3");
  badge->setHidden(false);
  EXPECT_EQ(badge->frame(), Rect(270, 15, 15, 15));
  EXPECT_EQ(badge->backgroundColor(), Color::red());
  EXPECT_EQ(badge->layer().cornerRadius(), 8);
  EXPECT_TRUE(badge->clipsToBounds());
  EXPECT_EQ(badge->textColor(), Color::whiteColor());
}

// Builds count picture entries, each with a PicUrl. These tests depend only on the number of
// entries and the page layout.
Json pictures(int count) {
  Json ary = Json::array();
  for (int i = 0; i < count; ++i)
    ary.push_back({{"PicUrl", "http://127.0.0.1:9/活动/" + std::to_string(i) + ".jpg"}});
  return ary;
}

TEST_F(WidgetTest, CarouselPagesOnEveryTwoSecondsAndFollowsASwipe) {
  auto carousel = platform::make<varsk::NewsView>(Rect(0, 0, 320, 160), pictures(3));
  view().addSubview(carousel);
  auto& scroll = *carousel->scrollView();
  // The content is 960 points wide, three pages of 320.
  EXPECT_EQ(scroll.contentSize().width, 960);
  EXPECT_TRUE(scroll.isPagingEnabled());
  EXPECT_FALSE(scroll.bounces());
  std::vector<double> offsets;
  for (int tick = 0; tick < 5; ++tick) {
    loop().advance(2);
    offsets.push_back(scroll.contentOffset().x);
  }
  // Every 2 seconds the offset moves one page, and it wraps from the last page back to 0.
  EXPECT_EQ(offsets, (std::vector<double>{320, 640, 0, 320, 640}));
  // The player swipes back to the first page: the next tick goes on from there.
  scroll.dragBy(640, 0);
  // The drag lands on page 0 and resets TimeNum to 0, so the next tick goes to 320 rather than
  // wrapping.
  EXPECT_EQ(carousel->TimeNum(), 0);
  loop().advance(2);
  EXPECT_EQ(scroll.contentOffset().x, 320);
}

TEST_F(WidgetTest, CarouselLoadsEachPictureFromItsEncodedAddress) {
  sim::HttpServer host;
  ASSERT_TRUE(host.start(0));
  // Every request gets the same 3×2 PNG from the fallback handler.
  const std::string png =
      varsk::ToolForCoding::imageWithColor(Color::rgb(9, 99, 199), {3, 2})->pngData();
  host.setFallback([&](const sim::HttpRequestView&) {
    sim::HttpReply reply;
    reply.contentType = "image/png";
    reply.body = png;
    return reply;
  });
  Json ary = Json::array();
  // The paths hold non-ASCII text and a space. requestsTo looks them up under these same paths and
  // finds exactly one request each.
  for (const char* path : {"/活动 图/0.png", "/活动 图/1.png"})
    ary.push_back({{"PicUrl", host.baseUrl() + path}});
  auto carousel = platform::make<varsk::NewsView>(Rect(0, 0, 320, 160), ary);
  view().addSubview(carousel);
  std::vector<std::shared_ptr<platform::ImageView>> pictures;
  for (const auto& sub : carousel->scrollView()->subviews())
    if (auto picture = std::dynamic_pointer_cast<platform::ImageView>(sub))
      pictures.push_back(picture);
  ASSERT_EQ(pictures.size(), 2u);
  // Pages sit side by side, page i at x = 320·i, each stretched to fill its frame.
  EXPECT_EQ(pictures[1]->frame(), Rect(320, 0, 320, 160));
  EXPECT_EQ(pictures[1]->contentMode(), platform::ContentMode::ScaleToFill);
  // The pictures load asynchronously. runUntil pumps the loop for up to 10 seconds until both
  // images have arrived.
  ASSERT_TRUE(loop().runUntil([&] { return pictures[0]->image() && pictures[1]->image(); }, 10));
  EXPECT_EQ(pictures[0]->image()->pixels().width, 3);
  EXPECT_EQ(host.requestsTo("/活动 图/0.png").size(), 1u);
  EXPECT_EQ(host.requestsTo("/活动 图/1.png").size(), 1u);
  carousel->removeFromSuperview();
  host.stop();
}

TEST_F(WidgetTest, CarouselWithOneOrNoPicturesStaysPut) {
  // With one picture or none, no paging happens: after 6 seconds, three ticks' worth, the offset
  // and TimeNum are both still 0.
  for (int count : {1, 0}) {
    SCOPED_TRACE(count);
    auto carousel = platform::make<varsk::NewsView>(Rect(0, 0, 320, 160), pictures(count));
    view().addSubview(carousel);
    EXPECT_EQ(carousel->scrollView()->backgroundColor(), Color::whiteColor());
    loop().advance(6);
    EXPECT_EQ(carousel->scrollView()->contentOffset().x, 0);
    EXPECT_EQ(carousel->TimeNum(), 0);
    carousel->removeFromSuperview();
  }
}

TEST_F(WidgetTest, CarouselThatGoesTakesItsTimerAlong) {
  auto carousel = platform::make<varsk::NewsView>(Rect(0, 0, 320, 160), pictures(2));
  // Destroying the carousel must remove its paging timer from the loop. The clock is then advanced
  // 4 seconds, two ticks' worth, with the carousel gone.
  const auto timers = loop().pendingTimerCount();
  carousel.reset();
  EXPECT_LT(loop().pendingTimerCount(), timers);
  loop().advance(4);
}

}  // namespace
