#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

// A row of the welfare list: the gift's name at the left, its state at the right.
class WelfareCell : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "WelfareCell_ID";

  WelfareCell(platform::TableViewCellStyle style, std::string reuseIdentifier);

  const std::shared_ptr<platform::Label>& lab_left() const { return lab_left_; }
  const std::shared_ptr<platform::Label>& lab_right() const { return lab_right_; }

 private:
  std::shared_ptr<platform::Label> lab_left_, lab_right_;
};

}  // namespace varsk
