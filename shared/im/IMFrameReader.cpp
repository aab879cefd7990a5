/*
 * Decodes the bodies of IM server frames into the event records of IMServerEvent.h. Each reader
 * first checks the input against the furthest offset it reads, or against a length field the input
 * itself carries. It then pulls little-endian fields at fixed offsets with getU16/getU32 and the
 * fixed-field text readers. Chat messages and receipts share the routing record that IMChatPayload
 * reads. The offline chat reader checks its own 52-byte head and hands the rest to the online
 * message reader. The friend-list reader takes its page numbers from the caller and walks only the
 * group head and the records.
 */
#include "shared/im/IMFrameReader.h"

#include <algorithm>

#include "shared/im/IMChatPayload.h"
#include "shared/im/IMChecksum.h"
#include "shared/im/IMFrameBuilder.h"

namespace varsk {

namespace {
constexpr std::size_t kNameField = IMFrameBuilder::kNameField;
constexpr std::size_t kGroupField = IMFrameBuilder::kGroupField;

// Fields the readers need, as offsets past the end of the last field each one reads.
constexpr std::size_t kLookupReplyNeeds = 14;   // u16 port at +12
constexpr std::size_t kLoginReplyNeeds = 20;    // u32 second check number at +16
constexpr std::size_t kSystemMessageHead = 16;  // s16 content length at +14
constexpr std::size_t kDeleteResultNeeds = 25;  // u8 result at +24
constexpr std::size_t kDeletedMeNeeds = 4;      // u32 friend id
constexpr std::size_t kFriendStatusNeeds = 9;   // u32 address at +5
constexpr std::size_t kSearchReplyNeeds = 44;   // u32 at +40, copied into a friend request
constexpr std::size_t kCommonMessageHead = 24;  // s32 content length at +4
// A chat input: routing record, then (message) u32 payload length and the block, or (receipt)
// u32 8, u32 block length and the block; the checksum last.
constexpr std::size_t kChatInputAbove = 24;
constexpr std::size_t kMessageBlock = IMChatPayload::kRoutingSize + 4;
constexpr std::size_t kReceiptBlock = IMChatPayload::kRoutingSize + 8;
constexpr std::size_t kOfflineLength = 48;  // s16 length of what follows the head

// Copies the first count bytes; every caller has checked that the input holds at least that many.
Bytes copyOf(IMFrameReader::Input input, std::size_t count) {
  return Bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(count));
}

// These reinterpret the unsigned field as two's complement, so 0xFFFF reads as -1; the readers
// then reject or clamp negative lengths.
std::int16_t getS16(const std::uint8_t* p) { return static_cast<std::int16_t>(getU16(p)); }
std::int32_t getS32(const std::uint8_t* p) { return static_cast<std::int32_t>(getU32(p)); }
}  // namespace

std::optional<IMLookupReply> IMFrameReader::lookupReply(Input input) {
  if (input.size() < kLookupReplyNeeds) return std::nullopt;
  return IMLookupReply{getU32(&input[4]), getU16(&input[12])};
}

std::optional<IMLoginReply> IMFrameReader::loginReply(Input input) {
  if (input.size() < kLoginReplyNeeds) return std::nullopt;
  return IMLoginReply{getU32(&input[0]), getU32(&input[12]), getU32(&input[16])};
}

std::optional<IMSystemMessage> IMFrameReader::systemMessage(Input input) {
  if (input.size() < kSystemMessageHead) return std::nullopt;
  int length = getS16(&input[14]);
  // The subtraction cannot wrap because the size was checked against the head above. Example: a
  // 20-byte input declaring 4 gives bytes 16 to 19, while one declaring 5 gives nothing.
  if (length < 0 || input.size() - kSystemMessageHead < static_cast<std::size_t>(length))
    return std::nullopt;
  auto content = input.subspan(kSystemMessageHead, static_cast<std::size_t>(length));
  return IMSystemMessage{Bytes(content.begin(), content.end())};
}

std::optional<IMFriendRequest> IMFrameReader::friendRequest(Input input) {
  if (input.size() < kFriendRequestRecord) return std::nullopt;
  IMFriendRequest request;
  // record keeps exactly the 72 bytes an answer echoes, while input also keeps any bytes that
  // follow.
  request.record = copyOf(input, kFriendRequestRecord);
  request.input = Bytes(input.begin(), input.end());
  // Every field sits inside the 72-byte record; the address ends at byte 60, and bytes 61 to 71
  // are not read.
  request.groupName = readUtf8Field(&input[0], kGroupField);
  request.userName = readUtf16Field(&input[20], kNameField);
  request.userId = getU32(&input[52]);
  request.status = input[56];
  request.address = getU32(&input[57]);
  return request;
}

std::optional<IMFriendRequestResult> IMFrameReader::friendRequestResult(Input input) {
  if (input.size() < kFriendRequestResult) return std::nullopt;
  IMFriendRequestResult result;
  result.groupName = readUtf8Field(&input[0], kGroupField);
  result.userName = readUtf16Field(&input[20], kNameField);
  // Same layout as a friend request, except that the result byte at 52 pushes each later field one
  // byte along.
  result.result = input[52];
  result.userId = getU32(&input[53]);
  result.status = input[57];
  result.address = getU32(&input[58]);
  return result;
}

std::optional<IMDeleteFriendResult> IMFrameReader::deleteFriendResult(Input input) {
  if (input.size() < kDeleteResultNeeds) return std::nullopt;
  return IMDeleteFriendResult{getU32(&input[0]), input[24]};
}

