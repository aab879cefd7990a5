#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "shared/im/IMChatPayload.h"
#include "shared/im/IMCommand.h"
#include "shared/im/IMWire.h"

namespace sim {

// The 20-byte lead block most requests begin with (the keep-alive has the same fields).
struct ImLeadBlock {
  varsk::IMCommand command{};
  std::uint32_t userId = 0;
  std::uint32_t checkNum = 0;
  std::uint32_t lastWord = 0;
};

// The 784-byte login request.
struct ImLoginRequest {
  std::uint32_t userId = 0;             // in the account block
  std::uint32_t ticketBlockUserId = 0;  // in the ticket block
  std::string userName;
  std::string ticket;      // the 128-byte ticket field of the ticket block
  std::string ticketCopy;  // the second 128-byte copy
};

// 0x6036: a nickname search; it carries no check number.
struct ImSearchRequest {
  std::uint32_t userId = 0;
  std::string nickname;
};

// 0x6023: a friend request, built from the search reply of the wanted player.
struct ImFriendRequest {
  ImLeadBlock lead;
  std::uint32_t userId = 0;
  std::uint32_t wantedId = 0;
  varsk::Bytes greeting;  // UTF-16, as the request carries it
};

// 0x6025: an answer to a friend request.
struct ImFriendAnswer {
  ImLeadBlock lead;
  std::uint32_t userId = 0;
  std::uint32_t askerId = 0;
  std::uint8_t answer = 0;  // 0 agree, 1 refuse
};

// 0x6027: delete a friend.
struct ImDeleteFriend {
  ImLeadBlock lead;
  std::uint32_t userId = 0;
  std::uint32_t friendId = 0;
};

// 0x6041 (a message to an online friend, or a receipt) and 0x603B (a message the server keeps
// for an offline friend).
struct ImChatRequest {
  std::optional<ImLeadBlock> lead;  // 0x603B only
  std::uint32_t receiverId = 0;
  varsk::IMChatRouting routing;
  // From the routing record up to the checksum: what the receiver gets.
  varsk::Bytes relayed;
  bool checksumOk = false;
};

// Reads the requests the IM client sends. Each reader gives nothing for a frame of another
// command or one too short for the fields it reads.
class ImRequestReader {
 public:
  ImRequestReader() = delete;

  using Input = std::span<const std::uint8_t>;

  static constexpr std::size_t kLookupSize = 28;
  static constexpr std::size_t kLoginSize = 784;

  // The id a 0x6177 lookup datagram carries.
  static std::optional<std::uint32_t> lookup(Input datagram);
  static std::optional<ImLoginRequest> login(Input frame);
  static std::optional<ImLeadBlock> leadBlock(Input frame);
  static std::optional<ImSearchRequest> search(Input frame);
  static std::optional<ImFriendRequest> friendRequest(Input frame);
  static std::optional<ImFriendAnswer> friendAnswer(Input frame);
  static std::optional<ImDeleteFriend> deleteFriend(Input frame);
  // Nothing also when the frame's own length field disagrees with its size; the checksum is
  // only compared, for the server to judge.
  static std::optional<ImChatRequest> onlineChat(Input frame);
  static std::optional<ImChatRequest> offlineChat(Input frame);
};

}  // namespace sim
