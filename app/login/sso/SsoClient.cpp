/*
 * Flat functions over a heap-allocated CSsoClient, reached through a caller-held pointer. Each
 * function ignores a null address, and those that use a client also reject a null client, so a
 * failed creation shows up as kSsoSystemError from the run or as a null return.
 */
#include "app/login/sso/SsoClient.h"

#include <memory>
#include <new>

#include "app/login/sso/CSsoClient.h"

namespace varsk {

void SsoClientCreate(CSsoClient** handle) {
  if (!handle) return;
  *handle = nullptr;
  try {
    *handle = std::make_unique<CSsoClient>().release();
  } catch (const std::bad_alloc&) {
    // The run on a null client reports it.
  }
}

void SsoClientDestroy(CSsoClient** handle) {
  if (!handle || !*handle) return;
  // The caller's pointer is set to null before the client is freed on return, so destroying twice
  // with the same handle does nothing.
  std::unique_ptr<CSsoClient> client(*handle);
  *handle = nullptr;
  client->disconnect();
}

int SsoClientRun(CSsoClient** handle, const char* host, std::uint16_t port, const char* account,
                 const char* password, std::int32_t budgetMs, std::int16_t loginType,
                 std::int16_t platform, std::int32_t serviceId) {
  if (!handle || !*handle) return kSsoSystemError;
  return (*handle)->run(host, port, account, password, budgetMs, loginType, platform, serviceId);
}

const SsoLoginResult* SsoClientResult(CSsoClient** handle) {
  if (!handle || !*handle) return nullptr;
  return &(*handle)->result();
}

const char* SsoClientErrorText(CSsoClient** handle) {
  if (!handle || !*handle) return nullptr;
  return (*handle)->errorText();
}

}  // namespace varsk
