/*
 * Parses the client's IM requests from raw frames at fixed byte offsets. Each reader checks the
 * minimum size and the command word in the first two bytes, then returns a filled struct or
 * nothing. The friend readers also carry the lead block, read through leadBlock. The two chat
 * readers share chatPart, which also checks the frame's own length field. chatPart copies the part
 * the receiver gets and compares the trailing checksum, but does not reject on a mismatch.
 */
#include "sim/im/ImRequestReader.h"

#include "shared/im/IMChecksum.h"
#include "shared/im/IMFrameBuilder.h"
#include "shared/im/IMWire.h"

namespace sim {

namespace {
using varsk::getU16;
using varsk::getU32;
using varsk::IMCommand;
using varsk::IMFrameBuilder;

// Offsets into the login frame: the account block holds the user id at 16 and the name at 36; the
// ticket block holds its id at 468 and the ticket at 492; a second ticket copy sits at 656.
constexpr std::size_t kAccountBlock = 16;
constexpr std::size_t kAccountName = kAccountBlock + 20;
constexpr std::size_t kTicketBlock = 468;
constexpr std::size_t kTicketInBlock = kTicketBlock + 24;
constexpr std::size_t kTicketCopy = 656;

IMCommand commandOf(ImRequestReader::Input frame) {
  return static_cast<IMCommand>(getU16(frame.data()));
}

// The raw bytes, kept as given: embedded zeros stay in the string, so login compares both ticket
// copies byte for byte.
std::string field(ImRequestReader::Input frame, std::size_t offset, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(frame.data() + offset), size);
}

constexpr std::size_t kSearchHead = 16;
constexpr std::size_t kFriendRequestHead = 88;
constexpr std::size_t kAnswerSize = 120;
constexpr std::size_t kDeleteSize = 52;
// Chat frames: where the checksummed part starts, and the u16 that gives its length.
constexpr std::size_t kOnlineChecked = 24;
// Online chat: the checked part starts at 24 with the receiver id, and its length is at 12.
// Offline chat: the routing record starts the checked part at 68, its length is at 64, and the
// receiver id is at 56.
constexpr std::size_t kOnlineLength = 12;
constexpr std::size_t kOfflineChecked = 68;
constexpr std::size_t kOfflineLength = 64;

// The part of a chat frame from `checked` on: the receiver's routing record and payload, and
// whether the checksum at the end covers them.
std::optional<ImChatRequest> chatPart(ImRequestReader::Input frame, std::size_t checked,
                                      std::size_t routingAt, std::size_t lengthAt) {
  // The length field must equal the bytes from checked to the end, checksum included. For example,
  // a 100-byte online chat frame must carry 76 at offset 12. The callers' kSmallest tests keep
  // frame.size() above checked, so the subtraction cannot wrap.
  if (getU16(&frame[lengthAt]) != frame.size() - checked) return std::nullopt;
  ImChatRequest request;
  request.routing = varsk::IMChatPayload::readRouting(&frame[routingAt]);
  // The checksum is the trailing kImChecksumSize bytes; relayed and the checksummed range both
  // stop before it.
  const std::size_t end = frame.size() - varsk::kImChecksumSize;
  request.relayed.assign(frame.begin() + static_cast<std::ptrdiff_t>(routingAt),
                         frame.begin() + static_cast<std::ptrdiff_t>(end));
  // The checksum covers the range from checked up to the checksum, so for online chat it covers
  // the receiver id too, not only the relayed part.
  request.checksumOk = varsk::imMessageChecksum(&frame[checked], static_cast<int>(end - checked)) ==
                       getU32(&frame[end]);
  return request;
}
}  // namespace

std::optional<std::uint32_t> ImRequestReader::lookup(Input datagram) {
  if (datagram.size() < kLookupSize || commandOf(datagram) != IMCommand::Lookup)
    return std::nullopt;
  // The id sits at offset 10, inside the 28-byte minimum checked above.
  return getU32(&datagram[10]);
}

std::optional<ImLoginRequest> ImRequestReader::login(Input frame) {
  if (frame.size() < kLoginSize || commandOf(frame) != IMCommand::Login) return std::nullopt;
  ImLoginRequest request;
  request.userId = getU32(&frame[kAccountBlock]);
  request.ticketBlockUserId = getU32(&frame[kTicketBlock]);
  request.userName = varsk::readUtf16Field(&frame[kAccountName], IMFrameBuilder::kNameField);
  request.ticket = field(frame, kTicketInBlock, IMFrameBuilder::kTicketField);
  request.ticketCopy = field(frame, kTicketCopy, IMFrameBuilder::kTicketField);
  return request;
}

