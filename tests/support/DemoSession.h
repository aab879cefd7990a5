#pragma once

#include <string>

#include "platform/foundation/Json.h"

namespace testsupport::demo {

// The sim's demo player as a login leaves it: the ticket has plus signs and slashes, the stored
// account name is the login reply's Base64 text, unlike the user record's plain name.
inline constexpr const char* kUserId = "10001";
inline constexpr const char* kAccount = "demo";
inline constexpr const char* kPassword = "demo1234";
inline constexpr const char* kTicket = "U1QrdGlj/2V0K2Zvcj1kZW1v+/8AAQ==";
inline constexpr const char* kSessionName = "ZGVtbwAAAAAAAAAAAAAAAA==";
inline constexpr const char* kDeviceToken = "9f86d081884c7d65";

// `sso_verify` (and `sso_verify_2`) after the login exchange.
inline platform::Json session() {
  return {{"id", kUserId},
          {"ST", kTicket},
          {"platform", 2},
          {"srv_id", 30010},
          {"userName", kSessionName}};
}

// `baseInfo` after "GetUserLoginInfo".
inline platform::Json userRecord(const std::string& userName = kAccount) {
  return {{"UserId", kUserId}, {"UserName", userName},    {"NickName", "演示玩家"},
          {"IsBindMobile", 1}, {"Mobile", "13800138000"}, {"level", 3}};
}

}  // namespace testsupport::demo
