#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

// A question over its answer on a rounded grey card. refreshCellWithString sizes the card and
// the answer to a text; it sets no text itself.
class QandACell : public platform::TableViewCell {
 public:
  QandACell(platform::TableViewCellStyle style, std::string reuseIdentifier);

  const std::shared_ptr<platform::ImageView>& bgImageView() const { return bgImageView_; }
  const std::shared_ptr<platform::Label>& lab_top() const { return lab_top_; }
  const std::shared_ptr<platform::Label>& lab_bottom() const { return lab_bottom_; }
  float cell_Height() const { return cell_Height_; }

  void refreshCellWithString(const std::string& text);

 private:
  void addSubviews();

  std::shared_ptr<platform::ImageView> bgImageView_;
  std::shared_ptr<platform::Label> lab_top_, lab_bottom_;
  float cell_Height_ = 0;
};

}  // namespace varsk
