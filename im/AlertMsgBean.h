#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonFwd.h"
#include "shared/im/IMWire.h"

namespace varsk {

// The notice texts by msgType, shown as they are; the other user's name fills the %s.
inline constexpr char kAlertReasonAskedMe[] = "%s请求添加你为好友，快点击验证吧！";  // "1"
inline constexpr char kAlertReasonRefused[] = "%s拒绝了你的好友请求";                // "2"
inline constexpr char kAlertReasonRemovedMe[] = "%s和你解除了好友关系";              // "3"
inline constexpr char kAlertReasonAccepted[] = "%s通过了你的好友验证请求";           // "4"

// One friend-request notice. Texts and the record start absent, msgID 0.
class AlertMsgBean {
 public:
  std::optional<std::string> myID;
  int msgID = 0;                         // row of the stored notice
  std::optional<std::string> userName;   // the other user
  std::optional<Bytes> userData;         // the server record that came with the event
  std::optional<std::string> msgTime;    // whole seconds since 1970, time of arrival
  std::optional<std::string> msgReason;  // the notice as shown
  std::optional<std::string> msgType;    // "1" to me, "2" refused, "3" removed me, "4" accepted
  std::optional<std::string> readTag;    // "0" unread, "1" read

  // Keyed coding: msgID as an integer, every other property under its own name; an absent
  // property is not written, and a missing key decodes as absent (msgID as 0).
  void encodeWithCoder(platform::Json& coder) const;
  static AlertMsgBean initWithCoder(const platform::Json& coder);

  std::string description() const;
  bool operator==(const AlertMsgBean&) const = default;
};

}  // namespace varsk
