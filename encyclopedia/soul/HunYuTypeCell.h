#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

// A row of the random-attribute table: the attribute's name in the left half, the range of
// its value in the right, over a background the table colours row by row.
class HunYuTypeCell : public platform::TableViewCell {
 public:
  HunYuTypeCell(platform::TableViewCellStyle style, std::string reuseIdentifier);

  const std::shared_ptr<platform::ImageView>& bgImageView() const { return bgImageView_; }
  void setBgImageView(std::shared_ptr<platform::ImageView> view) { bgImageView_ = std::move(view); }
  const std::shared_ptr<platform::Label>& lab1() const { return lab1_; }
  void setLab1(std::shared_ptr<platform::Label> label) { lab1_ = std::move(label); }
  const std::shared_ptr<platform::Label>& lab2() const { return lab2_; }
  void setLab2(std::shared_ptr<platform::Label> label) { lab2_ = std::move(label); }

 private:
  std::shared_ptr<platform::ImageView> bgImageView_;
  std::shared_ptr<platform::Label> lab1_, lab2_;
};

}  // namespace varsk
