#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

// A row of the messages screen: a picture at the left and either one bold title (the notices
// entry) or a name over the last message (a conversation), with a round red unread count.
class ChatShowListCell : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ChatShowListCell_ID";

  ChatShowListCell(platform::TableViewCellStyle style, std::string reuseIdentifier);

  // [picture name, title].
  void refreshCellWithArry(const std::vector<std::string>& arry);
  // The unread count in the red badge ("99+" above 99); hidden and empty at 0.
  void showUnread(int count);
  // The badge text of an unread count: the number, or "99+" above 99.
  static std::string unreadText(int count);

  const std::shared_ptr<platform::ImageView>& imgView_left() const { return imgView_left_; }
  const std::shared_ptr<platform::Label>& lab_mid() const { return lab_mid_; }
  const std::shared_ptr<platform::Label>& lab_up() const { return lab_up_; }
  const std::shared_ptr<platform::Label>& lab_down() const { return lab_down_; }
  const std::shared_ptr<platform::Label>& lab_right_red() const { return lab_right_red_; }

 private:
  std::shared_ptr<platform::ImageView> imgView_left_;
  std::shared_ptr<platform::Label> lab_mid_, lab_up_, lab_down_, lab_right_red_;
};

}  // namespace varsk
