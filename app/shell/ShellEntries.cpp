#include "app/kit/ShellEntries.h"

#include "app/login/LoginVC.h"
#include "app/login/SessionRecords.h"
#include "im/IMDravTool.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"

namespace varsk::shell {

std::shared_ptr<platform::ViewController> makeLoginScreen() { return platform::make<LoginVC>(); }

void startImWithSavedSession() {
  const platform::Json session =
      platform::UserDefaults::standard().dictionary(SessionRecords::kImSession);
  IMDravTool::sharedInstance().createAccountWithST(platform::jsonText(session, "ST"),
                                                   platform::jsonText(session, "id"),
                                                   platform::jsonText(session, "userName"));
}

}  // namespace varsk::shell
