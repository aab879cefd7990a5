/*
 * Builds the screens the shared kit asks the shell for: the login screen, the new-device check
 * screen carrying the given details, and the password-retrieval page, each made fresh per call.
 * startImWithSavedSession reads the saved IM session dictionary from user defaults and starts the
 * IM account with its ST, id and userName fields.
 */
#include "app/kit/ShellEntries.h"

#include "account/password/GetPwdWebVC.h"
#include "account/security/SMSVerVC.h"
#include "app/login/LoginVC.h"
#include "app/login/SessionRecords.h"
#include "im/IMDravTool.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"

namespace varsk::shell {

std::shared_ptr<platform::ViewController> makeLoginScreen() { return platform::make<LoginVC>(); }

std::shared_ptr<platform::ViewController> makeNewDeviceCheckScreen(platform::Json details) {
  auto screen = platform::make<SMSVerVC>();
  screen->setTmpDic(std::move(details));
  return screen;
}

std::shared_ptr<platform::ViewController> makePasswordRetrievalPage() {
  return platform::make<GetPwdWebVC>();
}

void startImWithSavedSession() {
  const platform::Json session =
      platform::UserDefaults::standard().dictionary(SessionRecords::kImSession);
  IMDravTool::sharedInstance().createAccountWithST(platform::jsonText(session, "ST"),
                                                   platform::jsonText(session, "id"),
                                                   platform::jsonText(session, "userName"));
}

}  // namespace varsk::shell
