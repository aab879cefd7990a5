#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "shared/im/IMCommand.h"
#include "shared/im/IMWire.h"

namespace varsk {

// Builds the request frames the IM client sends. myId is the account's IM id; checkNum the
// number the last successful login reply handed out (0 before it).
class IMFrameBuilder {
 public:
  IMFrameBuilder() = delete;

  // Field sizes shared with the readers.
  static constexpr std::size_t kNameField = 32;   // UTF-16 names
  static constexpr std::size_t kGroupField = 20;  // UTF-8 group names
  static constexpr std::size_t kTicketField = 128;
  static constexpr std::size_t kSearchReplyUsed = 44;  // bytes of a search reply a request copies
  static constexpr std::size_t kRequestRecordSize = 72;

  // The 8-byte header and the 20-byte lead block at the start of a frame of `total` bytes.
  static Bytes header(IMCommand command, std::uint32_t total);
  static Bytes leadBlock(IMCommand command, std::uint32_t total, std::uint32_t myId,
                         std::uint32_t checkNum, std::uint32_t lastWord = 0);

  // 0x6177 over UDP, 28 bytes.
  static Bytes lookup(std::uint32_t myId);
  // 0x601F, 784 bytes; the ticket is the Base64-decoded SSO ticket (none when undecodable),
  // cut to 128 bytes in both of its places; the name is cut to its 32-byte field.
  static Bytes login(std::uint32_t myId, std::string_view userName, std::string_view ticketBase64);
  // The bare lead blocks, 20 bytes each.
  static Bytes logout(std::uint32_t myId, std::uint32_t checkNum);
  static Bytes friendList(std::uint32_t myId, std::uint32_t checkNum);
  static Bytes endFriendList(std::uint32_t myId, std::uint32_t checkNum);
  // 0x6021, 76 bytes.
  static Bytes keepAlive(std::uint32_t myId, std::uint32_t checkNum);
  // 0x6036, 16 + n bytes for a nickname of n UTF-16 bytes; it carries no check number.
  static Bytes searchUser(std::uint32_t myId, std::string_view nickname);
  // 0x6023 from the search reply of the wanted user, 94 bytes with the greeting "你好";
  // nothing when the reply is shorter than the 44 bytes it copies from.
  static std::optional<Bytes> addFriend(std::uint32_t myId, std::uint32_t checkNum,
                                        const Bytes& searchReply);
  // 0x6025, 120 bytes, answering the 72-byte request record (0 agree, 1 refuse); nothing when
  // the record is shorter than 72 bytes.
  static std::optional<Bytes> addFriendAnswer(std::uint32_t myId, std::uint32_t checkNum,
                                              const Bytes& requestRecord, int answer);
  // 0x6027, 52 bytes, from the friend's stored id, address and group name (decimal texts as
  // the IM store keeps them; the group name cut to its field).
  static Bytes deleteFriend(std::uint32_t myId, std::uint32_t checkNum, const std::string& userId,
                            const std::string& userIp, const std::string& groupName);
  // 0x603C, 28 bytes.
  static Bytes modifyFriend(std::uint32_t myId, std::uint32_t checkNum, std::uint32_t userId);
};

}  // namespace varsk
