#pragma once

#include <optional>
#include <string>

#include "shared/im/IMWire.h"

namespace varsk {

// Status reports of the IM client, in the order a session meets them.
namespace imstatus {
inline constexpr int kLookupStarted = 1;
inline constexpr int kLookupAnswered = 2;
inline constexpr int kLoginBuilt = 3;
inline constexpr int kLoginSucceeded = 4;
inline constexpr int kLoginRefused = 5;
inline constexpr int kLogoutBuilt = 6;
inline constexpr int kFriendListRequested = 7;
inline constexpr int kFriendListStored = 8;
inline constexpr int kFriendListFailed = 9;
inline constexpr int kNoFriends = 10;
inline constexpr int kSearchBuilt = 11;
inline constexpr int kSearchAnswered = 12;
inline constexpr int kAlreadyFriends = 13;
inline constexpr int kFriendRequestBuilt = 14;
inline constexpr int kFriendRequestResult = 15;
inline constexpr int kFriendRequestReceived = 16;
inline constexpr int kFriendAnswerBuilt = 17;
inline constexpr int kFriendDeletionBuilt = 18;
inline constexpr int kFriendDeletionResult = 19;
inline constexpr int kDeletedByFriend = 20;
inline constexpr int kLogInAgain = 21;
inline constexpr int kSystemMessage = 22;
inline constexpr int kFriendOnlineChanged = 23;
inline constexpr int kLoggedInElsewhere = 24;
inline constexpr int kCommonMessage = 25;
inline constexpr int kOfflineChatSent = 26;
inline constexpr int kOnlineChatSent = 27;
inline constexpr int kChatReceived = 28;
inline constexpr int kChatReceipt = 29;
}  // namespace imstatus

// The one receiver of the IM client's status reports: the IM screen that appeared last.
// Reports arrive synchronously on the main loop, so a receiver must not block.
class IMStatusDelegate {
 public:
  virtual ~IMStatusDelegate() = default;
  virtual void statusForIM(int code, const std::optional<Bytes>& data,
                           const std::optional<std::string>& otherStr) = 0;
};

}  // namespace varsk
