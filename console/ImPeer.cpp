#include "console/ImPeer.h"

#include <algorithm>
#include <utility>

#include "app/kit/Navigation.h"
#include "app/login/LoginSettings.h"
#include "app/login/SSOLoginTool.h"
#include "app/login/SessionRecords.h"
#include "im/IMFMDBTool.h"
#include "im/messages/HomeVC_third.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/NavigationController.h"

namespace console {

namespace {

using platform::ActionResult;

std::string appImId() {
  return platform::jsonText(
      platform::UserDefaults::standard().dictionary(varsk::SessionRecords::kImSession), "id");
}

// The messages screen "im" opened, and the page the player was on then.
std::weak_ptr<platform::ViewController>& imHome() {
  static std::weak_ptr<platform::ViewController> page;
  return page;
}
std::weak_ptr<platform::ViewController>& imOpener() {
  static std::weak_ptr<platform::ViewController> page;
  return page;
}

}  // namespace

ActionResult openImHome() {
  auto saved = varsk::SessionRecords::credentials(varsk::SessionRecords::kAppCredentials);
  if (!saved) return ActionResult::fail("no saved account: log in first");
  const int code = varsk::SSOLoginTool::sharedInstance().loginWithAccount(saved->account,
                                                                          saved->type, saved->pwd);
  if (code != 0) return ActionResult::fail("the IM login failed (" + std::to_string(code) + ")");
  auto* front = platform::frontPage();
  if (!front) return ActionResult::fail("no navigation stack is in front");
  auto home = platform::make<varsk::HomeVC_third>();
  imHome() = home;
  imOpener() = front->shared_from_this();
  varsk::pushPage(*front, home);
  return ActionResult::done();
}

bool imHomeOnTop() {
  auto home = imHome().lock();
  auto* navigation = home ? home->navigationController() : nullptr;
  return navigation && navigation->topViewController() == home;
}

ActionResult closeImHome() {
  auto home = imHome().lock();
  auto* navigation = home ? home->navigationController() : nullptr;
  if (!navigation) return ActionResult::fail("the messages screen im opened is not open");
  // Back to the page the player was on, or to the one under the messages screen.
  const auto& stack = navigation->viewControllers();
  auto at = std::find(stack.begin(), stack.end(), home);
  auto opener = imOpener().lock();
  if (!opener || std::find(stack.begin(), at, opener) == at) {
    if (at == stack.begin()) return ActionResult::fail("nothing is under the messages screen");
    opener = *(at - 1);
  }
  navigation->popToViewController(opener.get(), true);
  imHome().reset();
  return ActionResult::done();
}

ImPeer& ImPeer::shared() {
  static auto peer = std::make_shared<ImPeer>();
  return *peer;
}

ActionResult ImPeer::login(const std::string& account, const std::string& password,
                           std::string& said) {
  varsk::CSsoClient* sso = nullptr;
  varsk::SsoClientCreate(&sso);
  const int code = varsk::runLoginExchange(&sso, account, password, 1, varsk::kImServiceId);
  platform::Json record;
  if (code == 0)
    if (const auto* result = varsk::SsoClientResult(&sso))
      record = varsk::SessionRecords::sessionRecord(*result, varsk::kImServiceId);
  varsk::SsoClientDestroy(&sso);
  if (record.is_null())
    return ActionResult::fail("the login host refused the peer's account " + account);
  if (client_) client_->loginOutAction();
  client_ = varsk::IMDravTool::make();
  client_->setStatusIMDelegate(std::shared_ptr<varsk::IMStatusDelegate>(shared_from_this()));
  id_ = platform::jsonText(record, "id");
  account_ = account;
  step_ = Step::LoggingIn;
  client_->createAccountWithST(platform::jsonText(record, "ST"), id_,
                               platform::jsonText(record, "userName"));
  if (!waitWhile(Step::LoggingIn))
    return ActionResult::fail("the IM server did not answer the peer's login within " +
                              std::to_string(static_cast<int>(kAnswerSeconds)) + " s");
  if (step_ == Step::Refused) return ActionResult::fail("the IM server refused the peer's login");
  said = "peer " + account + " is online in IM (id " + id_ + ")";
  return ActionResult::done();
}

ActionResult ImPeer::ask(const std::string& nickname, std::string& said) {
  if (!client_) return ActionResult::fail("log the peer in first: peer login ACCOUNT PASSWORD");
  step_ = Step::Searching;
  found_.clear();
  if (client_->searchFriendInfoWithUserName(nickname) != varsk::IMSendResult::Sent) {
    step_ = Step::LoggedIn;
    return ActionResult::fail("the peer is not connected");
  }
  if (!waitWhile(Step::Searching)) {
    step_ = Step::LoggedIn;
    return ActionResult::fail("the IM server did not answer the peer's search within " +
                              std::to_string(static_cast<int>(kAnswerSeconds)) + " s");
  }
  const Step outcome = std::exchange(step_, Step::LoggedIn);
  if (outcome == Step::NotFound) return ActionResult::fail("no IM player is named " + nickname);
  if (outcome == Step::AskFailed)
    return ActionResult::fail("the peer could not ask " + nickname + " (already friends?)");
  said = "peer " + account_ + " asked " + found_ + " to be friends";
  return ActionResult::done();
}

ActionResult ImPeer::answer(bool agree, std::string& said) {
  if (!client_) return ActionResult::fail("log the peer in first: peer login ACCOUNT PASSWORD");
  auto& store = varsk::IMFMDBTool::instance();
  for (const auto& notice : store.queryAlertMsgWithMyId(id_)) {
    if (notice.msgType != std::optional<std::string>("1") || !notice.userData) continue;
    store.updateAlertMsg(notice);
    if (client_->addedFriendReturnWithData(*notice.userData, agree ? 0 : 1) !=
        varsk::IMSendResult::Sent)
      return ActionResult::fail("the answer could not be sent");
    said = "peer " + account_ + (agree ? " agreed to " : " refused ") +
           notice.userName.value_or("the player") + "'s friend request";
    return ActionResult::done();
  }
  return ActionResult::fail("the peer has no request to answer");
}

ActionResult ImPeer::say(const std::string& text, std::string& said) {
  if (!client_) return ActionResult::fail("log the peer in first: peer login ACCOUNT PASSWORD");
  const std::string to = appImId();
  if (to.empty()) return ActionResult::fail("the app has no IM account: run im first");
  if (client_->queryInfoWithMsgStr(text, to) != varsk::IMSendResult::Sent)
    return ActionResult::fail("the message was not sent: are the two friends and online?");
  said = "peer " + account_ + " wrote \"" + text + "\" to the app's IM account";
  return ActionResult::done();
}

ActionResult ImPeer::logout(std::string& said) {
  if (!client_) return ActionResult::fail("the peer is not logged in");
  client_->loginOutAction();
  client_.reset();
  step_ = Step::None;
  said = "peer " + account_ + " logged out of IM";
  return ActionResult::done();
}

std::vector<std::string> ImPeer::takeHeard() { return std::exchange(heard_, {}); }

bool ImPeer::waitWhile(Step waiting) {
  return platform::RunLoop::main().runUntil([this, waiting] { return step_ != waiting; },
                                            kAnswerSeconds);
}

void ImPeer::statusForIM(int code, const std::optional<varsk::Bytes>& data,
                         const std::optional<std::string>& otherStr) {
  namespace imstatus = varsk::imstatus;
  const std::string text = otherStr.value_or("");
  switch (code) {
    case imstatus::kLoginSucceeded:
      if (step_ == Step::LoggingIn) step_ = Step::LoggedIn;
      break;
    case imstatus::kLoginRefused:
      if (step_ == Step::LoggingIn) step_ = Step::Refused;
      break;
    case imstatus::kSearchAnswered:
      if (step_ != Step::Searching) break;
      if (text.empty()) {
        step_ = Step::NotFound;
        break;
      }
      found_ = text;
      if (client_->addFriendActionWithData(data.value_or(varsk::Bytes())) !=
          varsk::IMSendResult::Sent)
        step_ = Step::AskFailed;
      break;
    case imstatus::kFriendRequestBuilt:
      if (step_ == Step::Searching) step_ = Step::Asked;
      break;
    case imstatus::kFriendRequestReceived:
      heard_.push_back(text + " asks to be friends");
      break;
    case imstatus::kFriendRequestResult:
      heard_.push_back("the answer to its friend request: " + text);
      break;
    case imstatus::kDeletedByFriend:
      heard_.push_back(text + " ended the friendship");
      break;
    case imstatus::kChatReceived: {
      // The newest conversation is the one the message came in.
      auto conversations = varsk::IMFMDBTool::instance().queryUserDetailMsgWithMyId(id_);
      if (conversations.empty()) {
        heard_.push_back("a message");
        break;
      }
      heard_.push_back(platform::jsonText(conversations.front(), "userName") + " wrote \"" +
                       platform::jsonText(conversations.front(), "msgStr") + "\"");
      break;
    }
    default:
      break;
  }
}

}  // namespace console
