/*
 * Runs a second IM player as a line-by-line JSON server. serve reads requests from a descriptor,
 * and handle dispatches each one by its "do" field to login, ask, answer, say or logout; send
 * writes each answer back as one line. Actions that need the IM server's reply set step_, then
 * spin the main loop in waitWhile until statusForIM, the client's delegate callback, moves step_
 * on. statusForIM also queues events nobody asked for in heard_, which a "heard" request drains.
 * login must succeed first, since every other action fails while there is no client.
 */
#include "console/PeerPlayer.h"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/login/LoginSettings.h"
#include "app/login/SSOLoginTool.h"
#include "app/login/SessionRecords.h"
#include "console/LineReader.h"
#include "im/IMFMDBTool.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/TcpSocket.h"
#include "shared/im/IMWire.h"

namespace console {

namespace {

using platform::ActionResult;

// Where a friend request's record holds the asker's IM id.
constexpr std::size_t kAskerIdAt = 52;
// How long the peer waits for its frames to leave, on loopback a moment.
constexpr double kFlushSeconds = 2;

// Truncates toward zero for messages, so 10.0 gives "10" and 2.5 gives "2".
std::string seconds(double value) { return std::to_string(static_cast<int>(value)); }

}  // namespace

int PeerPlayer::serve(int in, int out) {
  auto peer = std::make_shared<PeerPlayer>();
  auto& loop = platform::RunLoop::main();
  LineReader requests(in);
  while (!requests.atEnd()) {
    // Wakes at least every 60 seconds to check again; the outer loop ends only once input has
    // ended, and lines already read are still answered by the inner loop.
    loop.runUntil([&] { return requests.hasLine() || requests.atEnd(); }, 60);
    while (auto line = requests.next()) {
      auto request = platform::parseJson(*line);
      // Input that does not parse, or is not an object, gets an error answer instead of ending the
      // loop.
      platform::Json answer = request && request->is_object()
                                  ? peer->handle(*request)
                                  : platform::Json{{"ok", false}, {"error", "not a request"}};
      // A failed write means the other side closed, and serve returns 1 without logging out.
      if (!send(out, answer)) return 1;
    }
  }
  std::string said;
  // At the end of input a logged-in peer logs out, and flushWrites gives the logout frame time to
  // leave before serve returns.
  if (peer->client_) peer->logout(said);
  flushWrites();
  return 0;
}

bool PeerPlayer::send(int fd, const platform::Json& message) {
  // An indent of -1 keeps each object on one line, as the line framing needs; the replace handler
  // substitutes U+FFFD for invalid UTF-8 instead of throwing.
  return platform::writeAll(
      fd, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

platform::Json PeerPlayer::handle(const platform::Json& request) {
  const std::string action = platform::jsonText(request, "do");
  if (action == "heard") {
    platform::Json heard = platform::Json::array();
    // std::exchange empties heard_, so each event is reported only once.
    for (auto& line : std::exchange(heard_, {})) heard.push_back(std::move(line));
    return {{"ok", true}, {"heard", std::move(heard)}};
  }
  std::string said, to;
  // This failure stands only when no branch below matches the action name.
  ActionResult result = ActionResult::fail("the peer does not know \"" + action + "\"");
  if (action == "login") {
    result = login(platform::jsonText(request, "account"), platform::jsonText(request, "password"),
                   platform::jsonText(request, "lookupHost"), said);
  } else if (action == "ask") {
    result = ask(platform::jsonText(request, "nickname"), said, to);
  } else if (action == "answer") {
    result = answer(request.value("agree", false), said, to);
  } else if (action == "say") {
    to = platform::jsonText(request, "to");
    result = say(platform::jsonText(request, "text"), to, said);
  } else if (action == "logout") {
    result = logout(said);
  }
  // Writes are flushed only after a successful action.
  if (!result) return {{"ok", false}, {"error", result.error}};
  flushWrites();
  return {{"ok", true}, {"said", said}, {"to", to}};
}

ActionResult PeerPlayer::login(const std::string& account, const std::string& password,
                               const std::string& lookupHost, std::string& said) {
  varsk::CSsoClient* sso = nullptr;
  varsk::SsoClientCreate(&sso);
  const int code = varsk::runLoginExchange(&sso, account, password, 1, varsk::kImServiceId);
  platform::Json record;
  // record stays null unless the exchange returned 0 and yielded a result; the SSO client is
  // destroyed either way.
  if (code == 0)
    if (const auto* result = varsk::SsoClientResult(&sso))
      record = varsk::SessionRecords::sessionRecord(*result, varsk::kImServiceId);
  varsk::SsoClientDestroy(&sso);
  if (record.is_null())
    return ActionResult::fail("the login host refused the peer's account " + account);
  // The IM lookup's host, which a phone learns from the service's answer at its login.
  if (!lookupHost.empty())
    platform::UserDefaults::standard().set(varsk::SessionRecords::kImIP, lookupHost);
  // A second login closes the previous client before a new one replaces it.
  if (client_) client_->loginOutAction();
  client_ = varsk::IMDravTool::make();
  // shared_from_this needs the peer to be owned by a shared_ptr, which serve's make_shared
  // provides.
  client_->setStatusIMDelegate(std::shared_ptr<varsk::IMStatusDelegate>(shared_from_this()));
  id_ = platform::jsonText(record, "id");
  account_ = account;
  // step_ is set before createAccountWithST, so a status that arrives during the call is still
  // matched in statusForIM.
  step_ = Step::LoggingIn;
  client_->createAccountWithST(platform::jsonText(record, "ST"), id_,
                               platform::jsonText(record, "userName"));
  // A false result means the time ran out; otherwise step_ is now LoggedIn or Refused.
  if (!waitWhile(Step::LoggingIn))
    return ActionResult::fail("the IM server did not answer the peer's login within " +
                              seconds(kAnswerSeconds) + " s");
  if (step_ == Step::Refused) return ActionResult::fail("the IM server refused the peer's login");
  said = "peer " + account + " is online in IM (id " + id_ + ")";
  return ActionResult::done();
}

ActionResult PeerPlayer::ask(const std::string& nickname, std::string& said, std::string& to) {
  if (!client_) return ActionResult::fail("log the peer in first: peer login ACCOUNT PASSWORD");
  step_ = Step::Searching;
  found_.clear();
  foundId_.clear();
  if (client_->searchFriendInfoWithUserName(nickname) != varsk::IMSendResult::Sent) {
    // step_ is put back so that a stale Searching cannot capture later status callbacks.
    step_ = Step::LoggedIn;
    return ActionResult::fail("the peer is not connected");
  }
  if (!waitWhile(Step::Searching)) {
    step_ = Step::LoggedIn;
    return ActionResult::fail("the IM server did not answer the peer's search within " +
                              seconds(kAnswerSeconds) + " s");
  }
  // Resets to LoggedIn and reads the outcome; any step other than NotFound or AskFailed, Asked
  // included, counts as success.
  const Step outcome = std::exchange(step_, Step::LoggedIn);
  if (outcome == Step::NotFound) return ActionResult::fail("no IM player is named " + nickname);
  if (outcome == Step::AskFailed)
    return ActionResult::fail("the peer could not ask " + nickname + " (already friends?)");
  said = "peer " + account_ + " asked " + found_ + " to be friends";
  to = foundId_;
  return ActionResult::done();
}

ActionResult PeerPlayer::answer(bool agree, std::string& said, std::string& to) {
  if (!client_) return ActionResult::fail("log the peer in first: peer login ACCOUNT PASSWORD");
  auto& store = varsk::IMFMDBTool::instance();
  for (const auto& notice : store.queryAlertMsgWithMyId(id_)) {
    // Only alerts of type "1" that carry data are treated as friend requests; the first one found
    // is marked updated and then answered.
    if (notice.msgType != std::optional<std::string>("1") || !notice.userData) continue;
    store.updateAlertMsg(notice);
    // Agreeing sends 0 and refusing sends 1.
    if (client_->addedFriendReturnWithData(*notice.userData, agree ? 0 : 1) !=
        varsk::IMSendResult::Sent)
      return ActionResult::fail("the answer could not be sent");
    said = "peer " + account_ + (agree ? " agreed to " : " refused ") +
           notice.userName.value_or("the player") + "'s friend request";
    // With data of at least 56 bytes, `to` gets the 32-bit asker id at byte 52; shorter data
    // leaves `to` empty.
    if (notice.userData->size() >= kAskerIdAt + 4)
      to = std::to_string(varsk::getU32(&(*notice.userData)[kAskerIdAt]));
    return ActionResult::done();
  }
  return ActionResult::fail("the peer has no request to answer");
}

ActionResult PeerPlayer::say(const std::string& text, const std::string& to, std::string& said) {
  if (!client_) return ActionResult::fail("log the peer in first: peer login ACCOUNT PASSWORD");
  // `to` is the app's IM id, taken from the request's "to" field.
  if (to.empty()) return ActionResult::fail("the app has no IM account: run im first");
  if (client_->queryInfoWithMsgStr(text, to) != varsk::IMSendResult::Sent)
    return ActionResult::fail("the message was not sent: are the two friends and online?");
  said = "peer " + account_ + " wrote \"" + text + "\" to the app's IM account";
  return ActionResult::done();
}

ActionResult PeerPlayer::logout(std::string& said) {
  if (!client_) return ActionResult::fail("the peer is not logged in");
  client_->loginOutAction();
  // After the reset every action except login fails until the peer logs in again.
  client_.reset();
  step_ = Step::None;
  said = "peer " + account_ + " logged out of IM";
  return ActionResult::done();
}

bool PeerPlayer::waitWhile(Step waiting) {
  return platform::RunLoop::main().runUntil([this, waiting] { return step_ != waiting; },
                                            kAnswerSeconds);
}

void PeerPlayer::flushWrites() {
  // Waits at most kFlushSeconds; writes still pending after that are not waited for.
  platform::RunLoop::main().runUntil([] { return platform::TcpSocket::writesPending() == 0; },
                                     kFlushSeconds);
}

void PeerPlayer::statusForIM(int code, const std::optional<varsk::Bytes>& data,
                             const std::optional<std::string>& otherStr) {
  namespace imstatus = varsk::imstatus;
  const std::string text = otherStr.value_or("");
  switch (code) {
    case imstatus::kLoginSucceeded:
      // Each status moves step_ only from the step that awaits it, so an answer arriving after a
      // timeout changes nothing.
      if (step_ == Step::LoggingIn) step_ = Step::LoggedIn;
      break;
    case imstatus::kLoginRefused:
      if (step_ == Step::LoggingIn) step_ = Step::Refused;
      break;
    case imstatus::kSearchAnswered:
      if (step_ != Step::Searching) break;
      // An empty text in the answer means no player has that name.
      if (text.empty()) {
        step_ = Step::NotFound;
        break;
      }
      found_ = text;
      // The found player's id is taken from the first 4 bytes, and the same data goes back as the
      // friend request; kFriendRequestBuilt later moves Searching to Asked.
      if (data && data->size() >= 4) foundId_ = std::to_string(varsk::getU32(data->data()));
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
      // With no stored conversation the message is only reported as "a message".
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
