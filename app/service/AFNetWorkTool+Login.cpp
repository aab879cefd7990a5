// The app login, the user information and the persistent device id.
#include <openssl/rand.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "app/kit/Analytics.h"
#include "app/login/LoginSettings.h"
#include "app/login/SessionRecords.h"
#include "app/login/WQUserDataManager.h"
#include "app/service/AFNetWorkTool.h"
#include "platform/foundation/RunLoop.h"

namespace varsk {

namespace {

// Alphabet of the random tail: 36 characters, upper-case letters and digits.
constexpr const char* kDeviceIdCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kDeviceIdRandomLength = 30;

// The device id of this phone: the one in the keychain, else a new one kept there from now on.
std::string deviceId(const AFNetWorkTool& client) {
  // A value kept through WQUserDataManager's password calls is returned unchanged, so the id stays
  // the same across launches.
  if (auto stored = WQUserDataManager::readPassWord()) return *stored;
  char seconds[32];
  // "%0.0f" prints the run loop's current time rounded to a whole number with no decimal point, so
  // 1000.6 prints as "1001".
  std::snprintf(seconds, sizeof seconds, "%0.0f", platform::RunLoop::main().now());
  std::string id = seconds + client.generateDeviceTradeNO(kDeviceIdRandomLength);
  WQUserDataManager::savePassWord(id);
  return id;
}

}  // namespace

std::string AFNetWorkTool::loginWithAccount(const std::string& account, int type,
                                            const std::string& pwd) {
  trackEvent("dravLogin", "SSO登录");
  SessionRecords::saveCredentials(SessionRecords::kAppCredentials, account, type, pwd);

  CSsoClient* client = nullptr;
  SsoClientCreate(&client);
  // The result is read only when the run returns kSsoOk; any other code takes the failure branch.
  const int code = runLoginExchange(&client, account, pwd, type, kAppServiceId);
  std::string text;
  const SsoLoginResult* result = code == kSsoOk ? SsoClientResult(&client) : nullptr;
  if (result) {
    trackEvent("dravLoginSuccess", "SSO登录成功");
    SessionRecords::replace(SessionRecords::kAppSession,
                            SessionRecords::sessionRecord(*result, kAppServiceId));
    text = kLoginSucceededText;
  } else {
    // On failure the stored session ends. The text returned is the client's error text, or empty
    // when it gives none.
    SessionRecords::endSession();
    const char* error = SsoClientErrorText(&client);
    text = error ? error : "";
  }
  // Destroyed only after the result has been turned into a session record and the text has been
  // copied, so neither refers to the client afterwards.
  SsoClientDestroy(&client);
  return text;
}

void AFNetWorkTool::getUserInfoSuccess(SuccessBlock success, FailureBlock failure, int kind,
                                       bool showProgress) {
  Form form("GetUserLoginInfo");
  // deviceId runs on each call; the first one on a phone creates and keeps the id.
  form.wholeSession().integer("kind", kind).text("devid", deviceId(*this));
  post(form, std::move(success), std::move(failure), showProgress);
}

std::string AFNetWorkTool::generateDeviceTradeNO(int count) const {
  std::string out;
  // Zero or a negative count gives an empty string.
  if (count <= 0) return out;
  const std::size_t alphabet = std::strlen(kDeviceIdCharacters);
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::uint32_t random = 0;
    // When RAND_bytes fails, std::random_device supplies the 32 bits instead.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&random), sizeof random) != 1)
      random = static_cast<std::uint32_t>(std::random_device()());
    // The character is chosen by remainder: 40 % 36 picks index 4, 'E'.
    out.push_back(kDeviceIdCharacters[random % alphabet]);
  }
  return out;
}

}  // namespace varsk
