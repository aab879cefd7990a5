#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

namespace varsk {

// A chat message as a speech bubble of fixed width in the middle of the row: the friend's head
// image on the left, the account's on the right, the time above and, for the account's own
// messages, the delivery state below. The chat screen fills the time and the head image.
class ChatMsgCell : public platform::TableViewCell, public platform::TextViewDelegate {
 public:
  static constexpr const char* kReuseIdentifier = "ChatCell_msg_ID";
  static constexpr double kBubbleWidth = 220;
  // The bubble's text width: the bubble less 6 points each side.
  static constexpr double kTextWidth = 208;
  static constexpr double kFontSize = 15;
  // Sender tag of the account's own messages.
  static constexpr int kSentByMe = 1;

  ChatMsgCell(platform::TableViewCellStyle style, std::string reuseIdentifier);

  // The text, the sender tag and the send status (0 sending, 1 delivered, 2 failed, 3 offline).
  void refreshCellWithString(const std::string& text, int type, int status);
  bool textViewShouldBeginEditing(platform::TextView& textView) override;

  // What the state label shows for a send status; empty for a delivered message.
  static std::string statusText(int status);

  const std::shared_ptr<platform::Label>& lab_top() const { return lab_top_; }
  const std::shared_ptr<platform::Label>& lab_bottom() const { return lab_bottom_; }
  const std::shared_ptr<platform::ImageView>& imageView_chat() const { return imageView_chat_; }
  const std::shared_ptr<platform::TextView>& textView_chat() const { return textView_chat_; }
  const std::shared_ptr<platform::ImageView>& imageView_left() const { return imageView_left_; }
  const std::shared_ptr<platform::ImageView>& imageView_right() const { return imageView_right_; }

 private:
  void addSubviews();

  std::shared_ptr<platform::Label> lab_top_, lab_bottom_;
  std::shared_ptr<platform::ImageView> imageView_chat_;
  std::shared_ptr<platform::TextView> textView_chat_;
  std::shared_ptr<platform::ImageView> imageView_left_, imageView_right_;
};

}  // namespace varsk
