#pragma once

#include <cstdint>
#include <string>

#include "app/login/sso/SsoClient.h"
#include "shared/Config.h"
#include "shared/PasswordDigest.h"

namespace varsk {

// Where both logins find the single-sign-on login host.
inline constexpr Setting kLoginHost{"login_host", "127.0.0.1"};
inline constexpr Setting kLoginPort{"login_port", "3100"};

// What both logins tell the login host besides the credentials.
inline constexpr std::int32_t kLoginBudgetMs = 60000;
inline constexpr std::int16_t kLoginPlatform = 2;
inline constexpr std::int32_t kAppServiceId = 30010;
inline constexpr std::int32_t kImServiceId = 10070;

// Login types as the login host counts them.
inline constexpr int kLoginTypeAccount = 1;
inline constexpr int kLoginTypeEmail = 2;
inline constexpr int kLoginTypeMobile = 5;

// One login exchange for a service on a client the caller made: the password goes out only as
// its salted digest. Blocks for the whole exchange.
inline int runLoginExchange(CSsoClient** client, const std::string& account,
                            const std::string& password, int loginType, std::int32_t serviceId) {
  auto& config = Config::shared();
  const std::string host = config.string(kLoginHost);
  const auto port = static_cast<std::uint16_t>(config.integer(kLoginPort));
  std::string digest = passwordDigest(password);
  int code =
      SsoClientRun(client, host.c_str(), port, account.c_str(), digest.c_str(), kLoginBudgetMs,
                   static_cast<std::int16_t>(loginType), kLoginPlatform, serviceId);
  digest.assign(digest.size(), '\0');
  return code;
}

}  // namespace varsk
