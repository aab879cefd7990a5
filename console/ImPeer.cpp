#include "console/ImPeer.h"

#include <utility>

#include "app/kit/Navigation.h"
#include "app/login/LoginSettings.h"
#include "app/login/SSOLoginTool.h"
#include "app/login/SessionRecords.h"
#include "im/IMFMDBTool.h"
#include "im/messages/HomeVC_third.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace console {

namespace {

using platform::ActionResult;

// The top page of the navigation stack in front: the selected tab's, or the window's own.
platform::ViewController* frontPage() {
  auto window = platform::Application::shared().keyWindow();
  if (!window || !window->rootViewController()) return nullptr;
  platform::ViewController* front = window->topPresentedViewController().get();
  if (auto* tabs = dynamic_cast<platform::TabBarController*>(front))
    front = tabs->selectedViewController().get();
  if (auto* navigation = dynamic_cast<platform::NavigationController*>(front))
    front = navigation->topViewController().get();
  return front && front->navigationController() ? front : nullptr;
}

std::string appImId() {
  return platform::jsonText(
      platform::UserDefaults::standard().dictionary(varsk::SessionRecords::kImSession), "id");
}

}  // namespace

ActionResult openImHome() {
  auto saved = varsk::SessionRecords::credentials(varsk::SessionRecords::kAppCredentials);
  if (!saved) return ActionResult::fail("no saved account: log in first");
  const int code = varsk::SSOLoginTool::sharedInstance().loginWithAccount(saved->account,
                                                                          saved->type, saved->pwd);
  if (code != 0) return ActionResult::fail("the IM login failed (" + std::to_string(code) + ")");
  auto* front = frontPage();
  if (!front) return ActionResult::fail("no navigation stack is in front");
  varsk::pushPage(*front, platform::make<varsk::HomeVC_third>());
  return ActionResult::done();
}

ImPeer& ImPeer::shared() {
  static auto peer = std::make_shared<ImPeer>();
  return *peer;
}

ActionResult ImPeer::login(const std::string& account, const std::string& password) {
  varsk::CSsoClient* sso = nullptr;
  varsk::SsoClientCreate(&sso);
  const int code = varsk::runLoginExchange(&sso, account, password, 1, varsk::kImServiceId);
  platform::Json record;
  if (code == 0)
    if (const auto* result = varsk::SsoClientResult(&sso))
      record = varsk::SessionRecords::sessionRecord(*result, varsk::kImServiceId);
  varsk::SsoClientDestroy(&sso);
  if (record.is_null()) return ActionResult::fail("the peer's IM login failed");
  if (client_) client_->loginOutAction();
  client_ = varsk::IMDravTool::make();
  client_->setStatusIMDelegate(std::shared_ptr<varsk::IMStatusDelegate>(shared_from_this()));
  id_ = platform::jsonText(record, "id");
  client_->createAccountWithST(platform::jsonText(record, "ST"), id_,
                               platform::jsonText(record, "userName"));
  return ActionResult::done();
}

ActionResult ImPeer::ask(const std::string& nickname) {
  if (!client_) return ActionResult::fail("log the peer in first: peer login ACCOUNT PASSWORD");
  askPending_ = true;
  if (client_->searchFriendInfoWithUserName(nickname) != varsk::IMSendResult::Sent) {
    askPending_ = false;
    return ActionResult::fail("the peer is not connected");
  }
  return ActionResult::done();
}

ActionResult ImPeer::answer(bool agree) {
  if (!client_) return ActionResult::fail("log the peer in first: peer login ACCOUNT PASSWORD");
  auto& store = varsk::IMFMDBTool::instance();
  for (const auto& notice : store.queryAlertMsgWithMyId(id_)) {
    if (notice.msgType != std::optional<std::string>("1") || !notice.userData) continue;
    store.updateAlertMsg(notice);
    if (client_->addedFriendReturnWithData(*notice.userData, agree ? 0 : 1) !=
        varsk::IMSendResult::Sent)
      return ActionResult::fail("the answer could not be sent");
    return ActionResult::done();
  }
  return ActionResult::fail("the peer has no request to answer");
}

ActionResult ImPeer::say(const std::string& text) {
  if (!client_) return ActionResult::fail("log the peer in first: peer login ACCOUNT PASSWORD");
  const std::string to = appImId();
  if (to.empty()) return ActionResult::fail("the app has no IM account: run im first");
  if (client_->queryInfoWithMsgStr(text, to) != varsk::IMSendResult::Sent)
    return ActionResult::fail("the message was not sent: are the two friends and online?");
  return ActionResult::done();
}

ActionResult ImPeer::logout() {
  if (client_) client_->loginOutAction();
  client_.reset();
  return ActionResult::done();
}

std::vector<std::string> ImPeer::takeHeard() { return std::exchange(heard_, {}); }

void ImPeer::statusForIM(int code, const std::optional<varsk::Bytes>& data,
                         const std::optional<std::string>& otherStr) {
  namespace imstatus = varsk::imstatus;
  if (code == imstatus::kSearchAnswered && askPending_ && otherStr && !otherStr->empty()) {
    askPending_ = false;
    client_->addFriendActionWithData(data.value_or(varsk::Bytes()));
  }
  if (code == imstatus::kFriendRequestReceived || code == imstatus::kFriendRequestResult ||
      code == imstatus::kChatReceived || code == imstatus::kDeletedByFriend)
    heard_.push_back(std::to_string(code) + " " + otherStr.value_or(""));
}

}  // namespace console
