#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

// A row of the friend list: the friend's head image and name.
class FriendListCell : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "FriendListCell_ID";

  FriendListCell(platform::TableViewCellStyle style, std::string reuseIdentifier);

  const std::shared_ptr<platform::ImageView>& imageView_friend() const { return imageView_friend_; }
  const std::shared_ptr<platform::Label>& lab_name() const { return lab_name_; }

 private:
  std::shared_ptr<platform::ImageView> imageView_friend_;
  std::shared_ptr<platform::Label> lab_name_;
};

}  // namespace varsk
