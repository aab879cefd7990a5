#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

// A voucher of the voucher list: a white card with the selection mark, the title, the
// description and the validity.
class VoucherCell : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VoucherCell";

  VoucherCell(platform::TableViewCellStyle style, std::string reuseIdentifier);

  const std::shared_ptr<platform::ImageView>& bgImageView() const { return bgImageView_; }
  const std::shared_ptr<platform::ImageView>& leftImgView() const { return leftImgView_; }
  const std::shared_ptr<platform::Label>& lab1() const { return lab1_; }
  const std::shared_ptr<platform::Label>& lab2() const { return lab2_; }
  const std::shared_ptr<platform::Label>& lab3() const { return lab3_; }

 private:
  std::shared_ptr<platform::ImageView> bgImageView_;
  std::shared_ptr<platform::ImageView> leftImgView_;
  std::shared_ptr<platform::Label> lab1_, lab2_, lab3_;
};

}  // namespace varsk
