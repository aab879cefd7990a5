#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "shared/im/IMWire.h"

namespace varsk {

// What a chat payload's routing record says it carries.
enum class IMChatKind : std::uint8_t { Message = 1, Receipt = 2 };

// The 16-byte routing record in front of every chat payload, in both directions.
struct IMChatRouting {
  // The routing record and what follows it, up to the checksum.
  std::uint16_t length = 0;
  std::uint8_t version = 0;
  std::uint8_t kind = 0;
  std::uint32_t sender = 0;
  std::uint32_t receiver = 0;
  bool operator==(const IMChatRouting&) const = default;
};

// What a received message's payload holds, once opened.
struct IMChatContent {
  Bytes content;  // the text and its zero unit, as the store keeps a received message
  Bytes trailer;  // the payload's last 8 bytes, the two send-time words a receipt echoes
};

// The layers of a chat payload: the inner text record, the 94-byte message record in front of
// it and the two send-time words behind it make the payload that travels compressed; the
// routing record goes before the compressed block.
class IMChatPayload {
 public:
  IMChatPayload() = delete;

  static constexpr std::size_t kRoutingSize = 16;
  static constexpr std::uint8_t kRoutingVersion = 2;
  static constexpr std::size_t kMessageRecordSize = 94;
  static constexpr std::size_t kInnerHead = 16;
  static constexpr std::size_t kTrailerSize = 8;
  // The payload of an empty text: it carries no message.
  static constexpr std::size_t kEmptyPayloadSize = kMessageRecordSize + kInnerHead + 2 + 8;
  // Received content goes through an area of this size; longer content is no message we send.
  static constexpr std::size_t kContentArea = 1024;
  // The longest text a player may send, in UTF-16 units.
  static constexpr std::size_t kMaxTextUnits = 150;

  // The inner text record: 18 + 2k bytes for a text of k UTF-16 units (given as its bytes).
  static Bytes innerRecord(std::uint32_t sender, std::uint32_t receiver, const Bytes& text);
  // The whole payload of one message: message record, inner text record, send time twice.
  static Bytes payload(std::uint32_t sender, std::uint32_t receiver, std::uint32_t sendTime,
                       const Bytes& text);
  // A received payload's content and trailer; nothing when it is no longer than an empty
  // text's, when its inner length is under 17 or runs past the payload, or when the content
  // would not fit the content area.
  static std::optional<IMChatContent> open(const Bytes& payload);

  static void putRouting(Bytes& frame, std::size_t offset, const IMChatRouting& routing);
  // The routing record at `bytes`, which must hold 16 bytes.
  static IMChatRouting readRouting(const std::uint8_t* bytes);
};

}  // namespace varsk
