#pragma once

#include <optional>
#include <string>

#include "shared/im/IMWire.h"

namespace varsk {

// One chat message, sent or received. Texts and the content are absent until set.
class ChatBean {
 public:
  int msgID = 0;                        // row of the stored message
  std::optional<std::string> myID;      // the logged-in account's IM id
  std::optional<std::string> userID;    // the friend's IM id
  std::optional<std::string> userName;  // filled only where a reader looks it up
  int senderTag = 0;                    // 1 sent by me, 2 received
  int readTag = 0;                      // 0 unread, 1 read
  std::optional<Bytes> msgContentData;  // the text, UTF-16LE
  std::optional<std::string> msgTime;   // whole seconds since 1970
  int sendStatusTag = 0;                // 0 sending, 1 delivered, 2 failed, 3 sent offline

  std::string description() const;
  bool operator==(const ChatBean&) const = default;
};

}  // namespace varsk
