/*
 * Checks when a scratch card counts as scratched open: strokes add to one track per card, and the
 * card opens once the box around the whole track covers three points across its middle, then
 * passes its message to the completion once. Tests compare the open state, completion calls, the
 * prize layer's mask and the cover images, calling resetThisView between cases to clear the track.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "activities/welfare/ScratchView.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "tests/support/PictureName.h"
#include "tests/support/ScreenTest.h"

namespace {

using platform::Point;
using varsk::ScratchView;

// A 200 x 117 card: the test points are (100, 58.5), (66.67, 58.5) and (133.33, 58.5).
class Scratch : public testsupport::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Stroke points are given within the card's 200 x 117 bounds; each opening appends its message
    // to opened_.
    card_ = ScratchView::initWithFrame(platform::Rect(60, 80, 200, 117), "您获得了达人虎符 ×5");
    card_->setCompletion([this](const std::string& message) { opened_.push_back(message); });
    view().addSubview(card_);
  }
  void stroke(const std::vector<Point>& points) {
    ASSERT_TRUE(platform::touchPath(*card_, points));
  }

  std::shared_ptr<ScratchView> card_;
  std::vector<std::string> opened_;
};

TEST_F(Scratch, OpensOnlyWhenTheTrackSpansTheThreeMiddlePoints) {
  struct Case {
    const char* name;
    std::vector<std::vector<Point>> strokes;
    bool opens;
  };
  // 200 / 3 = 66.67, 200 * 2 / 3 = 133.33 and 117 / 2 = 58.5. The box covers every stroke since
  // the reset, so the last case opens though neither stroke reaches x = 100: together they span 50
  // to 150 and 40 to 70. A level line at 58.5 has no height, so the middle line lies on its
  // excluded bottom edge.
  const std::vector<Case> cases = {
      {"a tap", {{{100, 58.5}}}, false},
      {"a level line along the middle", {{{10, 58.5}, {190, 58.5}}}, false},
      {"the same with a wobble across the middle", {{{10, 50}, {190, 60}}}, true},
      {"the left half only", {{{0, 0}, {99, 117}, {0, 117}, {99, 0}}}, false},
      {"ending exactly on the right point", {{{10, 50}, {133.34, 60}}}, true},
      {"stopping just short of it", {{{10, 50}, {133.3, 60}}}, false},
      {"above the middle line", {{{10, 10}, {190, 58}}}, false},
      {"left third, then right third", {{{50, 40}, {70, 70}}, {{130, 40}, {150, 70}}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    card_->resetThisView();
    opened_.clear();
    for (std::size_t i = 0; i < c.strokes.size(); ++i) {
      stroke(c.strokes[i]);
      if (i + 1 < c.strokes.size()) {
        EXPECT_FALSE(card_->isOpen()) << "not before the last";
      }
    }
    EXPECT_EQ(card_->isOpen(), c.opens);
    EXPECT_EQ(opened_.size(), c.opens ? 1u : 0u);
    // While closed the prize layer has a mask; opening removes it.
    EXPECT_EQ(static_cast<bool>(card_->bottomView()->layer().mask()), !c.opens)
        << "the prize shows whole once the card is open";
  }
}

// A point on the track's box counts from its left and top edges up to, not onto, its right and
// bottom ones. A 192 x 100 card puts the points on whole numbers: (64, 50), (96, 50), (128, 50).
TEST_F(Scratch, APointOnTheEdgeOfTheTracksBoxCountsOnlyOnTheLeftAndTop) {
  // 192 / 3 = 64, 192 * 2 / 3 = 128 and 100 / 2 = 50, so each box edge lands exactly on a point.
  auto card = ScratchView::initWithFrame(platform::Rect(60, 300, 192, 100), "");
  view().addSubview(card);
  struct Case {
    const char* edge;
    std::vector<Point> stroke;
    bool opens;
  };
  const Case cases[] = {
      {"left edge on the left point", {{64, 40}, {180, 60}}, true},
      {"right edge on the right point", {{10, 40}, {128, 60}}, false},
      {"top edge on the middle line", {{10, 50}, {180, 60}}, true},
      {"bottom edge on the middle line", {{10, 40}, {180, 50}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    card->resetThisView();
    ASSERT_TRUE(platform::touchPath(*card, c.stroke));
    EXPECT_EQ(card->isOpen(), c.opens);
  }
}

TEST_F(Scratch, TheCardOpensOnceAndHidesThePrizeUntilThen) {
  EXPECT_EQ(testsupport::pictureName(card_->topView()->image()), "welfare_top.png");
  EXPECT_EQ(testsupport::pictureName(card_->bottomView()->image()), "welfare_bottom.png");
  EXPECT_EQ(card_->shapeLayer()->lineWidth(), 30);
  EXPECT_EQ(platform::describeScreen().find("达人虎符"), std::string::npos)
      << "the prize is not readable under the cover";
  // After opening the message reads on screen, and a further stroke changes neither the completion
  // count nor the path's element count, so an open card adds no track.
  stroke({{10, 50}, {190, 60}});
  ASSERT_EQ(opened_, std::vector<std::string>{"您获得了达人虎符 ×5"});
  EXPECT_NE(platform::describeScreen().find("\"您获得了达人虎符 ×5\""), std::string::npos);
  const auto elements = card_->path().elements().size();
  stroke({{10, 10}, {190, 100}});
  EXPECT_EQ(opened_.size(), 1u) << "an open card ignores touches";
  EXPECT_EQ(card_->path().elements().size(), elements);
}

TEST_F(Scratch, ACardWithoutCompletionOpensSilently) {
  // With its own cover and prize images and no completion, the card still opens from a stroke
  // across the middle of its 160 x 93 frame.
  auto card = ScratchView::initWithFrame(platform::Rect(0, 300, 160, 93), "", "hongbao4.png",
                                         "hongbao5.png");
  view().addSubview(card);
  EXPECT_EQ(testsupport::pictureName(card->topView()->image()), "hongbao4.png");
  EXPECT_EQ(card->lab_mesg1()->frame(), (platform::Rect{25, 78, 65, 20}));
  EXPECT_EQ(card->lab_mesg3()->frame(), (platform::Rect{53, 60, 55, 20}));
  ASSERT_TRUE(platform::touchPath(*card, {{5, 40}, {155, 50}}));
  EXPECT_TRUE(card->isOpen());
}

}  // namespace
