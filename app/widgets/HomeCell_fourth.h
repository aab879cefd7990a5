#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/JsonFwd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

// A row with a picture at the left, a title, a right-aligned detail and a round red badge
// (hidden until a user shows it). The frames are fixed for a 320-point row.
class HomeCell_fourth : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "HomeCell_Fourth_ID";

  HomeCell_fourth(platform::TableViewCellStyle style, std::string reuseIdentifier);

  // [picture name, title].
  void refreshCellWithArry(const std::vector<std::string>& arry);

  // A row of the Mine and encyclopedia menus: a reused or new cell showing the entry
  // {"img": picture name, "txt": title}, its badge and detail hidden and empty.
  static std::shared_ptr<HomeCell_fourth> menuCell(platform::TableView& table,
                                                   const platform::Json& entry);
  // How the menu rows are shown: white, clipped, selectable, with the disclosure indicator
  // unless told otherwise.
  static void styleMenuRow(platform::TableViewCell& cell, bool disclosure = true);

  const std::shared_ptr<platform::ImageView>& imgView_left() const { return imgView_left_; }
  const std::shared_ptr<platform::Label>& lab_mid() const { return lab_mid_; }
  const std::shared_ptr<platform::Label>& lab_right() const { return lab_right_; }
  const std::shared_ptr<platform::Label>& lab_right_red() const { return lab_right_red_; }

 private:
  void addSubviews();

  std::shared_ptr<platform::ImageView> imgView_left_;
  std::shared_ptr<platform::Label> lab_mid_, lab_right_, lab_right_red_;
};

}  // namespace varsk
