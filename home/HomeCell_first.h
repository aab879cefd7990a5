#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

// A row of the home tab's recommended list: the picture (with a play mark for a video), the
// title, and at the right edge the category's badge with its name in two short lines.
class HomeCell_first : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "HomeCell_First_ID";
  static constexpr const char* kPlaceholder = "drav.png";
  static constexpr const char* kVideoKind = "video";

  HomeCell_first(platform::TableViewCellStyle style, std::string reuseIdentifier);

  // [picture address, title, kind, flag]; missing entries count as empty.
  void refreshCellWithArry(const std::vector<std::string>& arry);

  // The badge picture of a category flag; empty for a flag without one.
  static std::string badgeImageOf(const std::string& flag);

  const std::shared_ptr<platform::ImageView>& bgImageView() const { return bgImageView_; }
  const std::shared_ptr<platform::ImageView>& imgView_show() const { return imgView_show_; }
  const std::shared_ptr<platform::ImageView>& videoImg() const { return videoImg_; }
  const std::shared_ptr<platform::ImageView>& labImgView() const { return labImgView_; }
  const std::shared_ptr<platform::Label>& lab_context() const { return lab_context_; }
  const std::shared_ptr<platform::Label>& labStr() const { return labStr_; }

 private:
  void addSubviews();

  std::shared_ptr<platform::ImageView> bgImageView_, imgView_show_, videoImg_, labImgView_;
  std::shared_ptr<platform::Label> lab_context_, labStr_;
};

}  // namespace varsk
