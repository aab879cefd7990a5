#pragma once

#include <cstdint>
#include <string_view>

#include "shared/im/IMWire.h"

namespace varsk {

// Builds the chat frames the IM client sends. Each carries a payload the caller compressed
// (`compressed`, from a payload of `payloadLength` bytes) behind its routing record, and the
// payload checksum of the part the server reads last.
class IMChatFrames {
 public:
  IMChatFrames() = delete;

  // 0x6041 to an online friend at its stored address, c + 52 bytes.
  static Bytes online(std::uint32_t myId, std::uint32_t receiverId, std::uint32_t receiverAddress,
                      std::uint32_t payloadLength, const Bytes& compressed);
  // 0x603B, kept by the server for an offline friend, c + 92 bytes; the send time ends the lead
  // block and the friend's stored name follows it.
  static Bytes offline(std::uint32_t myId, std::uint32_t checkNum, std::uint32_t sendTime,
                       std::uint32_t receiverId, std::string_view receiverName,
                       std::uint32_t payloadLength, const Bytes& compressed);
  // 0x6041 receipt to the sender of a message, c' + 56 bytes; `compressed` is the message's
  // compressed trailer.
  static Bytes receipt(std::uint32_t myId, std::uint32_t senderId, std::uint32_t senderAddress,
                       const Bytes& compressed);
};

}  // namespace varsk
