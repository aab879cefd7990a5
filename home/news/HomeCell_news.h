#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

// A row of the news list on a white ground: the picture at the left, the title in two bold
// lines beside it and the date under the title, at the right.
class HomeCell_news : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "HomeCell_News_ID";
  static constexpr const char* kPlaceholder = "drav.png";

  HomeCell_news(platform::TableViewCellStyle style, std::string reuseIdentifier);

  // [picture address, title, date text]; missing entries count as empty.
  void refreshCellWithArry(const std::vector<std::string>& arry);

  const std::shared_ptr<platform::ImageView>& bgImageView() const { return bgImageView_; }
  const std::shared_ptr<platform::ImageView>& imgView_left() const { return imgView_left_; }
  const std::shared_ptr<platform::Label>& lab_top() const { return lab_top_; }
  const std::shared_ptr<platform::Label>& lab_bottom() const { return lab_bottom_; }

 private:
  std::shared_ptr<platform::ImageView> bgImageView_;
  std::shared_ptr<platform::ImageView> imgView_left_;
  std::shared_ptr<platform::Label> lab_top_;
  std::shared_ptr<platform::Label> lab_bottom_;
};

}  // namespace varsk
