#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "shared/im/IMChatPayload.h"
#include "shared/im/IMWire.h"

namespace varsk {

// What the IM server's frames say, read field by field; the session code acts on them.
// Names and group names are decoded texts; ids, addresses and codes are the raw wire values.

// 0x6177 over UDP: where the TCP server is.
struct IMLookupReply {
  std::uint32_t address = 0;  // lowest byte = first number of the dotted form
  std::uint16_t port = 0;
  bool operator==(const IMLookupReply&) const = default;
};

// 0x601F.
struct IMLoginReply {
  std::uint32_t result = 0;  // 0 = success
  std::uint32_t checkNum = 0;
  std::uint32_t clientCheckNum = 0;
};

// 0x6021: its arrival is all that counts.
struct IMKeepAliveReply {};

// 0x6022; the content is not interpreted.
struct IMSystemMessage {
  Bytes content;
};

// 0x6024: someone asks to become my friend.
struct IMFriendRequest {
  Bytes record;  // the 72-byte request record an answer echoes
  Bytes input;   // the whole input as received, the record first
  std::string groupName;
  std::string userName;
  std::uint32_t userId = 0;
  std::uint8_t status = 0;  // taken as one character
  std::uint32_t address = 0;
};

// 0x6026: the result of my friend request.
struct IMFriendRequestResult {
  std::string groupName;
  std::string userName;
  std::uint8_t result = 0;  // 0 added, 1 refused, 2 offline, 3 my limit, 4 their limit, 5 too often
  std::uint32_t userId = 0;
  std::uint8_t status = 0;
  std::uint32_t address = 0;
};

// 0x6027: the result of deleting a friend.
struct IMDeleteFriendResult {
  std::uint32_t friendId = 0;
  std::uint8_t result = 0;  // 0 = deleted
};

// 0x6028: a friend deleted me.
struct IMFriendDeletedMe {
  std::uint32_t friendId = 0;
};

// 0x6030: log in again.
struct IMReLogin {};

// 0x6031 with all = 0: the account has no friends.
struct IMFriendListEmpty {};
// 0x6031 with all = -1: the server failed to give the list.
struct IMFriendListFailed {};

struct IMFriendRecord {
  std::uint32_t userId = 0;
  std::uint32_t address = 0;
  std::string userName;
  std::uint8_t online = 0;  // non-zero = online
  std::uint8_t attribute = 0;
};

// 0x6031: one page of the friend list.
struct IMFriendListPage {
  std::uint32_t begin = 0;    // number of the first page
  std::uint32_t current = 0;  // number of this page
  std::int32_t all = 0;       // number of pages
  std::string groupName;
  std::uint32_t groupChecksum = 0;
  std::vector<IMFriendRecord> records;
};

// 0x603A: a chat message from an online friend, its lengths checked; the payload is still
// compressed.
struct IMChatMessage {
  IMChatRouting routing;
  std::uint32_t payloadLength = 0;  // what the payload must decompress to
  Bytes compressed;
};

// 0x603A: a receipt for one of my messages; the compressed block holds its trailer.
struct IMChatReceipt {
  IMChatRouting routing;
  Bytes compressed;
};

// 0x6033: a chat message the server kept while I was offline, its lengths checked.
struct IMOfflineChatMessage {
  IMChatRouting routing;
  std::uint32_t payloadLength = 0;
  Bytes compressed;
};

// 0x6035: a friend went online or offline.
struct IMFriendStatus {
  std::uint32_t friendId = 0;
  std::uint8_t online = 0;  // non-zero = online
  std::uint32_t address = 0;
};

// 0x6036: one user found by a nickname search. A reply too short to be asked for friendship
// has an empty nickname.
struct IMSearchReply {
  std::uint32_t userId = 0;
  std::string nickname;
  Bytes input;  // the whole reply, which a friend request copies from
};

// 0x603D: the account was logged in elsewhere.
struct IMKicked {};

// 0x603E: handled by doing nothing.
struct IMNotification {};

// 0x6040; the content is not interpreted.
struct IMCommonMessage {
  Bytes content;
};

using IMServerEvent =
    std::variant<IMLoginReply, IMKeepAliveReply, IMSystemMessage, IMFriendRequest,
                 IMFriendRequestResult, IMDeleteFriendResult, IMFriendDeletedMe, IMReLogin,
                 IMFriendListEmpty, IMFriendListFailed, IMFriendListPage, IMOfflineChatMessage,
                 IMFriendStatus, IMSearchReply, IMChatMessage, IMChatReceipt, IMKicked,
                 IMNotification, IMCommonMessage>;

}  // namespace varsk
