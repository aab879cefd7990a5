#include "shared/im/IMChatFrames.h"

#include "shared/im/IMChatPayload.h"
#include "shared/im/IMChecksum.h"
#include "shared/im/IMCommand.h"
#include "shared/im/IMFrameBuilder.h"

namespace varsk {

namespace {
// The 0x6041 block at 8: u16 16, u16 1, u16 length from 24 on, u16 1, u32 0, the receiver's
// address; the checksummed part starts at 24 with the receiver's id.
constexpr std::uint16_t kOnlineBlockSize = 16;
constexpr std::uint16_t kOnlineBlockMark = 1;
constexpr std::size_t kOnlineChecked = 24;
constexpr std::size_t kOnlineRouting = 28;
// The 0x603B head after the lead block: my id, the receiver's name, its id, then the length of
// the checksummed part, which starts at 68.
constexpr std::size_t kOfflineChecked = 68;
constexpr std::uint32_t kReceiptTrailerSize = 8;

IMChatRouting routing(std::uint32_t length, IMChatKind kind, std::uint32_t sender,
                      std::uint32_t receiver) {
  return {static_cast<std::uint16_t>(length), IMChatPayload::kRoutingVersion,
          static_cast<std::uint8_t>(kind), sender, receiver};
}

// The receiver's part of a 0x6041 frame of `total` bytes, up to its routing record.
Bytes onlineHead(std::uint32_t total, std::uint32_t address, std::uint32_t receiverId) {
  Bytes frame = IMFrameBuilder::header(IMCommand::OnlineChat, total);
  putU16(frame, 8, kOnlineBlockSize);
  putU16(frame, 10, kOnlineBlockMark);
  putU16(frame, 12, static_cast<std::uint16_t>(total - kOnlineChecked));
  putU16(frame, 14, kOnlineBlockMark);
  putU32(frame, 20, address);
  putU32(frame, kOnlineChecked, receiverId);
  return frame;
}

// The checksum of the bytes from `from` up to the last four, written into those four.
void seal(Bytes& frame, std::size_t from) {
  const std::size_t end = frame.size() - kImChecksumSize;
  putU32(frame, end, imMessageChecksum(frame.data() + from, static_cast<int>(end - from)));
}
}  // namespace

Bytes IMChatFrames::online(std::uint32_t myId, std::uint32_t receiverId,
                           std::uint32_t receiverAddress, std::uint32_t payloadLength,
                           const Bytes& compressed) {
  const auto c = static_cast<std::uint32_t>(compressed.size());
  Bytes frame = onlineHead(c + 52, receiverAddress, receiverId);
  IMChatPayload::putRouting(frame, kOnlineRouting,
                            routing(c + 20, IMChatKind::Message, myId, receiverId));
  putU32(frame, 44, payloadLength);
  putBytes(frame, 48, compressed.data(), compressed.size());
  seal(frame, kOnlineChecked);
  return frame;
}

Bytes IMChatFrames::offline(std::uint32_t myId, std::uint32_t checkNum, std::uint32_t sendTime,
                            std::uint32_t receiverId, std::string_view receiverName,
                            std::uint32_t payloadLength, const Bytes& compressed) {
  const auto c = static_cast<std::uint32_t>(compressed.size());
  Bytes frame =
      IMFrameBuilder::leadBlock(IMCommand::OfflineChatRequest, c + 92, myId, checkNum, sendTime);
  putU32(frame, 20, myId);
  putUtf16Field(frame, 24, IMFrameBuilder::kNameField, receiverName);
  putU32(frame, 56, receiverId);
  putU16(frame, 64, static_cast<std::uint16_t>(c + 24));
  IMChatPayload::putRouting(frame, kOfflineChecked,
                            routing(c + 20, IMChatKind::Message, myId, receiverId));
  putU32(frame, 84, payloadLength);
  putBytes(frame, 88, compressed.data(), compressed.size());
  seal(frame, kOfflineChecked);
  return frame;
}

Bytes IMChatFrames::receipt(std::uint32_t myId, std::uint32_t senderId, std::uint32_t senderAddress,
                            const Bytes& compressed) {
  const auto c = static_cast<std::uint32_t>(compressed.size());
  Bytes frame = onlineHead(c + 56, senderAddress, senderId);
  IMChatPayload::putRouting(frame, kOnlineRouting,
                            routing(c + 24, IMChatKind::Receipt, myId, senderId));
  putU32(frame, 44, kReceiptTrailerSize);
  putU32(frame, 48, c);
  putBytes(frame, 52, compressed.data(), compressed.size());
  seal(frame, kOnlineChecked);
  return frame;
}

}  // namespace varsk
