/*
 * Lays out and opens the chat payload that travels compressed. innerRecord writes the text record,
 * and payload wraps it in the 94-byte message record and appends the send time twice. open
 * reverses this for a received payload, trusting the inner-length word of the message record. The
 * routing helpers write and read the 16 bytes that go in front of the compressed block. Every
 * layout is written at fixed offsets into zero-filled buffers, so fields that are not written stay
 * zero.
 */
#include "shared/im/IMChatPayload.h"

namespace varsk {

namespace {
// Inner text record: u32 2, u32 0, sender, receiver, the text, one zero unit.
constexpr std::uint32_t kInnerMark = 2;
constexpr std::size_t kInnerSender = 8;
constexpr std::size_t kInnerReceiver = 12;
// Shorter inner records hold not even the zero unit's first byte.
constexpr std::size_t kMinInnerLength = IMChatPayload::kInnerHead + 1;

// Message record: u16 94, u8 1, u8 0, u32 9, 72 zero bytes, send time, sender, u32 0, the
// inner record's length.
constexpr std::uint8_t kRecordFlag = 1;
constexpr std::uint32_t kRecordMark = 9;
constexpr std::size_t kRecordSendTime = 80;
constexpr std::size_t kRecordSender = 84;
constexpr std::size_t kRecordInnerLength = 92;
}  // namespace

Bytes IMChatPayload::innerRecord(std::uint32_t sender, std::uint32_t receiver, const Bytes& text) {
  // The two extra bytes are the zero unit; a text of 3 UTF-16 units (6 bytes) gives 16 + 6 + 2 =
  // 24 bytes.
  Bytes inner(kInnerHead + text.size() + 2, 0);
  putU32(inner, 0, kInnerMark);
  putU32(inner, kInnerSender, sender);
  putU32(inner, kInnerReceiver, receiver);
  putBytes(inner, kInnerHead, text.data(), text.size());
  return inner;
}

Bytes IMChatPayload::payload(std::uint32_t sender, std::uint32_t receiver, std::uint32_t sendTime,
                             const Bytes& text) {
  Bytes inner = innerRecord(sender, receiver, text);
  // Continuing that example, the payload is 94 + 24 + 8 = 126 bytes; the 72 bytes from 8 to 79 are
  // never written and stay zero.
  Bytes payload(kMessageRecordSize + inner.size() + kTrailerSize, 0);
  putU16(payload, 0, static_cast<std::uint16_t>(kMessageRecordSize));
  putU8(payload, 2, kRecordFlag);
  putU32(payload, 4, kRecordMark);
  putU32(payload, kRecordSendTime, sendTime);
  putU32(payload, kRecordSender, sender);
  putU16(payload, kRecordInnerLength, static_cast<std::uint16_t>(inner.size()));
  putBytes(payload, kMessageRecordSize, inner.data(), inner.size());
  const std::size_t trailer = kMessageRecordSize + inner.size();
  putU32(payload, trailer, sendTime);
  putU32(payload, trailer + 4, sendTime);
  return payload;
}

std::optional<IMChatContent> IMChatPayload::open(const Bytes& payload) {
  // An empty text gives exactly 120 bytes, so anything that short is refused; a longer payload
  // also holds the inner-length word at 92.
  if (payload.size() <= kEmptyPayloadSize) return std::nullopt;
  const std::size_t inner = getU16(&payload[kRecordInnerLength]);
  if (inner < kMinInnerLength || inner > payload.size() - kMessageRecordSize) return std::nullopt;
  const std::size_t contentSize = inner - kInnerHead;
  if (contentSize > kContentArea) return std::nullopt;
  const auto content =
      payload.begin() + static_cast<std::ptrdiff_t>(kMessageRecordSize + kInnerHead);
  IMChatContent opened;
  opened.content.assign(content, content + static_cast<std::ptrdiff_t>(contentSize));
  // The trailer comes from the payload's end, not from just after the inner record; in the
  // 126-byte example the content is bytes 110 to 117 and the trailer is bytes 118 to 125.
  opened.trailer.assign(payload.end() - static_cast<std::ptrdiff_t>(kTrailerSize), payload.end());
  return opened;
}

void IMChatPayload::putRouting(Bytes& frame, std::size_t offset, const IMChatRouting& routing) {
  putU16(frame, offset, routing.length);
  putU8(frame, offset + 2, routing.version);
  putU8(frame, offset + 3, routing.kind);
  putU32(frame, offset + 4, routing.sender);
  putU32(frame, offset + 8, routing.receiver);
  putU32(frame, offset + 12, 0);
}

IMChatRouting IMChatPayload::readRouting(const std::uint8_t* bytes) {
  return IMChatRouting{getU16(bytes), bytes[2], bytes[3], getU32(bytes + 4), getU32(bytes + 8)};
}

}  // namespace varsk
