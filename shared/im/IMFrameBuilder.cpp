/*
 * Assembles each outgoing IM request as a zero-filled buffer. header writes its first 8 bytes, and
 * for most requests leadBlock writes the next 12 (id, check number, last word); each builder then
 * writes its own fields at fixed offsets. Because the buffer starts zeroed, unwritten fields,
 * short copies and cut strings leave zeros behind. Requests built from earlier server data copy
 * raw byte ranges from it, and they return nothing when that data is too short to cover those
 * ranges.
 */
#include "shared/im/IMFrameBuilder.h"

#include <algorithm>

#include "platform/foundation/Text.h"

namespace varsk {

namespace {
constexpr char kFriendGroup[] = "myfriend";
constexpr char kGreeting[] = "你好";

constexpr std::uint32_t kLookupSize = 28;
constexpr std::uint32_t kLoginSize = 784;
constexpr std::uint32_t kKeepAliveSize = 76;
constexpr std::uint32_t kAddFriendHead = 88;
constexpr std::uint32_t kAnswerSize = 120;
constexpr std::uint32_t kDeleteSize = 52;
constexpr std::uint32_t kModifySize = 28;
constexpr std::uint32_t kSearchHead = 16;

// Login frame: the account block at 16 and the ticket block at 468, each with fields at fixed
// distances from its start, and the second ticket copy at 656.
constexpr std::size_t kAccountBlock = 16;
constexpr std::size_t kAccountName = kAccountBlock + 20;
constexpr std::size_t kAccountFlag = kAccountBlock + 111;
constexpr std::size_t kTicketBlock = 468;
constexpr std::size_t kTicketInBlock = kTicketBlock + 24;
constexpr std::size_t kTicketCopy = 656;

// A nickname's byte length travels as a u16.
constexpr std::size_t kMaxNicknameUnits = 0xFFFF / 2;

// Copies at most 128 bytes; a shorter ticket leaves the rest of its area zero, and an empty one
// leaves the whole area zero.
void putTicket(Bytes& frame, std::size_t offset, const Bytes& ticket) {
  putBytes(frame, offset, ticket.data(), std::min(ticket.size(), IMFrameBuilder::kTicketField));
}
}  // namespace

Bytes IMFrameBuilder::header(IMCommand command, std::uint32_t total) {
  // The buffer is never shorter than the header, so the header writes stay inside it, but the
  // length word still records `total` as given.
  Bytes frame(std::max<std::uint32_t>(total, kIMHeaderSize), 0);
  putU16(frame, 0, static_cast<std::uint16_t>(command));
  putU16(frame, 2, kIMProtocolVersion);
  putU32(frame, 4, total);
  return frame;
}

Bytes IMFrameBuilder::leadBlock(IMCommand command, std::uint32_t total, std::uint32_t myId,
                                std::uint32_t checkNum, std::uint32_t lastWord) {
  // Raised to 20 so the three lead words fit; the bare requests pass exactly 20.
  Bytes frame = header(command, std::max<std::uint32_t>(total, kIMLeadBlockSize));
  putU32(frame, 8, myId);
  putU32(frame, 12, checkNum);
  putU32(frame, 16, lastWord);
  return frame;
}

Bytes IMFrameBuilder::lookup(std::uint32_t myId) {
  Bytes frame = header(IMCommand::Lookup, kLookupSize);
  // The size is repeated as a u16 right after the header, and the id follows at offset 10.
  putU16(frame, 8, kLookupSize);
  putU32(frame, 10, myId);
  return frame;
}

Bytes IMFrameBuilder::login(std::uint32_t myId, std::string_view userName,
                            std::string_view ticketBase64) {
  Bytes frame = header(IMCommand::Login, kLoginSize);
  putU32(frame, kAccountBlock, myId);
  putUtf16Field(frame, kAccountName, kNameField, userName);
  putU8(frame, kAccountFlag, 1);
  putU32(frame, kTicketBlock, myId);
  // An undecodable ticket becomes empty, which leaves both ticket areas zero instead of failing
  // the frame.
  Bytes ticket = decodeBase64(ticketBase64).value_or(Bytes());
  putTicket(frame, kTicketInBlock, ticket);
  putTicket(frame, kTicketCopy, ticket);
  return frame;
}

Bytes IMFrameBuilder::logout(std::uint32_t myId, std::uint32_t checkNum) {
  return leadBlock(IMCommand::Logout, kIMLeadBlockSize, myId, checkNum);
}

Bytes IMFrameBuilder::friendList(std::uint32_t myId, std::uint32_t checkNum) {
  return leadBlock(IMCommand::FriendList, kIMLeadBlockSize, myId, checkNum);
}

Bytes IMFrameBuilder::endFriendList(std::uint32_t myId, std::uint32_t checkNum) {
  return leadBlock(IMCommand::EndFriendList, kIMLeadBlockSize, myId, checkNum);
}

Bytes IMFrameBuilder::keepAlive(std::uint32_t myId, std::uint32_t checkNum) {
  Bytes frame = header(IMCommand::KeepAlive, kKeepAliveSize);
  putU32(frame, 8, myId);
  putU32(frame, 12, checkNum);
  putU8(frame, 48, 2);
  return frame;
}

Bytes IMFrameBuilder::searchUser(std::uint32_t myId, std::string_view nickname) {
  // Cutting to 32767 UTF-16 units keeps the byte length at most 65534, so it fits the u16 at 14; a
  // three-unit nickname gives 6 bytes and a 22-byte frame.
  std::string cut = platform::utf16Prefix(nickname, kMaxNicknameUnits);
  Bytes name = utf16leBytes(cut);
  auto n = static_cast<std::uint32_t>(name.size());
  Bytes frame = header(IMCommand::SearchUser, kSearchHead + n);
  putU32(frame, 8, myId);
  putU16(frame, 12, 0);
  putU16(frame, 14, static_cast<std::uint16_t>(n));
  putBytes(frame, kSearchHead, name.data(), name.size());
  return frame;
}

std::optional<Bytes> IMFrameBuilder::addFriend(std::uint32_t myId, std::uint32_t checkNum,
                                               const Bytes& searchReply) {
  if (searchReply.size() < kSearchReplyUsed) return std::nullopt;
  // The greeting's two UTF-16 units (4 bytes) plus the zero unit appended below make 6 bytes, so
  // the frame is 88 + 6 = 94 bytes.
  Bytes greeting = utf16leBytes(kGreeting);
  greeting.push_back(0);
  greeting.push_back(0);
  auto n = static_cast<std::uint32_t>(greeting.size());
  Bytes frame = leadBlock(IMCommand::AddFriend, kAddFriendHead + n, myId, checkNum);
  putU32(frame, 20, myId);
  // Copies the reply's first 4 bytes, its 32-byte name field at 4 and the 4 bytes at 40; bytes 36
  // to 39 are not used, and the last range ends at 44, the length checked above.
  putBytes(frame, 24, searchReply.data(), 4);
  putBytes(frame, 28, searchReply.data() + 4, kNameField);
  putUtf8Field(frame, 60, kGroupField, kFriendGroup);
  putBytes(frame, 80, searchReply.data() + 40, 4);
  putU16(frame, 84, static_cast<std::uint16_t>(n));
  putU16(frame, 86, 0);
  putBytes(frame, kAddFriendHead, greeting.data(), greeting.size());
  return frame;
}

std::optional<Bytes> IMFrameBuilder::addFriendAnswer(std::uint32_t myId, std::uint32_t checkNum,
                                                     const Bytes& requestRecord, int answer) {
  // The copies below take the record's bytes 0 to 19, 20 to 51 and 52 to 67.
  if (requestRecord.size() < kRequestRecordSize) return std::nullopt;
  Bytes frame = leadBlock(IMCommand::AddFriendAnswer, kAnswerSize, myId, checkNum);
  putBytes(frame, 20, requestRecord.data(), kGroupField);
  putUtf8Field(frame, 40, kGroupField, kFriendGroup);
  putBytes(frame, 60, requestRecord.data() + 20, kNameField);
  putU32(frame, 92, myId);
  // Only the low byte of `answer` is sent.
  putU8(frame, 100, static_cast<std::uint8_t>(answer));
  putBytes(frame, 101, requestRecord.data() + 52, 16);
  return frame;
}

Bytes IMFrameBuilder::deleteFriend(std::uint32_t myId, std::uint32_t checkNum,
                                   const std::string& userId, const std::string& userIp,
                                   const std::string& groupName) {
  Bytes frame = leadBlock(IMCommand::DeleteFriend, kDeleteSize, myId, checkNum);
  putU32(frame, 20, myId);
  putU32(frame, 24, u32FromDecimalText(userId));
  putU32(frame, 28, u32FromDecimalText(userIp));
  // The 20-byte group field at 32 ends exactly at the 52-byte frame's end.
  putUtf8Field(frame, 32, kGroupField, groupName);
  return frame;
}

Bytes IMFrameBuilder::modifyFriend(std::uint32_t myId, std::uint32_t checkNum,
                                   std::uint32_t userId) {
  Bytes frame = leadBlock(IMCommand::ModifyFriend, kModifySize, myId, checkNum);
  putU32(frame, 20, userId);
  putU32(frame, 24, 0);
  return frame;
}

}  // namespace varsk
