#pragma once

#include <string>

#include "im/ChatBean.h"
#include "shared/im/IMWire.h"

namespace storetest {

// Message `i` of a conversation between the player (10001) and a friend (10011), sent and
// received in turn, each its own text of a length that varies: what the store's tests fill its
// chat table with.
inline varsk::ChatBean conversationMessage(int i) {
  varsk::ChatBean message;
  message.myID = "10001";
  message.userID = "10011";
  message.senderTag = i % 2 + 1;
  message.msgTime = std::to_string(1500000000 + i);
  message.msgContentData =
      varsk::utf16leBytes("第" + std::to_string(i) + "条消息" + std::string(i % 40, '.'));
  message.readTag = 1;
  message.sendStatusTag = 1;
  return message;
}

}  // namespace storetest
