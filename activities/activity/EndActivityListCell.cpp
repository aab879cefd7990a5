/*
 * An ended activity's card: the constructor builds a white card holding the cover with its name
 * band and ribbon, a strip of four hidden thumbnail slots, and a bottom bar with the photo count
 * and an arrow. layoutSubviews sizes the card to the row. refreshCellWithDic resets and then
 * refills everything, since a reused cell keeps its last content.
 */
#include "activities/activity/EndActivityListCell.h"

#include "activities/activity/ActivityRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Image.h"

namespace varsk {

namespace {

constexpr double kCoverHeight = 110;
// Each thumbnail is 71.25 points wide with a 5-point gap, so slot 3 starts at x 228.75 and the
// four slots end at 300.
constexpr double kThumbStep = 76.25;
constexpr double kThumbWidth = 71.25;

}  // namespace

EndActivityListCell::EndActivityListCell(platform::TableViewCellStyle style,
                                         std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(platform::Color::clear());
  contentView()->setBackgroundColor(platform::Color::clear());
  createTopViews();
  createMiddleView();
  createBottomViews();
  // This first layout runs before the table has set a height, so the fallback height in
  // layoutSubviews applies.
  layoutSubviews();
}

double EndActivityListCell::rowHeight(const platform::Json& item) {
  // Any non-empty ActEndPicList gives the taller row, even if it holds a single photo.
  return ActivityRecords::list(item, "ActEndPicList").empty() ? kRowHeightWithoutPhotos
                                                               : kRowHeightWithPhotos;
}

void EndActivityListCell::createTopViews() {
  bgImageView_ = platform::make<platform::ImageView>();
  bgImageView_->setBackgroundColor(platform::Color::whiteColor());
  bgImageView_->setClipsToBounds(true);
  addSubview(bgImageView_);

  img_top_ = platform::make<platform::ImageView>();
  img_top_->setBackgroundColor(platform::Color::lightGray());
  img_top_->setContentMode(platform::ContentMode::ScaleAspectFill);
  img_top_->setClipsToBounds(true);
  bgImageView_->addSubview(img_top_);

  // The cover's width, matching its frame in layoutSubviews, with a 10-point margin on each side.
  const double w = platform::Device::screenWidth() - 20;
  auto band = platform::make<platform::View>(platform::Rect(0, kCoverHeight - 30, w, 30));
  // A 30-point band along the cover's bottom, under the title, with grey level 0 at 0.6 alpha.
  band->setBackgroundColor(platform::Color::white(0, 0.6));
  img_top_->addSubview(band);

  // The title runs 10 points past the cover's right edge; the cover clips it.
  lab_title_ = platform::make<platform::Label>(platform::Rect(10, kCoverHeight - 30, w, 30));
  ToolForCoding::initWihtLabel(*lab_title_, platform::Color::whiteColor(), 15, 1,
                               platform::TextAlignment::Left);
  lab_title_->setFont(platform::Font::boldSystem(15));
  img_top_->addSubview(lab_title_);

  // The ribbon column sits 10 points in from the cover's right edge and is 25 points wide and 70
  // tall.
  view_right_ = platform::make<platform::View>(platform::Rect(w - 10 - 25, 0, 25, 70));
  view_right_->addSubview(ActivityRecords::createRightViewWithType(ActivityRecords::kEnded));
  img_top_->addSubview(view_right_);
}

void EndActivityListCell::createMiddleView() {
  strip_ = platform::make<platform::View>();
  strip_->setBackgroundColor(platform::Color::clear());
  bgImageView_->addSubview(strip_);
  // All four slots are made up front and stay hidden until a refresh has photos for them.
  for (std::size_t i = 0; i < thumbnails_.size(); ++i) {
    auto thumb = platform::make<platform::ImageView>(
        platform::Rect(static_cast<double>(i) * kThumbStep, 0, kThumbWidth, 50));
    thumb->setBackgroundColor(platform::Color::clear());
    thumb->setContentMode(platform::ContentMode::ScaleToFill);
    thumb->setClipsToBounds(true);
    thumb->setHidden(true);
    strip_->addSubview(thumb);
    thumbnails_[i] = thumb;
  }
}

void EndActivityListCell::createBottomViews() {
  bar_ = platform::make<platform::View>();
  bar_->setClipsToBounds(true);
  bgImageView_->addSubview(bar_);
  img_next_ = platform::make<platform::ImageView>();
  img_next_->setImage(platform::Image::named("btn_next.png"));
  img_next_->setHidden(true);
  bar_->addSubview(img_next_);
  lab_imgNum_ = platform::make<platform::Label>();
  ToolForCoding::initWihtLabel(*lab_imgNum_, platform::Color::darkGray(), 13, 1,
                               platform::TextAlignment::Right);
  bar_->addSubview(lab_imgNum_);
}

// The card follows the row's height: 200 with photos, 130 without.
void EndActivityListCell::layoutSubviews() {
  platform::TableViewCell::layoutSubviews();
  const double width = platform::Device::screenWidth();
  // A zero height, as before the table has framed the cell, falls back to the taller row. The card
  // is the row minus 10, so 210 gives 200 and 140 gives 130, leaving a 10-point gap under each
  // card.
  const double rowHeight = bounds().height() > 0 ? bounds().height() : kRowHeightWithPhotos;
  const double cardHeight = rowHeight - 10;
  bgImageView_->setFrame({0, 0, width, cardHeight});
  img_top_->setFrame({10, 10, width - 20, kCoverHeight});
  strip_->setFrame({10, 10 + kCoverHeight + 3, width - 20, 50});
  // The bar takes the card's bottom 30 points: it starts at y 170 in a 200-point card and at y 100
  // in a 130-point one.
  bar_->setFrame({10, cardHeight - 30, width - 20, 30});
  const double barWidth = width - 20;
  img_next_->setFrame({barWidth - 10, 30 - 7 - 13, 10, 13});
  // The right-aligned count ends 15 points left of the arrow, which sits at the bar's right end.
  lab_imgNum_->setFrame({barWidth - 10 - 15 - 150, 30 - 3 - 20, 150, 20});
}

void EndActivityListCell::refreshCellWithDic(const platform::Json& dic) {
  // Cleared first because cells are reused; otherwise a card without photos would show the last
  // item's thumbnails and count.
  for (auto& thumb : thumbnails_) thumb->setHidden(true);
  img_next_->setHidden(true);
  lab_imgNum_->setText("");
  img_top_->setImageWithURL(Tools::UTF8EncodedString(platform::jsonText(dic, "imgUrl")));
  lab_title_->setText(platform::jsonText(dic, "titleStr"));
  const platform::Json photos =
      dic.is_object() && dic.contains("imgAry") && dic["imgAry"].is_array() ? dic["imgAry"]
                                                                             : platform::Json::array();
  if (photos.empty()) return;
  // The count shows the full number of photos, even beyond the four slots.
  lab_imgNum_->setText(platform::formatString("活动照片    %zu", photos.size()));
  img_next_->setHidden(false);
  // Every photo past the third lands in the last slot, so it ends with the last photo.
  for (std::size_t i = 0; i < photos.size(); ++i) {
    auto& slot = thumbnails_[std::min<std::size_t>(i, thumbnails_.size() - 1)];
    slot->setHidden(false);
    slot->setImageWithURL(Tools::UTF8EncodedString(platform::jsonText(photos[i], "PicUrl")),
                          platform::Image::named("drav.png"));
  }
}

}  // namespace varsk
