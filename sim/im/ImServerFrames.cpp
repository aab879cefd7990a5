/*
 * Builds the byte frames the simulated IM server sends, each as a pure static function with no
 * shared state. Replies that echo a request start from IMFrameBuilder::header, and frames
 * addressed to a logged-in player start from leadBlock. Either way the frame is created at its
 * full length, and fields are then written at fixed offsets with the varsk put helpers. The two
 * chat frames are the exception: they grow past their starting size through appendChecked, which
 * adds a checksum and rewrites the total length.
 */
#include "sim/im/ImServerFrames.h"

#include <algorithm>
#include <limits>

#include "shared/im/IMChatPayload.h"
#include "shared/im/IMChecksum.h"
#include "shared/im/IMFrameBuilder.h"
#include "shared/im/IMFrameReader.h"

namespace sim {

namespace {
using varsk::Bytes;
using varsk::IMCommand;
using varsk::IMFrameBuilder;
using varsk::IMFrameReader;

// Sizes of the areas the client reads each reply into, after the part of the frame its
// handler skips.
constexpr std::uint32_t kLookupReplySize = varsk::kIMHeaderSize + 16;
constexpr std::uint32_t kLoginReplySize = varsk::kIMHeaderSize + 30;
constexpr std::uint32_t kKeepAliveReplySize = varsk::kIMHeaderSize + 8;
constexpr std::uint32_t kFriendStatusSize = varsk::kIMLeadBlockSize + 16;
constexpr std::uint32_t kKickedSize = varsk::kIMLeadBlockSize + 8;
constexpr std::uint32_t kReLoginSize = 24;

// Offset of the first friend record: the page head followed by one group head, since every page
// carries a single group.
constexpr std::size_t kPageRecords = IMFrameReader::kFriendListPageHead + IMFrameReader::kGroupHead;

// Where the body after the lead block begins; the offsets in the friend operations below count
// from it.
constexpr std::size_t kBody20 = varsk::kIMLeadBlockSize;
constexpr std::uint32_t kDeleteResultSize = kBody20 + 28;
constexpr std::uint32_t kDeletedMeSize = kBody20 + 8;

// Presence as the players' records carry it: a digit character.
std::uint8_t statusCharacter(bool online) { return online ? '1' : '0'; }

// Appends the bytes and their payload checksum to the frame, whose total length follows.
void appendChecked(Bytes& frame, const Bytes& relayed) {
  // The relayed bytes go after whatever the frame already holds, and the checksum slot is reserved
  // after them.
  frame.insert(frame.end(), relayed.begin(), relayed.end());
  frame.resize(frame.size() + varsk::kImChecksumSize);
  // The checksum covers the relayed bytes only, never the header or head in front of them.
  varsk::putU32(frame, frame.size() - varsk::kImChecksumSize,
                varsk::imMessageChecksum(relayed.data(), static_cast<int>(relayed.size())));
  // Byte 4 holds the frame's total length, so it must be rewritten once the frame has grown. For
  // example, a chat frame built as a bare header plus 100 relayed bytes ends up with kIMHeaderSize
  // + 100 + kImChecksumSize stored here.
  varsk::putU32(frame, 4, static_cast<std::uint32_t>(frame.size()));
}
}  // namespace

Bytes ImServerFrames::lookupReply(std::uint32_t address, std::uint16_t port) {
  Bytes frame = IMFrameBuilder::header(IMCommand::Lookup, kLookupReplySize);
  // Fields count from byte 8, past the first eight bytes whose upper four hold the total length.
  varsk::putU32(frame, 8 + 4, address);
  varsk::putU16(frame, 8 + 12, port);
  return frame;
}

Bytes ImServerFrames::loginReply(std::uint32_t result, std::uint32_t checkNum,
                                 std::uint32_t clientCheckNum) {
  Bytes frame = IMFrameBuilder::header(IMCommand::Login, kLoginReplySize);
  varsk::putU32(frame, 8, result);
  // The server's check number goes at 20 and the client's own at 24; bytes 12 to 19 stay as the
  // header built them.
  varsk::putU32(frame, 8 + 12, checkNum);
  varsk::putU32(frame, 8 + 16, clientCheckNum);
  return frame;
}

Bytes ImServerFrames::keepAliveReply(std::uint32_t userId, std::uint32_t checkNum) {
  Bytes frame = IMFrameBuilder::header(IMCommand::KeepAlive, kKeepAliveReplySize);
  varsk::putU32(frame, 8, userId);
  varsk::putU32(frame, 12, checkNum);
  return frame;
}

Bytes ImServerFrames::friendListPage(std::uint32_t userId, std::uint32_t begin,
                                     std::uint32_t current, std::int32_t all,
                                     std::uint32_t groupChecksum,
                                     const std::vector<varsk::IMFriendRecord>& records) {
  // The record length travels as an s16.
  std::size_t count =
      std::min(records.size(), static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max() /
                                                        IMFrameReader::kFriendRecord));
  std::size_t recordBytes = count * IMFrameReader::kFriendRecord;
  Bytes frame = IMFrameBuilder::header(IMCommand::FriendList,
                                       static_cast<std::uint32_t>(kPageRecords + recordBytes));
  varsk::putU32(frame, 8, userId);
  varsk::putU32(frame, 12, begin);
  varsk::putU32(frame, 16, current);
  // A page count of -1 goes out as 0xFFFFFFFF, which the client reads back as kFriendListFailed.
  varsk::putU32(frame, 20, static_cast<std::uint32_t>(all));
  constexpr std::size_t group = IMFrameReader::kFriendListPageHead;
  varsk::putUtf8Field(frame, group, IMFrameBuilder::kGroupField, kFriendGroup);
  // recordBytes fits 16 bits because of the clamp on count above.
  varsk::putU16(frame, group + 20, static_cast<std::uint16_t>(recordBytes));
  varsk::putU32(frame, group + 24, groupChecksum);
  for (std::size_t i = 0; i < count; ++i) {
    const auto& r = records[i];
    std::size_t at = kPageRecords + i * IMFrameReader::kFriendRecord;
    varsk::putU32(frame, at, r.userId);
    varsk::putU32(frame, at + 4, r.address);
    varsk::putUtf16Field(frame, at + 8, IMFrameBuilder::kNameField, r.userName);
    // The online byte is written exactly as the record holds it, unlike the request and result
    // records, which carry the digit character from statusCharacter.
    varsk::putU8(frame, at + 40, r.online);
    varsk::putU8(frame, at + 41, r.attribute);
  }
  return frame;
}

