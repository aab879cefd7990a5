/*
 * Tests the news and video category strips placed across the top of a 320-point screen. Refreshing
 * a strip with titles selects the first title without telling the delegate, and picking another
 * title reports its index once per change. The news strip pages five titles to the screen and the
 * video strip three, and the selected cell takes the skin's accent colour and an underline. The
 * fixture's addStrip gives every strip the one shared Switches recorder and settles layout, and
 * looks builds each cell by index to read its title colour and underline.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/kit/Skin.h"
#include "app/widgets/HomeCell_VideoCollectionView.h"
#include "home/news/HomeCell_CollectionView.h"
#include "home/news/HomeVIew_CollectionView.h"
#include "home/news/HomeView_VideoCollectionView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/PlayerActions.h"
#include "tests/support/ScreenTest.h"

namespace {

using ::testing::ElementsAre;

// Seven titles, so selectAry holds seven entries, with "1" only at the selected position.
const std::vector<std::string> kTitles = {"综合", "公告", "活动", "赛事", "攻略", "图集", "视频"};

class Switches : public varsk::HomeView_CollectionViewDelegate,
                 public varsk::HomeView_VideoCollectionViewDelegate {
 public:
  // Keeps every reported index in call order, so a test can tell a repeated report from a single
  // one.
  void collectionSwitch(std::int64_t index) override { chosen.push_back(index); }
  std::vector<std::int64_t> chosen;
};

// Both strips on a plain screen, across its top, as the lists hold them.
class CategoryStripTest : public testsupport::ScreenTest {
 protected:
  template <class Strip>
  std::shared_ptr<Strip> addStrip() {
    auto strip = platform::make<Strip>(platform::Rect(0, 0, 320, 40), "");
    // The shared recorder becomes the delegate before the strip joins the view, so any report made
    // while it is added or refreshed is recorded.
    strip->setDelegate(switches_);
    view().addSubview(strip);
    // Layout is settled before the strip is returned, so the frame checks see the strip at its
    // final size.
    window_->settleLayout();
    return strip;
  }
  void setSkin(const char* value) {
    // The skin test sets this before it adds its strips, so the cells it inspects are built under
    // that skin.
    platform::UserDefaults::standard().set(varsk::Skin::kKey, value);
  }
  // The title colour and whether the underline shows, per item.
  template <class Cell>
  std::vector<std::pair<platform::Color, bool>> looks(varsk::CategoryStrip& strip) {
    std::vector<std::pair<platform::Color, bool>> out;
    for (int i = 0; i < strip.collectionView()->numberOfItems(0); ++i) {
      // Cells are built by index rather than read off the screen, so items outside the visible
      // page are covered too.
      auto cell = std::static_pointer_cast<Cell>(strip.collectionView()->buildCell({0, i}));
      out.emplace_back(cell->titleLab()->textColor(), !cell->line()->isHidden());
    }
    return out;
  }

  // One recorder for every strip the fixture adds; a test that adds several strips in turn clears
  // chosen between them.
  std::shared_ptr<Switches> switches_ = std::make_shared<Switches>();
};

TEST_F(CategoryStripTest, TheFirstTitleStartsSelectedAndATapMovesTheSelection) {
  // Runs the same steps on the news strip (kind 0) and then on the video strip, removing each
  // strip at the end so the second starts on a bare screen.
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "news strip" : "video strip");
    switches_->chosen.clear();
    std::shared_ptr<varsk::CategoryStrip> strip;
    if (kind == 0)
      strip = addStrip<varsk::HomeVIew_CollectionView>();
    else
      strip = addStrip<varsk::HomeView_VideoCollectionView>();
    strip->refreshCollectionViewWithAry(kTitles);
    window_->settleLayout();
    EXPECT_EQ(strip->topSelected(), 0);
    EXPECT_THAT(strip->selectAry(), ElementsAre("1", "0", "0", "0", "0", "0", "0"));
    EXPECT_TRUE(switches_->chosen.empty()) << "a refresh tells nobody";

    ASSERT_TRUE(platform::pickItem(*strip->collectionView(), 0));
    // Picking item 0 while it is already selected reports nothing.
    EXPECT_TRUE(switches_->chosen.empty()) << "the selected title again changes nothing";

    ASSERT_TRUE(platform::pickItem(*strip->collectionView(), 2));
    // The second pick of item 2 repeats the selection and is not reported, so chosen ends as 2
    // then 1 rather than 2, 2, 1.
    ASSERT_TRUE(platform::pickItem(*strip->collectionView(), 2));
    ASSERT_TRUE(platform::pickItem(*strip->collectionView(), 1));
    EXPECT_THAT(switches_->chosen, ElementsAre(2, 1));
    EXPECT_EQ(strip->topSelected(), 1);
    EXPECT_THAT(strip->selectAry(), ElementsAre("0", "1", "0", "0", "0", "0", "0"));

    // A new list of titles starts at its first title again, quietly.
    strip->refreshCollectionViewWithAry({"甲", "乙"});
    EXPECT_EQ(strip->topSelected(), 0);
    EXPECT_THAT(strip->selectAry(), ElementsAre("1", "0"));
    // Still only the two earlier switches, so the refresh reported nothing.
    EXPECT_THAT(switches_->chosen, ElementsAre(2, 1));
    strip->removeFromSuperview();
  }
}

TEST_F(CategoryStripTest, ThePagesHoldFiveNewsOrThreeVideoTitles) {
  struct Case {
    bool video;
    double itemWidth;
    std::vector<int> secondPage;
  };
  // Two pages of titles each.
  for (const Case& c : {Case{false, 64, {5, 6, 7, 8, 9}}, Case{true, 320.0 / 3, {3, 4, 5}}}) {
    SCOPED_TRACE(c.video ? "video strip" : "news strip");
    std::shared_ptr<varsk::CategoryStrip> strip;
    if (c.video)
      strip = addStrip<varsk::HomeView_VideoCollectionView>();
    else
      strip = addStrip<varsk::HomeVIew_CollectionView>();
    strip->refreshCollectionViewWithAry(std::vector<std::string>(c.video ? 6 : 10, "标题"));
    window_->settleLayout();
    auto& collection = *strip->collectionView();
    EXPECT_EQ(collection.frame(), (platform::Rect{0, 0, 320, 40}));
    EXPECT_TRUE(collection.isPagingEnabled());
    EXPECT_EQ(collection.frameForItem({0, 1}), (platform::Rect{c.itemWidth, 0, c.itemWidth, 40}));
    // A drag of -200 points with paging on comes to rest at offset 320, one whole page along.
    ASSERT_TRUE(platform::scroll(*strip->collectionView(), -200, 0));
    std::vector<int> shown;
    for (const auto& path : strip->collectionView()->indexPathsForVisibleItems())
      shown.push_back(path.row);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, c.secondPage);
    EXPECT_DOUBLE_EQ(collection.contentOffset().x, 320);
    strip->removeFromSuperview();
  }
}

TEST_F(CategoryStripTest, TheSelectedTitleTakesTheSkinsAccent) {
  const auto green = platform::Color::rgb(67, 191, 40), red = platform::Color::rgb(232, 72, 49);
  const auto grey = platform::Color::darkGray();
  // Only kNormal gives the green accent; kFestival and the empty value are both expected to give
  // red.
  for (const char* skin : {varsk::Skin::kNormal, varsk::Skin::kFestival, ""}) {
    SCOPED_TRACE(skin);
    setSkin(skin);
    const auto accent = std::string(skin) == varsk::Skin::kNormal ? green : red;
    auto news = addStrip<varsk::HomeVIew_CollectionView>();
    news->refreshCollectionViewWithAry({"综合", "公告", "活动"});
    EXPECT_THAT(
        looks<varsk::HomeCell_CollectionView>(*news),
        ElementsAre(std::pair{accent, true}, std::pair{grey, false}, std::pair{grey, false}));
    auto cell = std::static_pointer_cast<varsk::HomeCell_CollectionView>(
        news->collectionView()->buildCell({0, 0}));
    EXPECT_EQ(cell->line()->backgroundColor(), accent);
    // The underline is a fixed 34 by 3 bar, 37 points down a 40-point cell.
    EXPECT_EQ(cell->line()->frame(), (platform::Rect{15, 37, 34, 3}));
    EXPECT_EQ(cell->titleLab()->font(), platform::Font::boldSystem(16));

    auto video = addStrip<varsk::HomeView_VideoCollectionView>();
    video->refreshCollectionViewWithAry({"视频宣传", "精彩赛事"});
    EXPECT_THAT(looks<varsk::HomeCell_VideoCollectionView>(*video),
                ElementsAre(std::pair{accent, true}, std::pair{grey, false}));
    news->removeFromSuperview();
    video->removeFromSuperview();
  }
}

TEST_F(CategoryStripTest, WithoutTitlesThereIsNothingToChoose) {
  auto strip = addStrip<varsk::HomeVIew_CollectionView>();
  strip->refreshCollectionViewWithAry({});
  window_->settleLayout();
  EXPECT_EQ(strip->collectionView()->numberOfItems(0), 0);
  EXPECT_TRUE(strip->selectAry().empty());
  // With no titles there is no item 0 to pick, and nothing is reported.
  EXPECT_FALSE(platform::pickItem(*strip->collectionView(), 0));
  EXPECT_TRUE(switches_->chosen.empty());
}

}  // namespace
