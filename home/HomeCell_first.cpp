/*
 * Builds the home list's row cell: a white 320 by 70 background with a picture, up to three lines
 * of text, and a badge at the right edge. The picture can carry a video mark, and the badge shows
 * its flag in two lines. refreshCellWithArry fills the cell from four strings in order: picture
 * address, text, kind and flag. Missing entries are read as empty.
 */
#include "home/HomeCell_first.h"

#include <array>
#include <utility>

#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Text.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Rect;

// A flag gets a badge image only when it equals one of these names exactly.
constexpr std::array<std::pair<const char*, const char*>, 8> kBadges{{
    {"宣传", "cell_1.png"},
    {"赛事", "cell_2.png"},
    {"教学", "cell_3.png"},
    {"比赛", "cell_4.png"},
    {"攻略", "cell_5.png"},
    {"活动", "cell_6.png"},
    {"综合", "cell_7.png"},
    {"公告", "cell_8.png"},
}};

// An index past the end gives an empty string, so shorter lists still fill the cell.
std::string entry(const std::vector<std::string>& arry, std::size_t index) {
  return index < arry.size() ? arry[index] : std::string();
}

// The flag in two lines on the narrow badge: a line break after its first character.
std::string twoLines(const std::string& flag) {
  const std::u16string units = platform::toUtf16(flag);
  if (units.empty()) return {};
  // When the first unit opens a surrogate pair, the break goes after both units so that character
  // is not split.
  const std::size_t first = (units[0] >= 0xD800 && units[0] < 0xDC00 && units.size() > 1) ? 2 : 1;
  // For "宣传" this gives "宣\r传"; a one-character flag ends with the break.
  return platform::fromUtf16(units.substr(0, first)) + "\r" +
         platform::fromUtf16(units.substr(first));
}

}  // namespace

HomeCell_first::HomeCell_first(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier)) {
  addSubviews();
}

void HomeCell_first::addSubviews() {
  setBackgroundColor(Color::clear());
  contentView()->setBackgroundColor(Color::clear());

  bgImageView_ = platform::make<platform::ImageView>(Rect(0, 0, 320, 70));
  bgImageView_->setBackgroundColor(Color::whiteColor());
  contentView()->addSubview(bgImageView_);

  imgView_show_ = platform::make<platform::ImageView>(Rect(10, 5, 90, 60));
  imgView_show_->setBackgroundColor(Color::clear());
  imgView_show_->setContentMode(platform::ContentMode::ScaleAspectFill);
  imgView_show_->layer().setCornerRadius(1);
  imgView_show_->setClipsToBounds(true);
  bgImageView_->addSubview(imgView_show_);

  // The video mark sits over the picture, 90 by 60 and centred, hidden until a row's kind asks for
  // it.
  videoImg_ = platform::make<platform::ImageView>(Rect(0, 0, 90, 60));
  videoImg_->setBackgroundColor(Color::clear());
  videoImg_->setImage(platform::Image::named("videoImg.png"));
  videoImg_->setContentMode(platform::ContentMode::Center);
  videoImg_->setHidden(true);
  imgView_show_->addSubview(videoImg_);

  lab_context_ = platform::make<platform::Label>(Rect(105, 10, 175, 50));
  ToolForCoding::initWihtLabel(*lab_context_, Color::black(), 14, 3, platform::TextAlignment::Left);
  bgImageView_->addSubview(lab_context_);

  // The badge is 20 by 37 at the right edge, and its label, 20 by 30, lies at the badge's top.
  labImgView_ = platform::make<platform::ImageView>(Rect(290, 0, 20, 37));
  labImgView_->setBackgroundColor(Color::clear());
  bgImageView_->addSubview(labImgView_);

  labStr_ = platform::make<platform::Label>(Rect(0, 0, 20, 30));
  ToolForCoding::initWihtLabel(*labStr_, Color::whiteColor(), 11, 2,
                               platform::TextAlignment::Center);
  labImgView_->addSubview(labStr_);
}

std::string HomeCell_first::badgeImageOf(const std::string& flag) {
  for (const auto& [name, image] : kBadges)
    if (flag == name) return image;
  return {};
}

void HomeCell_first::refreshCellWithArry(const std::vector<std::string>& arry) {
  // The placeholder shows until the picture loads.
  imgView_show_->setImageWithURL(entry(arry, 0), platform::Image::named(kPlaceholder));
  lab_context_->setText(entry(arry, 1));
  videoImg_->setHidden(entry(arry, 2) != kVideoKind);
  const std::string flag = entry(arry, 3);
  const std::string badge = badgeImageOf(flag);
  // With no badge the image is also cleared, so a reused cell keeps no earlier badge.
  labImgView_->setHidden(badge.empty());
  labImgView_->setImage(badge.empty() ? nullptr : platform::Image::named(badge));
  // The flag text is set even without a badge; it then sits in the hidden badge.
  labStr_->setText(twoLines(flag));
}

}  // namespace varsk
