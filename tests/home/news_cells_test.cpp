/*
 * Tests the two row cells of the news tab, the one-item news row and the two-item video row, on a
 * bare 320-point screen, plus the static date formatter the news list uses. Each layout test first
 * builds its cell through `show`, which sizes it, adds it to the view and settles layout once, so
 * the frames, fonts and content modes it reads are final. Tests then fill the cell through
 * `refreshCellWithArry` and check its text, pictures, hidden halves and delegate reports. TearDown
 * waits for every picture request to finish and puts the device zone back to Asia/Shanghai before
 * the base teardown runs.
 */
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "home/news/HomeCell_news.h"
#include "home/news/HomeCell_video.h"
#include "home/news/HomeView_news.h"
#include "platform/foundation/Device.h"
#include "platform/net/HttpClient.h"
#include "platform/testing/PlayerActions.h"
#include "tests/support/PictureName.h"
#include "tests/support/ScreenTest.h"

namespace {

using ::testing::ElementsAre;

// Stands in for the video cell's delegate and records, in order, each button number the cell
// reports, so a test can compare the whole tap sequence at the end.
class Clicks : public varsk::HomeCell_VideoDelegate {
 public:
  void videoCellClickWithCell(varsk::HomeCell_video&, int btn) override { buttons.push_back(btn); }
  std::vector<int> buttons;
};

// The row cells on a plain screen, as the lists lay them out.
class NewsCellsTest : public testsupport::ScreenTest {
 protected:
  void TearDown() override {
    // The pictures' requests end here, not in the next test.
    loop().runUntil([] { return platform::HttpClient::shared().inFlight() == 0; });
    // The date test moves the device zone to New York, so the zone is set back to Asia/Shanghai
    // here for whichever test runs next.
    platform::Device::setTimeZone("Asia/Shanghai");
    ScreenTest::TearDown();
  }
  // Builds a cell with its own reuse identifier, 320 wide at the given height and clipped to its
  // bounds, so any subview taller than the row is cut off, much as a list row would be.
  template <class Cell>
  std::shared_ptr<Cell> show(double height) {
    auto cell = platform::make<Cell>(platform::TableViewCellStyle::Default, Cell::kReuseIdentifier);
    cell->setFrame({0, 0, 320, height});
    cell->setClipsToBounds(true);
    view().addSubview(cell);
    window_->settleLayout();
    return cell;
  }
};

TEST_F(NewsCellsTest, ANewsRowShowsItsPictureTitleAndDate) {
  auto cell = show<varsk::HomeCell_news>(70);
  // The background is 100 tall while the row is only 70, so clipping hides its lower 30 points.
  EXPECT_EQ(cell->bgImageView()->frame(), (platform::Rect{0, 0, 320, 100}));
  EXPECT_EQ(cell->bgImageView()->backgroundColor(), platform::Color::whiteColor());
  EXPECT_EQ(cell->imgView_left()->frame(), (platform::Rect{10, 5, 90, 60}));
  EXPECT_EQ(cell->imgView_left()->contentMode(), platform::ContentMode::ScaleAspectFill);
  EXPECT_EQ(cell->lab_top()->frame(), (platform::Rect{110, 10, 200, 40}));
  EXPECT_EQ(cell->lab_top()->font(), platform::Font::boldSystem(15.5));
  EXPECT_EQ(cell->lab_top()->numberOfLines(), 2);
  EXPECT_EQ(cell->lab_bottom()->frame(), (platform::Rect{110, 47, 200, 20}));
  EXPECT_EQ(cell->lab_bottom()->textAlignment(), platform::TextAlignment::Right);
  EXPECT_EQ(cell->lab_bottom()->textColor(), platform::Color::lightGray());

  // Entries are read by position: picture address, title, date. The picture address is on local
  // port 1, and the image view is expected to still hold drav.png afterwards.
  cell->refreshCellWithArry({"http://127.0.0.1:1/none.png", "版本前瞻", "2015/7/21 16:00"});
  EXPECT_EQ(cell->lab_top()->text(), "版本前瞻");
  EXPECT_EQ(cell->lab_bottom()->text(), "2015/7/21 16:00");
  EXPECT_EQ(testsupport::pictureName(cell->imgView_left()->image()), "drav.png");
  // A refresh with no entries at all clears the title rather than keeping the earlier one.
  cell->refreshCellWithArry({});
  EXPECT_EQ(cell->lab_top()->text(), "");
}

// dateText takes the milliseconds inside "/Date(…)/" and always shows them in Shanghai time. For
// example, 1437465600000 is 08:00 UTC, plus eight hours gives 2015/7/21 16:00. A "+0800" suffix
// adds nothing on top, 0 gives 1970/1/1 08:00, and an empty string, an empty number or plain text
// each give "". The device zone is New York so that a result taken from the device zone would read
// 04:00 and fail.
TEST_F(NewsCellsTest, NewsDatesAreShanghaiTimeWhateverTheDevicesZone) {
  platform::Device::setTimeZone("America/New_York");
  struct Case {
    const char* addDate;
    const char* shown;
  };
  // 1437465600000 ms: 21 July 2015, 08:00 UTC.
  for (const Case& c :
       {Case{"/Date(1437465600000)/", "2015/7/21 16:00"},
        Case{"/Date(1437465600000+0800)/", "2015/7/21 16:00"}, Case{"/Date(0)/", "1970/1/1 08:00"},
        Case{"", ""}, Case{"/Date()/", ""}, Case{"昨天", ""}})
    EXPECT_EQ(varsk::HomeView_news::dateText(c.addDate), c.shown) << c.addDate;
}

// Each half has a 145x85 picture with a play overlay, a two-line title under it at y 95, and a
// button over the whole 160x140 half. The left picture fills its frame and the right one fits
// inside it.
TEST_F(NewsCellsTest, AVideoRowHasTwoHalvesWithTheirOwnPictureFitting) {
  auto cell = show<varsk::HomeCell_video>(140);
  EXPECT_EQ(cell->bgImageView()->frame(), (platform::Rect{0, 0, 320, 140}));
  struct Half {
    std::shared_ptr<platform::ImageView> picture;
    std::shared_ptr<platform::Label> title;
    std::shared_ptr<platform::Button> button;
    platform::Rect pictureFrame, titleFrame, buttonFrame;
    platform::ContentMode mode;
  };
  for (const Half& h : {Half{cell->imgView_left(),
                             cell->lab_left(),
                             cell->btn_left(),
                             {10, 10, 145, 85},
                             {10, 95, 145, 40},
                             {0, 0, 160, 140},
                             platform::ContentMode::ScaleAspectFill},
                        Half{cell->imgView_right(),
                             cell->lab_right(),
                             cell->btn_right(),
                             {165, 10, 145, 85},
                             {165, 95, 145, 40},
                             {160, 0, 160, 140},
                             platform::ContentMode::ScaleAspectFit}}) {
    EXPECT_EQ(h.picture->frame(), h.pictureFrame);
    EXPECT_EQ(h.picture->contentMode(), h.mode);
    EXPECT_TRUE(h.picture->clipsToBounds());
    // The play overlay has to be the picture's only subview, and the cast checks that it is an
    // image view before its picture is read.
    ASSERT_EQ(h.picture->subviews().size(), 1u);
    auto play = std::dynamic_pointer_cast<platform::ImageView>(h.picture->subviews()[0]);
    ASSERT_TRUE(play);
    EXPECT_EQ(testsupport::pictureName(play->image()), "videoImg.png");
    EXPECT_EQ(play->frame(), (platform::Rect{0, 0, 145, 85}));
    EXPECT_EQ(play->contentMode(), platform::ContentMode::Center);
    EXPECT_EQ(h.title->frame(), h.titleFrame);
    EXPECT_EQ(h.title->font(), platform::Font::boldSystem(14));
    EXPECT_EQ(h.title->numberOfLines(), 2);
    EXPECT_EQ(h.button->frame(), h.buttonFrame);
  }
}

// Entries come in pairs: left picture and title, then right picture and title. An empty right pair
// hides the right picture, title and button, and a hidden button cannot be tapped, so it reports
// nothing. Left reports 1 and right reports 2. The taps run left, right, the blocked right, then
// right after the two-video refresh, which gives 1, 2, 2.
TEST_F(NewsCellsTest, AReusedVideoRowHidesOrShowsItsRightHalfAndReportsItsButtons) {
  auto cell = show<varsk::HomeCell_video>(140);
  auto clicks = std::make_shared<Clicks>();
  cell->setVideoCellDelegate(clicks);
  const std::vector<std::string> two = {"http://127.0.0.1:1/a.png", "甲",
                                        "http://127.0.0.1:1/b.png", "乙"};
  const std::vector<std::string> one = {"http://127.0.0.1:1/c.png", "丙", "", ""};
  cell->refreshCellWithArry(two);
  EXPECT_FALSE(cell->btn_right()->isHidden());
  EXPECT_EQ(cell->lab_right()->text(), "乙");
  ASSERT_TRUE(platform::tapView(*cell->btn_left()));
  ASSERT_TRUE(platform::tapView(*cell->btn_right()));

  cell->refreshCellWithArry(one);
  EXPECT_EQ(cell->lab_left()->text(), "丙");
  EXPECT_TRUE(cell->imgView_right()->isHidden());
  EXPECT_TRUE(cell->lab_right()->isHidden());
  EXPECT_TRUE(cell->btn_right()->isHidden());
  EXPECT_FALSE(platform::tapView(*cell->btn_right())) << "the lone video has no right button";

  cell->refreshCellWithArry(two);
  EXPECT_FALSE(cell->imgView_right()->isHidden());
  EXPECT_FALSE(cell->lab_right()->isHidden());
  ASSERT_TRUE(platform::tapView(*cell->btn_right()));
  EXPECT_THAT(clicks->buttons, ElementsAre(1, 2, 2));
}

}  // namespace