std::optional<IMFriendDeletedMe> IMFrameReader::friendDeletedMe(Input input) {
  if (input.size() < kDeletedMeNeeds) return std::nullopt;
  return IMFriendDeletedMe{getU32(&input[0])};
}

std::optional<IMFriendStatus> IMFrameReader::friendStatus(Input input) {
  if (input.size() < kFriendStatusNeeds) return std::nullopt;
  return IMFriendStatus{getU32(&input[0]), input[4], getU32(&input[5])};
}

std::optional<IMSearchReply> IMFrameReader::searchReply(Input input) {
  IMSearchReply reply;
  reply.input.assign(input.begin(), input.end());
  // The whole reply is stored before the length check, so a short reply still yields an event with
  // id 0 and an empty nickname.
  if (input.size() < kSearchReplyNeeds) return reply;
  reply.userId = getU32(&input[0]);
  reply.nickname = readUtf16Field(&input[4], kNameField);
  return reply;
}

std::optional<IMChatMessage> IMFrameReader::chatMessage(Input input) {
  // Strictly more than 24 bytes, so at least one byte follows that part; the routing record is
  // read from the start.
  if (input.size() <= kChatInputAbove) return std::nullopt;
  IMChatRouting routing = IMChatPayload::readRouting(input.data());
  // A receipt is refused here. The routing length must count every byte except the trailing
  // checksum.
  if (routing.kind != static_cast<std::uint8_t>(IMChatKind::Message) ||
      routing.length != input.size() - kImChecksumSize)
    return std::nullopt;
  IMChatMessage message;
  message.routing = routing;
  message.payloadLength = getU32(&input[IMChatPayload::kRoutingSize]);
  // The compressed block lies between the u32 payload length and the checksum.
  message.compressed.assign(input.begin() + kMessageBlock, input.end() - kImChecksumSize);
  return message;
}

std::optional<IMChatReceipt> IMFrameReader::chatReceipt(Input input) {
  if (input.size() < kReceiptBlock + kImChecksumSize) return std::nullopt;
  IMChatRouting routing = IMChatPayload::readRouting(input.data());
  if (routing.kind != static_cast<std::uint8_t>(IMChatKind::Receipt)) return std::nullopt;
  // Cannot wrap, given the check above. The u32 just before the block must equal the bytes between
  // it and the checksum: an input of kReceiptBlock + 10 + checksum bytes must declare 10.
  const std::size_t block = input.size() - kReceiptBlock - kImChecksumSize;
  if (getU32(&input[kReceiptBlock - 4]) != block) return std::nullopt;
  IMChatReceipt receipt;
  receipt.routing = routing;
  receipt.compressed.assign(input.begin() + kReceiptBlock, input.end() - kImChecksumSize);
  return receipt;
}

std::optional<IMOfflineChatMessage> IMFrameReader::offlineChatMessage(Input input) {
  if (input.size() <= kOfflineChatHead) return std::nullopt;
  // The s16 at byte 48 counts everything after the 52-byte head. Example: a 152-byte input must
  // declare 100, and 100 must also exceed 24.
  const int rest = getS16(&input[kOfflineLength]);
  if (rest <= static_cast<int>(kChatInputAbove) ||
      static_cast<std::size_t>(rest) != input.size() - kOfflineChatHead)
    return std::nullopt;
  // chatMessage checks the kind and routing length again on the part after the head, so an offline
  // receipt or a mismatched routing length is dropped.
  auto message = chatMessage(input.subspan(kOfflineChatHead));
  if (!message) return std::nullopt;
  return IMOfflineChatMessage{message->routing, message->payloadLength,
                              std::move(message->compressed)};
}

std::optional<IMCommonMessage> IMFrameReader::commonMessage(Input input) {
  if (input.size() < kCommonMessageHead) return std::nullopt;
  // A signed 32-bit length at byte 4, with the content starting at 24; bytes 0 to 3 and 8 to 23
  // are not read.
  std::int32_t length = getS32(&input[4]);
  if (length < 0 || input.size() - kCommonMessageHead < static_cast<std::size_t>(length))
    return std::nullopt;
  auto content = input.subspan(kCommonMessageHead, static_cast<std::size_t>(length));
  return IMCommonMessage{Bytes(content.begin(), content.end())};
}

std::optional<IMFriendListPage> IMFrameReader::friendListPage(Input page, std::uint32_t begin,
                                                              std::uint32_t current,
                                                              std::int32_t all) {
  if (page.size() < kGroupHead) return std::nullopt;
  IMFriendListPage result;
  result.begin = begin;
  result.current = current;
  result.all = all;
  result.groupName = readUtf8Field(&page[0], kGroupField);
  // A negative record length holds no records.
  std::size_t recordBytes = static_cast<std::size_t>(std::max<int>(getS16(&page[20]), 0));
  result.groupChecksum = getU32(&page[24]);
  // The declared records must fit in the page past the 28-byte head; a length that overruns the
  // input drops the whole page.
  if (page.size() - kGroupHead < recordBytes) return std::nullopt;
  // A tail shorter than one record is ignored: 100 record bytes give two 44-byte records and 12
  // unread bytes.
  std::size_t count = recordBytes / kFriendRecord;
  result.records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Each record holds the id at 0, the address at 4, the UTF-16 name from 8, the online flag at
    // 40 and the attribute at 41.
    const std::uint8_t* r = &page[kGroupHead + i * kFriendRecord];
    IMFriendRecord record;
    record.userId = getU32(r);
    record.address = getU32(r + 4);
    record.userName = readUtf16Field(r + 8, kNameField);
    record.online = r[40];
    record.attribute = r[41];
    result.records.push_back(std::move(record));
  }
  return result;
}

}  // namespace varsk