Bytes ImServerFrames::friendStatus(std::uint32_t userId, std::uint32_t checkNum,
                                   std::uint32_t friendId, bool online, std::uint32_t address) {
  Bytes frame =
      IMFrameBuilder::leadBlock(IMCommand::FriendStatus, kFriendStatusSize, userId, checkNum);
  varsk::putU32(frame, 20, friendId);
  varsk::putU8(frame, 24, online ? 1 : 0);
  // An offline notice always carries address 0, whatever address the caller passed in.
  varsk::putU32(frame, 25, online ? address : 0);
  return frame;
}

Bytes ImServerFrames::kicked(std::uint32_t userId, std::uint32_t checkNum) {
  return IMFrameBuilder::leadBlock(IMCommand::Kicked, kKickedSize, userId, checkNum);
}

Bytes ImServerFrames::reLogin(std::uint32_t userId, std::uint32_t checkNum) {
  return IMFrameBuilder::leadBlock(IMCommand::ReLogin, kReLoginSize, userId, checkNum);
}

Bytes ImServerFrames::searchReply(const Player& found) {
  constexpr std::size_t kInput = varsk::kIMHeaderSize;
  Bytes frame = IMFrameBuilder::header(
      IMCommand::SearchUser, static_cast<std::uint32_t>(kInput + IMFrameReader::kSearchReplyArea));
  varsk::putU32(frame, kInput, found.id);
  varsk::putUtf16Field(frame, kInput + 4, IMFrameBuilder::kNameField, found.name);
  // Handed back in the friend request; the server does not read it there.
  varsk::putU32(frame, kInput + 40, found.online ? found.address : 0);
  return frame;
}

