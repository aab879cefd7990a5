#pragma once

#include <cstddef>
#include <cstdint>

namespace varsk {

// Command codes of the IM frames (u16 at the start of every frame header).
enum class IMCommand : std::uint16_t {
  Lookup = 0x6177,  // UDP: server lookup and its reply
  Login = 0x601F,   // login and its reply
  Logout = 0x6020,
  KeepAlive = 0x6021,  // keep-alive and its reply
  SystemMessage = 0x6022,
  AddFriend = 0x6023,        // my friend request
  FriendAsksMe = 0x6024,     // someone asks to become my friend
  AddFriendAnswer = 0x6025,  // my answer to such a request
  AddFriendResult = 0x6026,  // result of my friend request
  DeleteFriend = 0x6027,     // delete a friend and its result
  FriendDeletedMe = 0x6028,
  ReLogin = 0x6030,
  FriendList = 0x6031,    // request and pages of the friend list
  OfflineChat = 0x6033,   // chat message kept while I was offline
  FriendStatus = 0x6035,  // a friend went online or offline
  SearchUser = 0x6036,    // nickname search and its replies
  EndFriendList = 0x6038,
  Chat = 0x603A,  // chat message or receipt from the server
  OfflineChatRequest = 0x603B,
  ModifyFriend = 0x603C,
  Kicked = 0x603D,
  Notification = 0x603E,
  CommonMessage = 0x6040,
  OnlineChat = 0x6041,  // chat message to an online friend; receipt
};

// Every request carries this version; the server's is not read.
inline constexpr std::uint16_t kIMProtocolVersion = 2;
inline constexpr std::size_t kIMHeaderSize = 8;
inline constexpr std::size_t kIMLeadBlockSize = 20;

}  // namespace varsk
