/*
 * Turns one raw IM frame into an IMServerEvent chosen by its leading u16 command. Some commands
 * are decoded from byte 8, the friend list from its own page head, and the rest from byte 20, each
 * through the matching IMFrameReader function. Readers return nothing for frames they cannot
 * parse, and the event helper passes that on. A caller therefore gets nothing both for unknown
 * commands and for malformed known ones. UDP datagrams are accepted only as lookup replies.
 */
#include "shared/im/IMFrameDispatcher.h"

#include "shared/im/IMCommand.h"
#include "shared/im/IMFrameReader.h"

namespace varsk {

namespace {
using Input = IMFrameReader::Input;

// Wraps a reader's result in the event variant; nothing stays nothing.
template <typename T>
std::optional<IMServerEvent> event(std::optional<T> record) {
  if (!record) return std::nullopt;
  return IMServerEvent(std::move(*record));
}

std::optional<IMServerEvent> friendListFrame(Input frame) {
  // The page head holds begin, current and total at 12, 16 and 20. The total is read as signed so
  // that 0 means no friends and -1 a failed request, and both are reported without reading any
  // records.
  if (frame.size() < IMFrameReader::kFriendListPageHead) return std::nullopt;
  std::uint32_t begin = getU32(&frame[12]);
  std::uint32_t current = getU32(&frame[16]);
  auto all = static_cast<std::int32_t>(getU32(&frame[20]));
  if (all == 0) return IMServerEvent(IMFriendListEmpty{});
  if (all == -1) return IMServerEvent(IMFriendListFailed{});
  // Any other total hands the records after the head to the page reader.
  return event(IMFrameReader::friendListPage(frame.subspan(IMFrameReader::kFriendListPageHead),
                                             begin, current, all));
}
}  // namespace

std::optional<IMServerEvent> IMFrameDispatcher::decodeTcpFrame(
    std::span<const std::uint8_t> frame) {
  if (frame.size() < kIMHeaderSize) return std::nullopt;
  auto command = static_cast<IMCommand>(getU16(frame.data()));
  Input body8 = frame.subspan(kIMHeaderSize);

  switch (command) {
    case IMCommand::Login:
      return event(IMFrameReader::loginReply(body8));
    case IMCommand::KeepAlive:
      return IMServerEvent(IMKeepAliveReply{});
    case IMCommand::SearchUser:
      return event(IMFrameReader::searchReply(body8));
    case IMCommand::Chat:
      // Body byte 3 is the kind byte of the routing record at frame byte 8. Kind 2 is a receipt;
      // anything else, including a body too short to hold that byte, is read as a message.
      if (body8.size() > 3 && body8[3] == static_cast<std::uint8_t>(IMChatKind::Receipt))
        return event(IMFrameReader::chatReceipt(body8));
      return event(IMFrameReader::chatMessage(body8));
    case IMCommand::CommonMessage:
      return event(IMFrameReader::commonMessage(body8));
    case IMCommand::ReLogin:
      return IMServerEvent(IMReLogin{});
    case IMCommand::FriendList:
      // The whole frame is passed because the page head's offsets count from the frame start.
      return friendListFrame(frame);
    default:
      break;
  }

  // The other handlers take the frame from byte 20.
  if (frame.size() < kIMLeadBlockSize) return std::nullopt;
  Input body20 = frame.subspan(kIMLeadBlockSize);
  switch (command) {
    case IMCommand::SystemMessage:
      return event(IMFrameReader::systemMessage(body20));
    case IMCommand::FriendAsksMe:
      return event(IMFrameReader::friendRequest(body20));
    case IMCommand::AddFriendResult:
      return event(IMFrameReader::friendRequestResult(body20));
    case IMCommand::DeleteFriend:
      return event(IMFrameReader::deleteFriendResult(body20));
    case IMCommand::FriendDeletedMe:
      return event(IMFrameReader::friendDeletedMe(body20));
    case IMCommand::OfflineChat:
      return event(IMFrameReader::offlineChatMessage(body20));
    case IMCommand::FriendStatus:
      return event(IMFrameReader::friendStatus(body20));
    case IMCommand::Kicked:
      return IMServerEvent(IMKicked{});
    case IMCommand::Notification:
      return IMServerEvent(IMNotification{});
    default:
      // Commands that neither switch handles yield nothing.
      return std::nullopt;
  }
}

std::optional<IMLookupReply> IMFrameDispatcher::decodeUdpDatagram(
    std::span<const std::uint8_t> datagram) {
  if (datagram.size() < kIMHeaderSize) return std::nullopt;
  if (static_cast<IMCommand>(getU16(datagram.data())) != IMCommand::Lookup) return std::nullopt;
  return IMFrameReader::lookupReply(datagram.subspan(kIMHeaderSize));
}

}  // namespace varsk
