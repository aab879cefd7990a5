#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "shared/im/IMServerEvent.h"

namespace varsk {

// Reads the server frames' records from the input their handler takes (the frame from byte 8
// or 20, as the dispatcher cuts it). Every reader gives nothing when the input is too short for
// the fields it reads or for a length the input itself declares: a short record is dropped,
// never read as zeros. Bytes beyond what a record uses are ignored. The one exception is the
// search reply, which is reported whatever its length.
class IMFrameReader {
 public:
  IMFrameReader() = delete;

  // Record sizes; longer inputs are cut to them. A search reply is this long as the server
  // sends it, and is kept whole.
  static constexpr std::size_t kSearchReplyArea = 421;
  static constexpr std::size_t kFriendRequestRecord = 72;
  static constexpr std::size_t kFriendRequestResult = 73;
  static constexpr std::size_t kFriendListPageHead = 24;  // from the start of the frame
  static constexpr std::size_t kGroupHead = 28;
  static constexpr std::size_t kFriendRecord = 44;
  static constexpr std::size_t kOfflineChatHead = 52;

  using Input = std::span<const std::uint8_t>;

  static std::optional<IMLookupReply> lookupReply(Input input);
  static std::optional<IMLoginReply> loginReply(Input input);
  static std::optional<IMSystemMessage> systemMessage(Input input);
  static std::optional<IMFriendRequest> friendRequest(Input input);
  static std::optional<IMFriendRequestResult> friendRequestResult(Input input);
  static std::optional<IMDeleteFriendResult> deleteFriendResult(Input input);
  static std::optional<IMFriendDeletedMe> friendDeletedMe(Input input);
  static std::optional<IMFriendStatus> friendStatus(Input input);
  // Any length: a reply too short for the friend request that copies from it gives an empty
  // nickname, which no one lists.
  static std::optional<IMSearchReply> searchReply(Input input);
  // 0x603A (the frame from byte 8): a message whose routing length matches the input, or a
  // receipt whose compressed block has the length the frame declares. Any other kind, or a
  // length that does not match, gives nothing.
  static std::optional<IMChatMessage> chatMessage(Input input);
  static std::optional<IMChatReceipt> chatReceipt(Input input);
  // 0x6033 (the frame from byte 20): a 52-byte head whose length field covers the rest, then a
  // message as in 0x603A. A receipt gives nothing.
  static std::optional<IMOfflineChatMessage> offlineChatMessage(Input input);
  static std::optional<IMCommonMessage> commonMessage(Input input);
  // One friend-list page: `page` is the frame from byte 24 (group head, then the records);
  // begin, current and all come from the frame's first 24 bytes.
  static std::optional<IMFriendListPage> friendListPage(Input page, std::uint32_t begin,
                                                        std::uint32_t current, std::int32_t all);
};

}  // namespace varsk
