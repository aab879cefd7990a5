#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/im/IMServerEvent.h"
#include "shared/im/IMWire.h"

namespace sim {

// Builds the frames the IM server sends, as the client's readers take them. Frames after the
// login mirror the client's lead block: the recipient's id and check number at bytes 8 and 12.
class ImServerFrames {
 public:
  ImServerFrames() = delete;

  static constexpr std::uint32_t kLoginAccepted = 0;
  static constexpr std::uint32_t kLoginRefused = 1;
  // The friend list's page count that tells the client the server failed to give it.
  static constexpr std::int32_t kFriendListFailed = -1;
  static constexpr char kFriendGroup[] = "myfriend";
  // Results of a friend request.
  static constexpr std::uint8_t kAdded = 0;
  static constexpr std::uint8_t kRefused = 1;
  static constexpr std::uint8_t kMyLimitReached = 3;
  static constexpr std::uint8_t kTheirLimitReached = 4;
  static constexpr std::uint8_t kTooOften = 5;
  static constexpr std::uint8_t kDeleted = 0;
  static constexpr std::uint8_t kNotDeleted = 1;

  // 0x6177 over UDP: where the TCP server listens (address in wire form, lowest byte first).
  static varsk::Bytes lookupReply(std::uint32_t address, std::uint16_t port);
  // 0x601F.
  static varsk::Bytes loginReply(std::uint32_t result, std::uint32_t checkNum,
                                 std::uint32_t clientCheckNum);
  // 0x6021.
  static varsk::Bytes keepAliveReply(std::uint32_t userId, std::uint32_t checkNum);
  // One 0x6031 page of `all` pages numbered from `begin`, holding one group's records.
  // all = 0 (no friends) and all = -1 (failed) go with no records.
  static varsk::Bytes friendListPage(std::uint32_t userId, std::uint32_t begin,
                                     std::uint32_t current, std::int32_t all,
                                     std::uint32_t groupChecksum,
                                     const std::vector<varsk::IMFriendRecord>& records);
  // 0x6035: `friendId` went online (with its address) or offline.
  static varsk::Bytes friendStatus(std::uint32_t userId, std::uint32_t checkNum,
                                   std::uint32_t friendId, bool online, std::uint32_t address);
  // 0x603D: logged in elsewhere.
  static varsk::Bytes kicked(std::uint32_t userId, std::uint32_t checkNum);
  // 0x6030: log in again.
  static varsk::Bytes reLogin(std::uint32_t userId, std::uint32_t checkNum);

  // What a player is known by in the friend operations: id, shown name, whether online, and
  // the address while online.
  struct Player {
    std::uint32_t id = 0;
    std::string name;
    bool online = false;
    std::uint32_t address = 0;
  };

  // 0x6036: one player found by a nickname search, in the 421 bytes the client reads.
  static varsk::Bytes searchReply(const Player& found);
  // 0x6024 to `userId`: the asker's 72-byte request record, then the greeting it sent
  // (u16 byte length, u16 0, the UTF-16 text).
  static varsk::Bytes friendRequest(std::uint32_t userId, std::uint32_t checkNum,
                                    const Player& asker, const varsk::Bytes& greeting);
  // 0x6026 to the asker: the result code and the other player.
  static varsk::Bytes friendRequestResult(std::uint32_t userId, std::uint32_t checkNum,
                                          std::uint8_t result, const Player& other);
  // 0x6027: the result of deleting `friendId` (0 deleted).
  static varsk::Bytes deleteFriendResult(std::uint32_t userId, std::uint32_t checkNum,
                                         std::uint32_t friendId, std::uint8_t result);
  // 0x6028: `friendId` deleted the player.
  static varsk::Bytes friendDeletedMe(std::uint32_t userId, std::uint32_t checkNum,
                                      std::uint32_t friendId);
  // 0x603A: a message or receipt as its sender's frame carried it from the routing record on,
  // with the checksum of those bytes.
  static varsk::Bytes chat(const varsk::Bytes& relayed);
  // 0x6033: a message kept for the player while it was offline: the 52-byte head (sender,
  // sender's name, receiver, send time, the length of the rest at 48), then as in 0x603A.
  static varsk::Bytes offlineChat(std::uint32_t userId, std::uint32_t checkNum,
                                  std::uint32_t sendTime, const Player& sender,
                                  const varsk::Bytes& relayed);
};

}  // namespace sim
