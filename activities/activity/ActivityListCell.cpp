/*
 * Builds an activity card once in the constructor and refills it for each row. A white card,
 * shorter than the row, holds the picture with a shaded title band and a ribbon holder at its top
 * right, and below the picture a strip of three icon-and-label pairs. refreshCellWithDic reads the
 * keys that ActivityRecords::listCellDic produces and only sets texts, images and the ribbon on
 * views that already exist.
 */
#include "activities/activity/ActivityListCell.h"

#include "activities/activity/ActivityRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "platform/foundation/Device.h"
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/graphics/Image.h"

namespace varsk {

namespace {

// The shared look of the three strip labels: dark grey, 13 points, one line, left aligned.
std::shared_ptr<platform::Label> stripLabel(const platform::Rect& frame) {
  auto label = platform::make<platform::Label>(frame);
  ToolForCoding::initWihtLabel(*label, platform::Color::darkGray(), 13, 1,
                               platform::TextAlignment::Left);
  return label;
}

}  // namespace

ActivityListCell::ActivityListCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(platform::Color::clear());
  contentView()->setBackgroundColor(platform::Color::clear());
  const double width = platform::Device::screenWidth();
  // The card is 10 points shorter than the row (150 for a 160-point row), which leaves a gap
  // between cards.
  bgImageView_ = platform::make<platform::ImageView>(platform::Rect(0, 0, width, kRowHeight - 10));
  bgImageView_->setBackgroundColor(platform::Color::whiteColor());
  bgImageView_->setClipsToBounds(true);
  addSubview(bgImageView_);
  // Both builders size themselves from bgImageView_'s frame, so the card must be created first.
  createTopViews();
  createBottomViews();
}

void ActivityListCell::createTopViews() {
  const double cardWidth = bgImageView_->frame().size.width;
  const double cardHeight = bgImageView_->frame().size.height;
  // The picture is inset 10 points at the sides and top and leaves 30 points below for the strip:
  // on a 375-wide screen it is 355 by 110.
  const double w = cardWidth - 20, h = cardHeight - 40;
  img_top_ = platform::make<platform::ImageView>(platform::Rect(10, 10, w, h));
  img_top_->setClipsToBounds(true);
  img_top_->setBackgroundColor(platform::Color::lightGray());
  img_top_->setContentMode(platform::ContentMode::ScaleAspectFill);
  bgImageView_->addSubview(img_top_);

  // A 30-point band across the picture's bottom, added before the title so it lies beneath it.
  auto shade = platform::make<platform::View>(platform::Rect(0, h - 30, w, 30));
  shade->setBackgroundColor(platform::Color::white(0, 0.6));
  img_top_->addSubview(shade);

  // The title runs 10 points past the picture's right edge; the picture clips it.
  lab_title_ = platform::make<platform::Label>(platform::Rect(10, h - 30, w, 30));
  ToolForCoding::initWihtLabel(*lab_title_, platform::Color::whiteColor(), 15, 1,
                               platform::TextAlignment::Left);
  lab_title_->setFont(platform::Font::boldSystem(15));
  img_top_->addSubview(lab_title_);

  // The ribbon holder is 25 points wide, sits 10 points in from the picture's right edge and is as
  // tall as the 70-point ribbon.
  view_right_ = platform::make<platform::View>(platform::Rect(w - 10 - 25, 0, 25, 70));
  img_top_->addSubview(view_right_);
}

void ActivityListCell::createBottomViews() {
  const double cardWidth = bgImageView_->frame().size.width;
  const double cardHeight = bgImageView_->frame().size.height;
  auto strip =
      platform::make<platform::View>(platform::Rect(10, cardHeight - 30, cardWidth - 20, 30));
  strip->setClipsToBounds(true);
  bgImageView_->addSubview(strip);
  struct Slot {
    double iconX;
    const char* icon;
    platform::Rect label;
  };
  // Fixed x positions inside the strip put the icons at 5, 130 and 230, with each label starting
  // 20 points right of its icon.
  const Slot slots[] = {{5, "activity_location.png", {25, 5, 80, 20}},
                        {130, "activity_time.png", {150, 5, 70, 20}},
                        {230, "activity_person.png", {250, 5, 50, 20}}};
  // Pointers to the members let the loop store each new label in its field, in slot order: place,
  // time, head count.
  std::shared_ptr<platform::Label>* labels[] = {&lab_location_, &lab_time_, &lab_person_};
  for (int i = 0; i < 3; ++i) {
    auto icon = platform::make<platform::ImageView>(platform::Rect(slots[i].iconX, 8, 15, 15));
    icon->setImage(platform::Image::named(slots[i].icon));
    strip->addSubview(icon);
    *labels[i] = stripLabel(slots[i].label);
    strip->addSubview(*labels[i]);
  }
}

std::string ActivityListCell::timeStrTran(const std::string& dateText) {
  return ActivityRecords::listDate(dateText);
}

void ActivityListCell::refreshCellWithDic(const platform::Json& dic) {
  img_top_->setImageWithURL(Tools::UTF8EncodedString(platform::jsonText(dic, "imgUrl")));
  lab_title_->setText(platform::jsonText(dic, "titleStr"));
  // The subview list is copied first because removal changes the list being iterated. Clearing it
  // stops a reused cell from stacking the previous row's ribbon under the new one.
  for (auto old : std::vector(view_right_->subviews())) old->removeFromSuperview();
  view_right_->addSubview(ActivityRecords::createRightViewWithType(
      platform::jsonInteger(dic, "type").value_or(0)));
  lab_location_->setText(platform::jsonText(dic, "cityStr"));
  lab_time_->setText(timeStrTran(platform::jsonText(dic, "timeStr")));
  lab_person_->setText(platform::jsonText(dic, "personNum"));
}

}  // namespace varsk
