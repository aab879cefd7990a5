#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

// A notice in a white rounded bubble with its time below, for the system-message and
// friend-request lists. The list puts the texts into lab_top and lab_bottom itself, then lays
// the cell out for the notice with refreshCellWithString.
class ChatCell_msg : public platform::TableViewCell {
 public:
  static constexpr double kFontSize = 16;
  // Room around the notice's text: the list's row is this much taller than the text.
  static constexpr double kRowPadding = 50;

  ChatCell_msg(platform::TableViewCellStyle style, std::string reuseIdentifier);

  // The height of a notice set in the cell's font within `width` points, lines unlimited.
  static double textHeight(const std::string& text, double width);

  void refreshCellWithString(const std::string& text);

  const std::shared_ptr<platform::ImageView>& bgImageView() const { return bgImageView_; }
  const std::shared_ptr<platform::Label>& lab_top() const { return lab_top_; }
  const std::shared_ptr<platform::Label>& lab_bottom() const { return lab_bottom_; }
  float cell_Height() const { return cell_Height_; }
  void setCell_Height(float height) { cell_Height_ = height; }

 private:
  // The cell's width when it was made: the bubble is laid out for it.
  double width_;
  std::shared_ptr<platform::ImageView> bgImageView_;
  std::shared_ptr<platform::Label> lab_top_, lab_bottom_;
  float cell_Height_ = 0;
};

}  // namespace varsk
