#pragma once

// The flat entry points of the login client. A handle is the address of a caller-held client
// pointer:
//
//   CSsoClient* client = nullptr;
//   SsoClientCreate(&client);
//   int code = SsoClientRun(&client, host, 3100, account, digest, 60000, type, 2, 30010);
//   ... code == 0 ? SsoClientResult(&client) : SsoClientErrorText(&client) ...
//   SsoClientDestroy(&client);

#include <cstdint>

#include "app/login/sso/SsoLoginResult.h"
#include "app/login/sso/SsoResultCode.h"

namespace varsk {

class CSsoClient;

// Sets *handle to a new client; leaves it null when none can be made.
void SsoClientCreate(CSsoClient** handle);
// Closes the connection, frees the client and sets *handle to null; nothing when it is null.
void SsoClientDestroy(CSsoClient** handle);
// One login exchange, blocking for at most the budget (at least 5000 ms) plus the host-name
// resolution. Texts are UTF-8; the host is cut to 63 bytes, the account to 63 and the
// password digest text to 32. The result code; kSsoSystemError without a client.
int SsoClientRun(CSsoClient** handle, const char* host, std::uint16_t port, const char* account,
                 const char* password, std::int32_t budgetMs, std::int16_t loginType,
                 std::int16_t platform, std::int32_t serviceId);
// The result block of the last run; valid until the next run or the destruction.
const SsoLoginResult* SsoClientResult(CSsoClient** handle);
// The server's text of the last run, else the fixed text of its result code (UTF-8,
// zero-ended); valid until the next run or the destruction.
const char* SsoClientErrorText(CSsoClient** handle);

}  // namespace varsk