Bytes ImServerFrames::friendRequest(std::uint32_t userId, std::uint32_t checkNum,
                                    const Player& asker, const Bytes& greeting) {
  constexpr std::size_t kRecord = IMFrameReader::kFriendRequestRecord;
  // The total is the body start, plus the request record, plus 4 bytes for the u16 length and the
  // u16 that follows it, plus the greeting. For example, a 10-byte greeting gives kBody20 +
  // kRecord + 14.
  const std::size_t total = kBody20 + kRecord + 4 + greeting.size();
  Bytes frame = IMFrameBuilder::leadBlock(IMCommand::FriendAsksMe,
                                          static_cast<std::uint32_t>(total), userId, checkNum);
  varsk::putUtf8Field(frame, kBody20, IMFrameBuilder::kGroupField, kFriendGroup);
  varsk::putUtf16Field(frame, kBody20 + 20, IMFrameBuilder::kNameField, asker.name);
  varsk::putU32(frame, kBody20 + 52, asker.id);
  varsk::putU8(frame, kBody20 + 56, statusCharacter(asker.online));
  varsk::putU32(frame, kBody20 + 57, asker.online ? asker.address : 0);
  // Only the low 16 bits of the greeting length are written; the u16 after it stays as leadBlock
  // built it.
  varsk::putU16(frame, kBody20 + kRecord, static_cast<std::uint16_t>(greeting.size()));
  varsk::putBytes(frame, kBody20 + kRecord + 4, greeting.data(), greeting.size());
  return frame;
}

Bytes ImServerFrames::friendRequestResult(std::uint32_t userId, std::uint32_t checkNum,
                                          std::uint8_t result, const Player& other) {
  Bytes frame = IMFrameBuilder::leadBlock(
      IMCommand::AddFriendResult,
      static_cast<std::uint32_t>(kBody20 + IMFrameReader::kFriendRequestResult), userId, checkNum);
  varsk::putUtf8Field(frame, kBody20, IMFrameBuilder::kGroupField, kFriendGroup);
  varsk::putUtf16Field(frame, kBody20 + 20, IMFrameBuilder::kNameField, other.name);
  // The result byte sits at 52, which shifts the id, the status and the address one byte later
  // than in friendRequest's record.
  varsk::putU8(frame, kBody20 + 52, result);
  varsk::putU32(frame, kBody20 + 53, other.id);
  varsk::putU8(frame, kBody20 + 57, statusCharacter(other.online));
  varsk::putU32(frame, kBody20 + 58, other.online ? other.address : 0);
  return frame;
}

Bytes ImServerFrames::deleteFriendResult(std::uint32_t userId, std::uint32_t checkNum,
                                         std::uint32_t friendId, std::uint8_t result) {
  Bytes frame =
      IMFrameBuilder::leadBlock(IMCommand::DeleteFriend, kDeleteResultSize, userId, checkNum);
  varsk::putU32(frame, kBody20, friendId);
  // The result goes at body offset 24; the bytes between the friend id and the result stay as
  // built.
  varsk::putU8(frame, kBody20 + 24, result);
  return frame;
}

Bytes ImServerFrames::friendDeletedMe(std::uint32_t userId, std::uint32_t checkNum,
                                      std::uint32_t friendId) {
  Bytes frame =
      IMFrameBuilder::leadBlock(IMCommand::FriendDeletedMe, kDeletedMeSize, userId, checkNum);
  varsk::putU32(frame, kBody20, friendId);
  return frame;
}

Bytes ImServerFrames::chat(const Bytes& relayed) {
  // The frame is sized for the header alone, because appendChecked grows it and sets the real
  // length.
  Bytes frame = IMFrameBuilder::header(IMCommand::Chat, varsk::kIMHeaderSize);
  appendChecked(frame, relayed);
  return frame;
}

Bytes ImServerFrames::offlineChat(std::uint32_t userId, std::uint32_t checkNum,
                                  std::uint32_t sendTime, const Player& sender,
                                  const Bytes& relayed) {
  constexpr std::size_t kHead = IMFrameReader::kOfflineChatHead;
  Bytes frame = IMFrameBuilder::leadBlock(
      IMCommand::OfflineChat, static_cast<std::uint32_t>(kBody20 + kHead), userId, checkNum);
  varsk::putU32(frame, kBody20, sender.id);
  varsk::putUtf16Field(frame, kBody20 + 4, IMFrameBuilder::kNameField, sender.name);
  // The receiver field repeats the recipient's own id from the lead block.
  varsk::putU32(frame, kBody20 + 36, userId);
  varsk::putU32(frame, kBody20 + 40, sendTime);
  // This is the length of what follows the head: the relayed bytes plus the checksum that
  // appendChecked adds next.
  varsk::putU16(frame, kBody20 + 48,
                static_cast<std::uint16_t>(relayed.size() + varsk::kImChecksumSize));
  // The frame was created at body plus head only, so appendChecked extends it and rewrites the
  // total at byte 4.
  appendChecked(frame, relayed);
  return frame;
}

}  // namespace sim
