/*
 * Tests the photo grid of an ended activity and the pager it opens. An ended row in the city list
 * opens a grid titled with its photos; tapping a photo pushes a pager that starts at that photo,
 * with one page per photo. With no photos, the grid shows a notice instead of tiles.
 */
#include <string>

#include <gtest/gtest.h>

#include "activities/activity/ActivityEndShowVC.h"
#include "activities/activity/ActivityEndVC.h"
#include "activities/activity/ActivityListVC.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/ImageView.h"
#include "tests/activities/welfare_fixture.h"
#include "tests/support/Snapshot.h"

namespace {

using platform::Json;
using varsk::ActivityEndShowVC;
using varsk::ActivityEndVC;

// Adds nothing to the base fixture; the tests work through the city list and the grid directly.
class ActivityEnd : public welfaretest::WelfareTest {};

TEST_F(ActivityEnd, AnEndedRowOpensItsPhotoGridAndATappedPhotoOpensThePagerAtIt) {
  auto list = openLoaded(platform::make<varsk::ActivityListVC>());
  // Row 3 of Shanghai's first page is 1005, ended with six photos.
  ASSERT_TRUE(platform::pickRow(3));
  transition();
  auto grid = topAs<ActivityEndVC>();
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->title(), "活动图片");
  ASSERT_EQ(grid->endPicAry().size(), 6u);
  // Photo tiles are found by tag: the first photo's tag plus its index.
  auto first = grid->view()->viewWithTag(ActivityEndVC::kFirstPhotoTag);
  auto sixth = grid->view()->viewWithTag(ActivityEndVC::kFirstPhotoTag + 5);
  ASSERT_TRUE(first && sixth);
  // Tiles are 65 by 50, stepping 75 across from x 15 and 60 down from y 20. Index 5 in the second
  // row, second column fits four tiles to a row.
  EXPECT_EQ(first->frame(), (platform::Rect{15, 20, 65, 50}));
  EXPECT_EQ(sixth->frame(), (platform::Rect{90, 80, 65, 50})) << "second row, second column";
  advance(2);  // the photos have loaded
  EXPECT_SCREEN_SNAPSHOT("ActivityEndVC");

  ASSERT_TRUE(platform::tapView(*sixth));
  transition();
  auto pager = topAs<ActivityEndShowVC>();
  ASSERT_TRUE(pager);
  EXPECT_EQ(pager->select_img_index(), 5);
  // Pages are 320 wide, so photo 5 starts at 1600 and six photos span 1920.
  EXPECT_EQ(pager->scrollView()->contentOffset().x, 5 * 320);
  EXPECT_EQ(pager->scrollView()->contentSize().width, 6 * 320);
  EXPECT_EQ(pager->scrollView()->subviews().size(), 6u);
}

// With an empty photo list the grid shows the no-photos text and builds no tiles.
TEST_F(ActivityEnd, WithoutPhotosTheGridSaysTheyAreNotUploadedYet) {
  auto grid = platform::make<ActivityEndVC>();
  grid->setEndPicAry(Json::array());
  openLoaded(grid);
  EXPECT_TRUE(shows(ActivityEndVC::kNoPhotosText));
  EXPECT_FALSE(grid->view()->viewWithTag(ActivityEndVC::kFirstPhotoTag));
}

}  // namespace