std::optional<ImLeadBlock> ImRequestReader::leadBlock(Input frame) {
  if (frame.size() < varsk::kIMLeadBlockSize) return std::nullopt;
  // Command word, then the user id at 8, the check number at 12 and the last word at 16.
  return ImLeadBlock{commandOf(frame), getU32(&frame[8]), getU32(&frame[12]), getU32(&frame[16])};
}

std::optional<ImSearchRequest> ImRequestReader::search(Input frame) {
  if (frame.size() < kSearchHead || commandOf(frame) != IMCommand::SearchUser) return std::nullopt;
  // n is compared with the bytes that follow the 16-byte head, so a frame may carry more than the
  // name but never less.
  const std::size_t n = getU16(&frame[14]);
  if (frame.size() - kSearchHead < n) return std::nullopt;
  return ImSearchRequest{getU32(&frame[8]), varsk::readUtf16Field(&frame[kSearchHead], n)};
}

std::optional<ImFriendRequest> ImRequestReader::friendRequest(Input frame) {
  if (frame.size() < kFriendRequestHead || commandOf(frame) != IMCommand::AddFriend)
    return std::nullopt;
  // The greeting's length sits at 84 and the greeting starts at 88; it is copied as raw bytes and
  // not decoded.
  const std::size_t n = getU16(&frame[84]);
  if (frame.size() - kFriendRequestHead < n) return std::nullopt;
  ImFriendRequest request;
  request.lead = *leadBlock(frame);
  request.userId = getU32(&frame[20]);
  request.wantedId = getU32(&frame[24]);
  request.greeting.assign(frame.begin() + kFriendRequestHead,
                          frame.begin() + static_cast<std::ptrdiff_t>(kFriendRequestHead + n));
  return request;
}

std::optional<ImFriendAnswer> ImRequestReader::friendAnswer(Input frame) {
  if (frame.size() < kAnswerSize || commandOf(frame) != IMCommand::AddFriendAnswer)
    return std::nullopt;
  // The answer byte at 100 lies between the word at 92 and the asker id at 101, which therefore
  // sits at an unaligned offset.
  return ImFriendAnswer{*leadBlock(frame), getU32(&frame[92]), getU32(&frame[101]), frame[100]};
}

std::optional<ImDeleteFriend> ImRequestReader::deleteFriend(Input frame) {
  if (frame.size() < kDeleteSize || commandOf(frame) != IMCommand::DeleteFriend)
    return std::nullopt;
  return ImDeleteFriend{*leadBlock(frame), getU32(&frame[20]), getU32(&frame[24])};
}

std::optional<ImChatRequest> ImRequestReader::onlineChat(Input frame) {
  constexpr std::size_t kRoutingAt = kOnlineChecked + 4;
  // Smallest online chat frame: the routing record starts at 28 and is followed by two more 4-byte
  // words.
  constexpr std::size_t kSmallest = kRoutingAt + varsk::IMChatPayload::kRoutingSize + 4 + 4;
  if (frame.size() < kSmallest || commandOf(frame) != IMCommand::OnlineChat) return std::nullopt;
  auto request = chatPart(frame, kOnlineChecked, kRoutingAt, kOnlineLength);
  // The receiver id is the first word of the checked part, just ahead of the routing record.
  if (request) request->receiverId = getU32(&frame[kOnlineChecked]);
  return request;
}

std::optional<ImChatRequest> ImRequestReader::offlineChat(Input frame) {
  constexpr std::size_t kSmallest = kOfflineChecked + varsk::IMChatPayload::kRoutingSize + 4 + 4;
  if (frame.size() < kSmallest || commandOf(frame) != IMCommand::OfflineChatRequest)
    return std::nullopt;
  auto request = chatPart(frame, kOfflineChecked, kOfflineChecked, kOfflineLength);
  if (!request) return std::nullopt;
  // Only the offline request carries a lead block; its last word becomes the send time in
  // keepChat.
  request->lead = leadBlock(frame);
  request->receiverId = getU32(&frame[56]);
  return request;
}

}  // namespace sim
