/*
 * Runs the IM-service login exchange on a freshly created client. It records an analytics event
 * and the attempt's credentials first. A failure ends the IM session; a success replaces the IM
 * session record with one built from the client's result.
 */
#include "app/login/SSOLoginTool.h"

#include "app/kit/Analytics.h"
#include "app/login/LoginSettings.h"
#include "app/login/SessionRecords.h"
#include "app/toolbox/Tools.h"
#include "platform/foundation/Json.h"

namespace varsk {

SSOLoginTool& SSOLoginTool::sharedInstance() {
  static SSOLoginTool tool;
  return tool;
}

int SSOLoginTool::loginWithAccount(const std::string& account, int type, const std::string& pwd) {
  trackEvent("dravLogin", "SSO登录");
  SessionRecords::saveCredentials(SessionRecords::kImCredentials, account, type, pwd);

  CSsoClient* client = nullptr;
  SsoClientCreate(&client);
  const int code = runLoginExchange(&client, account, pwd, type, kImServiceId);
  if (code != kSsoOk) {
    SessionRecords::endImSession();
  } else if (const SsoLoginResult* result = SsoClientResult(&client)) {
    SessionRecords::replace(SessionRecords::kImSession,
                            SessionRecords::sessionRecord(*result, kImServiceId));
  }
  // Destroyed on every path once the code is known.
  SsoClientDestroy(&client);
  return code;
}

std::string SSOLoginTool::md5EncryptWithContent(std::string_view content) const {
  return Tools::MD5Encrypt(content);
}

}  // namespace varsk
