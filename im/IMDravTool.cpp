#include "im/IMDravTool.h"

#include <algorithm>
#include <variant>

#include "app/kit/Notifications.h"
#include "app/login/SSOLoginTool.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "im/IMFMDBTool.h"
#include "im/IMHelperTool.h"
#include "im/SocketGCDTCPClient.h"
#include "im/SocketGCDUDPClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Toast.h"
#include "shared/im/IMChatFrames.h"
#include "shared/im/IMFrameBuilder.h"
#include "shared/im/IMFrameDispatcher.h"
#include "shared/im/IMFrameReader.h"

namespace varsk {

namespace {
constexpr const char* kOnlineFormat = "%s,在线";
constexpr const char* kOfflineFormat = "%s,离线";

constexpr const char* kAlreadyFriends = "你们已经是好友关系";
constexpr const char* kFriendRequestSent = "已发出好友验证请求";
constexpr const char* kAgree = "同意";
constexpr const char* kRefuse = "拒绝";
constexpr const char* kDeleted = "删除成功";
constexpr const char* kNotDeleted = "删除失败";
constexpr const char* kOfflineChatSent = "发送离线消息给好友";
constexpr const char* kOnlineChatSent = "发送在线消息给好友";
// The texts of a friend request's result, by its code; any other code has an empty text.
constexpr const char* kRequestResults[] = {"添加好友成功",       "您被对方拒绝了",
                                           "对方目前不在线",     "您的好友数已达上限",
                                           "对方好友数已达上限", "添加好友过于频繁"};
constexpr std::uint8_t kRequestAdded = 0;
constexpr std::uint8_t kRequestRefused = 1;
constexpr int kRefuseAnswer = 1;
constexpr std::uint8_t kDeleteDone = 0;

// Notice types of the friend-request list.
constexpr const char* kNoticeAskedMe = "1";
constexpr const char* kNoticeRefused = "2";
constexpr const char* kNoticeRemovedMe = "3";
constexpr const char* kNoticeAccepted = "4";

// Chat rows: who sent them and where they stand.
constexpr int kSentByMe = 1;
constexpr int kReceived = 2;
constexpr int kSending = 0;
constexpr int kDelivered = 1;
constexpr int kFailed = 2;
constexpr int kSentOffline = 3;
constexpr const char* kOfflineStatus = "0";

template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

// Ids and addresses as the store keeps them: the 32 wire bits read as a signed integer.
std::string signedText(std::uint32_t value) {
  return platform::formatString("%d", static_cast<std::int32_t>(value));
}

// The attribute byte as one character (Latin-1), none for a zero byte.
std::string characterText(std::uint8_t byte) {
  if (byte == 0) return std::string();
  if (byte < 0x80) return std::string(1, static_cast<char>(byte));
  return {static_cast<char>(0xC0 | (byte >> 6)), static_cast<char>(0x80 | (byte & 0x3F))};
}

// A friend made from a request or its result, as the friend list would store it.
Person newFriend(const std::string& myId, const std::string& groupName, const std::string& userName,
                 std::uint32_t userId, std::uint8_t status, std::uint32_t address) {
  Person person;
  person.myID = myId;
  person.groupName = groupName;
  person.checkSum = "";
  person.userID = signedText(userId);
  person.userName = userName;
  person.userStatus = characterText(status);
  person.userIP = signedText(address);
  person.attribute = "";
  return person;
}
}  // namespace

IMDravTool& IMDravTool::sharedInstance() {
  // The main loop outlives the shared client, whose sockets live on it.
  platform::RunLoop::main();
  static const std::shared_ptr<IMDravTool> instance = make();
  instance->listenForSessionEnd();
  return *instance;
}

void IMDravTool::listenForSessionEnd() {
  // A client not made yet has no link, lookup or timer a logout would end. The centre may have
  // been emptied since (a test's fresh start): then the observer is registered again.
  auto& center = platform::NotificationCenter::defaultCenter();
  if (sessionEndObserver_ && center.observerCount(notifications::kSessionEnded) > 0) return;
  sessionEndObserver_ =
      center.addObserver(notifications::kSessionEnded,
                         platform::weakCall(shared_from_this(), &IMDravTool::loginOutAction));
}

std::shared_ptr<IMDravTool> IMDravTool::make() {
  std::shared_ptr<IMDravTool> tool(new IMDravTool());
  tool->tcpClient_ = std::make_shared<SocketGCDTCPClient>(tool);
  tool->udpClient_ = std::make_shared<SocketGCDUDPClient>(tool);
  return tool;
}

IMDravTool::~IMDravTool() {
  stop(udpConnectTimer_udp_);
  stop(udpConnectTimer_tcp_);
  if (udpClient_) udpClient_->cutOffSocket();
  if (tcpClient_) tcpClient_->cutOffSocket();
}

void IMDravTool::createAccountWithST(const std::string& st, const std::string& userId,
                                     const std::string& userName) {
  // A new start by the app, not one of the client's own.
  freshLoginUsed_ = false;
  freshLoginPending_ = false;
  startSession(st, userId, userName);
}

void IMDravTool::startSession(const std::string& st, const std::string& userId,
                              const std::string& userName) {
  str_ST_ = st;
  str_userId_ = userId;
  str_userName_ = userName;
  failedRestarts_ = 0;
  startUDPSocket();
}

bool IMDravTool::canLogInAgain() {
  if (!SessionRecords::hasAppSession() ||
      !platform::UserDefaults::standard().has(SessionRecords::kImSession))
    return false;
  // The IM login renews with the app login's credentials, as the app's own renewal does.
  auto saved = SessionRecords::credentials(SessionRecords::kAppCredentials);
  return saved && !saved->account.empty() && !saved->pwd.empty();
}

void IMDravTool::freshLogin() {
  if (!freshLoginPending_) return;
  freshLoginPending_ = false;
  auto saved = SessionRecords::credentials(SessionRecords::kAppCredentials);
  const int code = saved && canLogInAgain() ? SSOLoginTool::sharedInstance().loginWithAccount(
                                                  saved->account, saved->type, saved->pwd)
                                            : -1;
  if (code != 0) {
    // A failed login has ended the IM session already; the refusal stands.
    platform::log("IM: the fresh login after a refused one failed");
    reportStatus(imstatus::kLoginRefused);
    return;
  }
  const platform::Json session =
      platform::UserDefaults::standard().dictionary(SessionRecords::kImSession);
  startSession(platform::jsonText(session, "ST"), platform::jsonText(session, "id"),
               platform::jsonText(session, "userName"));
}

void IMDravTool::startUDPSocket() { startLookups(0); }

double IMDravTool::restartWait(int failures) {
  double wait = kLookupInterval;
  for (int i = 1; i < failures && wait < kMaxRestartWait; ++i) wait *= 2;
  return std::min(wait, kMaxRestartWait);
}

void IMDravTool::reStartUDPSocket(bool linkStood) {
  if (linkStood) failedRestarts_ = 0;
  if (restartWait(failedRestarts_) < kMaxRestartWait) ++failedRestarts_;
  double delay = 0;
  if (lastLookupAt_)
    delay = std::max(
        0.0, *lastLookupAt_ + restartWait(failedRestarts_) - platform::RunLoop::main().now());
  startLookups(delay);
}

void IMDravTool::startLookups(double delay) {
  sokcetLinkType_ = kLinkWithTimers;
  udpClient_->setLbsData(dataReq_LBS());
  // The next lookup answer starts a new series of connects; the old one must not go on.
  stop(udpConnectTimer_tcp_);
  stop(udpConnectTimer_udp_);
  if (delay <= 0) {
    startLookupTimer();
    return;
  }
  // Held where the lookup timer is, so that whatever stops the lookups stops the wait too.
  udpConnectTimer_udp_ = platform::Timer::scheduled(
      delay, false, platform::weakCall(shared_from_this(), &IMDravTool::startLookupTimer));
}

void IMDravTool::startLookupTimer() {
  udpConnectTimer_udp_ = platform::Timer::scheduled(
      kLookupInterval, true,
      platform::weakCall(shared_from_this(), &IMDravTool::udpConnectToSocket));
  auto timer = udpConnectTimer_udp_;
  timer->fire();
}

void IMDravTool::udpConnectToSocket() {
  lastLookupAt_ = platform::RunLoop::main().now();
  udpClient_->socketStartConnect();
}

void IMDravTool::reLinkSocket() {
  sokcetLinkType_ = kLinkOnce;
  udpClient_->setLbsData(dataReq_LBS());
  udpClient_->socketStartConnect();
}

void IMDravTool::dataRsp_LBSWithData(const IMLookupReply& reply) {
  stop(udpConnectTimer_udp_);
  reportStatus(imstatus::kLookupAnswered);
  startTCPSocketWithHost(IMHelperTool::ipNumToStr(reply.address), reply.port);
}

void IMDravTool::startTCPSocketWithHost(const std::string& host, std::uint16_t port) {
  tcpClient_->setLoginData(dataReq_Login());
  if (sokcetLinkType_ == kLinkWithTimers) {
    stop(udpConnectTimer_tcp_);
    udpConnectTimer_tcp_ = platform::Timer::scheduled(
        kConnectInterval, true,
        platform::weakCall(shared_from_this(), &IMDravTool::TCPConnectToSocket, host, port));
    auto timer = udpConnectTimer_tcp_;
    timer->fire();
  } else if (sokcetLinkType_ == kLinkOnce) {
    tcpClient_->socketConnectHostWithHost(host, port);
  }
}

void IMDravTool::TCPConnectToSocket(const std::string& host, std::uint16_t port) {
  tcpClient_->socketConnectHostWithHost(host, port);
}

void IMDravTool::checkTCPRspWithData(const Bytes& frame) {
  auto event = IMFrameDispatcher::decodeTcpFrame(frame);
  if (!event) return;
  std::visit(Overloaded{
                 [this](const IMLoginReply& e) { dataRsp_LoginWithData(e); },
                 [this](const IMKeepAliveReply& e) { dataRsp_KeepAliveWithData(e); },
                 [this](const IMFriendListEmpty&) { endGetFriendsListWithType(2); },
                 [this](const IMFriendListFailed&) {
                   reportStatus(imstatus::kFriendListFailed);
                   endGetFriendsListWithType(0);
                 },
                 [this](const IMFriendListPage& e) { dataRsp_FriendListWithData(e); },
                 [this](const IMFriendStatus& e) { dataRsp_FriendStatusChangeWithData(e); },
                 [this](const IMReLogin& e) { dataRsp_ReLoginWithData(e); },
                 [this](const IMSystemMessage& e) { dataRsp_SysMsgWithData(e); },
                 [this](const IMCommonMessage& e) { dataRsp_CommMsgWithData(e); },
                 [this](const IMKicked& e) { dataRsp_KickUserWithData(e); },
                 [this](const IMNotification& e) { dataRsp_getMsgNotfication(e); },
                 [this](const IMSearchReply& e) { dataRsp_QueryFriendInfoWithData(e); },
                 [this](const IMFriendRequest& e) { dataRsp_addedFriendWithData(e); },
                 [this](const IMFriendRequestResult& e) { dataRsp_addFriendResultWithData(e); },
                 [this](const IMDeleteFriendResult& e) { dataRsp_DeleteFriendWithData(e); },
                 [this](const IMFriendDeletedMe& e) { dataRsp_DeleteMeWithData(e); },
                 [this](const IMChatMessage& e) { dataRsp_QueryInLineFriendDetailInfo(e); },
                 [this](const IMChatReceipt& e) { dataRsp_QueryInLineFriendDetailInfo(e); },
                 [this](const IMOfflineChatMessage& e) { dataRsp_ReceiveOffLineMsgWithData(e); },
             },
             *event);
}

void IMDravTool::checkUDPRspWithData(const Bytes& datagram) {
  if (auto reply = IMFrameDispatcher::decodeUdpDatagram(datagram)) dataRsp_LBSWithData(*reply);
}

std::uint32_t IMDravTool::myId() const { return u32FromDecimalText(str_userId_); }

Bytes IMDravTool::dataReq_LBS() {
  reportStatus(imstatus::kLookupStarted);
  return IMFrameBuilder::lookup(myId());
}

Bytes IMDravTool::dataReq_Login() {
  reportStatus(imstatus::kLoginBuilt);
  return IMFrameBuilder::login(myId(), str_userName_, str_ST_);
}

Bytes IMDravTool::dataReq_LoginOut() {
  reportStatus(imstatus::kLogoutBuilt);
  return IMFrameBuilder::logout(myId(), SrvCheckNum_);
}

Bytes IMDravTool::dataReq_FriendList() {
  reportStatus(imstatus::kFriendListRequested);
  return IMFrameBuilder::friendList(myId(), SrvCheckNum_);
}

Bytes IMDravTool::dataReq_EndGetFriend() {
  return IMFrameBuilder::endFriendList(myId(), SrvCheckNum_);
}

Bytes IMDravTool::dataReq_KeepAlive() { return IMFrameBuilder::keepAlive(myId(), SrvCheckNum_); }

void IMDravTool::dataRsp_LoginWithData(const IMLoginReply& reply) {
  stop(udpConnectTimer_tcp_);
  if (reply.result != 0) {
    // Not left connected: a connected client is never started again by the app.
    tcpClient_->cutOffSocket();
    freshLoginPending_ = !freshLoginUsed_ && canLogInAgain();
    freshLoginUsed_ = true;
    reportStatus(imstatus::kLoginRefused);
    // The login blocks, so it runs on a later turn, outside the link's read.
    if (freshLoginPending_)
      platform::dispatchMain(platform::weakCall(shared_from_this(), &IMDravTool::freshLogin));
    return;
  }
  freshLoginUsed_ = false;
  reportStatus(imstatus::kLoginSucceeded);
  SrvCheckNum_ = reply.checkNum;
  ClientCheckNum_ = reply.clientCheckNum;
  IMSendChatMsgId_ = 0;
  friendListAry_.clear();
  tcpClient_->sendMsgWithData(dataReq_FriendList());
}

void IMDravTool::dataRsp_FriendListWithData(const IMFriendListPage& page) {
  for (const auto& record : page.records) {
    Person person;
    person.myID = str_userId_;
    person.groupName = page.groupName;
    person.checkSum = signedText(page.groupChecksum);
    person.userID = signedText(record.userId);
    person.userName = record.userName;
    person.userStatus = record.online != 0 ? "1" : "0";
    person.userIP = signedText(record.address);
    person.attribute = characterText(record.attribute);
    if (*person.userID == str_userId_) continue;
    friendListAry_.push_back(std::move(person));
  }
  // Pages are taken as they come: the one numbered last closes the list.
  const auto done = static_cast<std::int64_t>(page.current) - page.begin + 1;
  if (done == page.all) endGetFriendsListWithType(1);
}

void IMDravTool::endGetFriendsListWithType(int type) {
  if (type == 0) return;
  if (type == 1 && !friendListAry_.empty()) {
    std::string ids = str_userId_;
    std::size_t inBatch = 1;
    for (const auto& person : friendListAry_) {
      if (!ids.empty()) ids += ',';
      ids += person.userID.value_or("");
      if (++inBatch == kHeadImageBatch) {
        getUserListHeadWithStr(ids);
        ids.clear();
        // Later batches carry friends only, one fewer than the first.
        inBatch = 1;
      }
    }
    if (!ids.empty()) getUserListHeadWithStr(ids);
  }
  IMFMDBTool::instance().insertFriendDataWithData(friendListAry_, str_userId_);
  reportStatus(type == 1 ? imstatus::kFriendListStored : imstatus::kNoFriends);
  friendListAry_.clear();
  EndGetFriendListAction();
  tcpClient_->setHeartBeatData(dataReq_KeepAlive());
  tcpClient_->startHeartbeat();
}

void IMDravTool::getUserListHeadWithStr(const std::string& userIds) {
  requestHeadImages(userIds, 0);
}

void IMDravTool::requestHeadImages(const std::string& userIds, int attempt) {
  std::weak_ptr<IMDravTool> weak = weak_from_this();
  // Asked again later, and not without end: a failing service must not be hammered.
  auto retry = [weak, userIds, attempt] {
    if (attempt >= kHeadImageRetries) {
      platform::log("IM head images: giving up after " + std::to_string(attempt + 1) + " requests");
      return;
    }
    platform::dispatchAfter(kHeadImageRetryDelay, [weak, userIds, attempt] {
      if (auto self = weak.lock()) self->requestHeadImages(userIds, attempt + 1);
    });
  };
  AFNetWorkTool::sharedClient().queryUserHeadImgWithUserIds(
      userIds,
      [weak, retry](const platform::Json& content, bool ok) {
        if (weak.expired()) return;
        if (!ok) {
          retry();
          return;
        }
        if (!content.is_array()) return;
        auto& store = IMFMDBTool::instance();
        store.transaction([&] {
          for (const auto& item : content) {
            std::string id = platform::jsonText(item, "id");
            if (!id.empty()) store.addUserHeadImg(id, platform::jsonText(item, "img"));
          }
        });
      },
      [weak, retry](const std::string&) {
        if (!weak.expired()) retry();
      },
      false);
}

void IMDravTool::EndGetFriendListAction() { tcpClient_->sendMsgWithData(dataReq_EndGetFriend()); }

void IMDravTool::dataRsp_KeepAliveWithData(const IMKeepAliveReply&) {
  tcpClient_->setFailHeartBeat(0);
}

void IMDravTool::dataRsp_FriendStatusChangeWithData(const IMFriendStatus& notice) {
  Person person;
  person.myID = str_userId_;
  person.userID = signedText(notice.friendId);
  if (notice.online != 0) {
    person.userStatus = "1";
    person.userIP = signedText(notice.address);
  } else {
    // An offline friend keeps no address.
    person.userStatus = "0";
    person.userIP = "0";
  }
  auto& store = IMFMDBTool::instance();
  store.updateMyFriend(person);
  const std::string name = store.queryFriendName(person).value_or("");
  std::string text;
  if (notice.online == 1) {
    text = platform::formatString(kOnlineFormat, name.c_str());
    getUserListHeadWithStr(*person.userID);
  } else {
    text = platform::formatString(kOfflineFormat, name.c_str());
  }
  reportStatus(imstatus::kFriendOnlineChanged, std::nullopt, text);
}

void IMDravTool::dataRsp_ReLoginWithData(const IMReLogin&) {
  reportStatus(imstatus::kLogInAgain);
  // The old connection stays until the new connect replaces it. Paced like a restart: a server
  // that asks for a new login after every login is no reason to hammer it.
  reStartUDPSocket(tcpClient_->linkStood());
}

void IMDravTool::dataRsp_SysMsgWithData(const IMSystemMessage&) {
  reportStatus(imstatus::kSystemMessage);
}

void IMDravTool::dataRsp_CommMsgWithData(const IMCommonMessage&) {
  reportStatus(imstatus::kCommonMessage);
}

void IMDravTool::dataRsp_getMsgNotfication(const IMNotification&) {}

void IMDravTool::dataRsp_KickUserWithData(const IMKicked&) {
  // The device's removal reads the app session, so it goes before the session is cleared.
  AFNetWorkTool::sharedClient().deleteTokenSuccess([](const platform::Json&, bool) {},
                                                   [](const std::string&) {}, false);
  SessionRecords::clear();
  loginOutAction();
  // The tabs show the logged-out state, as after the service's forced logout.
  notifications::postLoginOut();
  reportStatus(imstatus::kLoggedInElsewhere);
}

void IMDravTool::loginOutAction() {
  freshLoginPending_ = false;
  auto& link = *tcpClient_;
  link.sendMsgWithData(dataReq_LoginOut());
  if (link.connectTimer()) link.connectTimer()->invalidate();
  link.setConnectTimer(nullptr);
  // A lookup or connect still repeating would log the account straight back in.
  stop(udpConnectTimer_udp_);
  stop(udpConnectTimer_tcp_);
  udpClient_->cutOffSocket();
  link.cutOffSocketAfterWriting();
}

bool IMDravTool::connected() const { return tcpClient_->socketConnectStatus(); }

IMSendResult IMDravTool::searchFriendInfoWithUserName(const std::string& nickname) {
  if (!connected()) return IMSendResult::NotConnected;
  tcpClient_->sendMsgWithData(dataReq_QueryFriendInfoWithName(nickname));
  return IMSendResult::Sent;
}

Bytes IMDravTool::dataReq_QueryFriendInfoWithName(const std::string& nickname) {
  reportStatus(imstatus::kSearchBuilt);
  return IMFrameBuilder::searchUser(myId(), nickname);
}

void IMDravTool::dataRsp_QueryFriendInfoWithData(const IMSearchReply& reply) {
  reportStatus(imstatus::kSearchAnswered, reply.input, reply.nickname);
}

IMSendResult IMDravTool::addFriendActionWithData(const Bytes& searchReply) {
  if (searchReply.size() < IMFrameBuilder::kSearchReplyUsed) return IMSendResult::Invalid;
  Person wanted;
  wanted.myID = str_userId_;
  wanted.userID = signedText(getU32(searchReply.data()));
  if (IMFMDBTool::instance().queryFriendExist(wanted) > 0) {
    reportStatus(imstatus::kAlreadyFriends, std::nullopt, std::string(kAlreadyFriends));
    return IMSendResult::AlreadyFriends;
  }
  if (!connected()) return IMSendResult::NotConnected;
  auto frame = dataReq_addFriendWithData(searchReply);
  if (!frame) return IMSendResult::Invalid;
  tcpClient_->sendMsgWithData(*frame);
  return IMSendResult::Sent;
}

std::optional<Bytes> IMDravTool::dataReq_addFriendWithData(const Bytes& searchReply) {
  // Built before the report: the receiver may drop the reply it handed in.
  auto frame = IMFrameBuilder::addFriend(myId(), SrvCheckNum_, searchReply);
  if (!frame) return std::nullopt;
  reportStatus(imstatus::kFriendRequestBuilt, searchReply, std::string(kFriendRequestSent));
  return frame;
}

void IMDravTool::dataRsp_addFriendResultWithData(const IMFriendRequestResult& result) {
  const std::string text =
      result.result < std::size(kRequestResults) ? kRequestResults[result.result] : std::string();
  if (result.result == kRequestAdded) {
    IMFMDBTool::instance().addMyFriend(newFriend(str_userId_, result.groupName, result.userName,
                                                 result.userId, result.status, result.address));
    storeNotice(kNoticeAccepted, kAlertReasonAccepted, result.userName);
  } else if (result.result == kRequestRefused) {
    storeNotice(kNoticeRefused, kAlertReasonRefused, result.userName);
  }
  reportStatus(imstatus::kFriendRequestResult, std::nullopt, text);
}

void IMDravTool::dataRsp_addedFriendWithData(const IMFriendRequest& request) {
  IMHelperTool::msgSoundPlayBeep();
  storeNotice(kNoticeAskedMe, kAlertReasonAskedMe, request.userName, request.input);
  reportStatus(imstatus::kFriendRequestReceived, request.record, request.userName);
}

IMSendResult IMDravTool::addedFriendReturnWithData(const Bytes& requestData, int isAdd) {
  if (requestData.size() < IMFrameReader::kFriendRequestRecord) return IMSendResult::Invalid;
  Person asker;
  asker.myID = str_userId_;
  asker.userID = signedText(getU32(&requestData[52]));
  if (IMFMDBTool::instance().queryFriendExist(asker) > 0) {
    reportStatus(imstatus::kAlreadyFriends, std::nullopt, std::string(kAlreadyFriends));
    return IMSendResult::AlreadyFriends;
  }
  // An answer that cannot go out neither stores the asker nor reports a decision.
  if (!connected()) return IMSendResult::NotConnected;
  auto frame = dataReq_addFriendReturnInfoWithData(requestData, isAdd);
  if (!frame) return IMSendResult::Invalid;
  tcpClient_->sendMsgWithData(*frame);
  return IMSendResult::Sent;
}

std::optional<Bytes> IMDravTool::dataReq_addFriendReturnInfoWithData(const Bytes& requestData,
                                                                     int isAdd) {
  auto request = IMFrameReader::friendRequest(requestData);
  if (!request) return std::nullopt;
  std::string text = kRefuse;
  if (isAdd != kRefuseAnswer) {
    text = kAgree;
    IMFMDBTool::instance().addMyFriend(newFriend(str_userId_, request->groupName, request->userName,
                                                 request->userId, request->status,
                                                 request->address));
  }
  reportStatus(imstatus::kFriendAnswerBuilt, std::nullopt, text);
  return IMFrameBuilder::addFriendAnswer(myId(), SrvCheckNum_, request->record, isAdd);
}

IMSendResult IMDravTool::deleteFriendAction(const Person& person) {
  if (!connected()) return IMSendResult::NotConnected;
  tcpClient_->sendMsgWithData(dataReq_DeleteFriendWithPerson(person));
  return IMSendResult::Sent;
}

Bytes IMDravTool::dataReq_DeleteFriendWithPerson(const Person& person) {
  Bytes frame =
      IMFrameBuilder::deleteFriend(myId(), SrvCheckNum_, person.userID.value_or(""),
                                   person.userIP.value_or(""), person.groupName.value_or(""));
  reportStatus(imstatus::kFriendDeletionBuilt, std::nullopt, person.userName.value_or(""));
  return frame;
}

Bytes IMDravTool::dataReq_ModifyWithUserId(std::uint32_t userId) {
  return IMFrameBuilder::modifyFriend(myId(), SrvCheckNum_, userId);
}

void IMDravTool::dataRsp_DeleteFriendWithData(const IMDeleteFriendResult& result) {
  std::string text = kNotDeleted;
  if (result.result == kDeleteDone) {
    text = kDeleted;
    Person gone;
    gone.myID = str_userId_;
    gone.userID = signedText(result.friendId);
    IMFMDBTool::instance().deleteMyFriend(gone);
  }
  reportStatus(imstatus::kFriendDeletionResult, std::nullopt, text);
}

void IMDravTool::dataRsp_DeleteMeWithData(const IMFriendDeletedMe& notice) {
  Person gone;
  gone.myID = str_userId_;
  gone.userID = signedText(notice.friendId);
  auto& store = IMFMDBTool::instance();
  // The name goes with the row, so it is read first.
  const std::string name = store.queryFriendName(gone).value_or("");
  storeNotice(kNoticeRemovedMe, kAlertReasonRemovedMe, name);
  store.deleteMyFriend(gone);
  reportStatus(imstatus::kDeletedByFriend, std::nullopt, name);
}

void IMDravTool::storeNotice(const char* type, const char* reasonFormat, const std::string& name,
                             const std::optional<Bytes>& userData) {
  AlertMsgBean notice;
  notice.myID = str_userId_;
  notice.userName = name;
  notice.userData = userData;
  notice.msgTime = IMHelperTool::nowTimeStr();
  notice.msgReason = platform::formatString(reasonFormat, name.c_str());
  notice.msgType = type;
  IMFMDBTool::instance().addAlertMsg(notice);
}

IMSendResult IMDravTool::queryInfoWithMsgStr(const std::string& text, const std::string& personID) {
  const std::size_t units = platform::utf16Length(text);
  if (units == 0 || units > IMChatPayload::kMaxTextUnits) return IMSendResult::Invalid;
  auto& store = IMFMDBTool::instance();
  const Person friendRow = store.queryFriendInfoWithUserID(personID, str_userId_);
  if (!friendRow.userID) {
    platform::log("IM chat: no friend " + personID + " in the store; the message is not sent");
    return IMSendResult::NotAFriend;
  }
  const bool offline = friendRow.userStatus == std::optional<std::string>(kOfflineStatus);
  const std::uint32_t time = IMHelperTool::getTimeIntervalFromNow();
  const bool link = connected();

  // The frame is built first, as the status report below may change what the text refers to.
  std::optional<Bytes> frame;
  if (link) {
    frame = offline ? dataReq_AddOfflineWithMsg(text, *friendRow.userID,
                                                friendRow.userName.value_or(""), time)
                    : dataReq_QueryInLineFriendDetailInfoWithMsg(
                          text, *friendRow.userID, friendRow.userIP.value_or("0"), time);
    if (!frame) return IMSendResult::Invalid;
  }

  ChatBean message;
  message.myID = str_userId_;
  message.userID = friendRow.userID;
  message.senderTag = kSentByMe;
  message.msgTime = signedText(time);
  message.msgContentData = IMHelperTool::changeStrToUnicodeData(text);
  message.readTag = offline ? 1 : 0;
  message.sendStatusTag = !link ? kFailed : offline ? kSentOffline : kSending;
  storeChat([&] {
    store.updateUserDetailMsgStatusWithMyId(str_userId_);
    store.addUserDetailMsg(message);
  });
  if (offline)
    reportStatus(imstatus::kOfflineChatSent, std::nullopt, std::string(kOfflineChatSent));
  else
    reportStatus(imstatus::kOnlineChatSent, std::nullopt, std::string(kOnlineChatSent));
  if (!frame) return IMSendResult::NotConnected;
  tcpClient_->sendMsgWithData(*frame);
  return IMSendResult::Sent;
}

std::optional<IMDravTool::CompressedPayload> IMDravTool::compressedPayload(const std::string& text,
                                                                           std::uint32_t receiver,
                                                                           std::uint32_t time) {
  ++IMSendChatMsgId_;
  Bytes payload =
      IMChatPayload::payload(myId(), receiver, time, IMHelperTool::changeStrToUnicodeData(text));
  auto block = IMHelperTool::encodeSendData(payload);
  if (!block) return std::nullopt;
  return CompressedPayload{static_cast<std::uint32_t>(payload.size()), std::move(*block)};
}

std::optional<Bytes> IMDravTool::dataReq_QueryInLineFriendDetailInfoWithMsg(
    const std::string& text, const std::string& userID, const std::string& targetIP,
    std::uint32_t time) {
  const std::uint32_t receiver = u32FromDecimalText(userID);
  auto payload = compressedPayload(text, receiver, time);
  if (!payload) return std::nullopt;
  return IMChatFrames::online(myId(), receiver, u32FromDecimalText(targetIP), payload->length,
                              payload->block);
}

std::optional<Bytes> IMDravTool::dataReq_AddOfflineWithMsg(const std::string& text,
                                                           const std::string& userID,
                                                           const std::string& userName,
                                                           std::uint32_t time) {
  const std::uint32_t receiver = u32FromDecimalText(userID);
  auto payload = compressedPayload(text, receiver, time);
  if (!payload) return std::nullopt;
  return IMChatFrames::offline(myId(), SrvCheckNum_, time, receiver, userName, payload->length,
                               payload->block);
}

std::optional<Bytes> IMDravTool::msgReceivedDataWithOtherInfo(const Bytes& trailer,
                                                              std::uint32_t senderId) {
  const Person sender =
      IMFMDBTool::instance().queryFriendInfoWithUserID(signedText(senderId), str_userId_);
  const std::uint32_t address = u32FromDecimalText(sender.userIP.value_or("0"));
  auto compressed = IMHelperTool::encodeSendData(trailer);
  if (!compressed) return std::nullopt;
  return IMChatFrames::receipt(myId(), senderId, address, *compressed);
}

void IMDravTool::msgReceivedActionWithOtherInfo(const Bytes& trailer, std::uint32_t senderId) {
  if (auto frame = msgReceivedDataWithOtherInfo(trailer, senderId))
    tcpClient_->sendMsgWithData(*frame);
}

std::optional<Bytes> IMDravTool::storeReceived(std::uint32_t sender, std::uint32_t payloadLength,
                                               const Bytes& compressed, int sendStatus) {
  auto payload = IMHelperTool::decodeRecData(compressed);
  if (!payload || payload->size() != payloadLength) return std::nullopt;
  auto opened = IMChatPayload::open(*payload);
  if (!opened) return std::nullopt;
  IMHelperTool::msgSoundPlayBeep();
  ChatBean message;
  message.myID = str_userId_;
  message.userID = signedText(sender);
  message.senderTag = kReceived;
  message.msgTime = IMHelperTool::nowTimeStr();
  message.msgContentData = std::move(opened->content);
  message.readTag = 0;
  message.sendStatusTag = sendStatus;
  auto& store = IMFMDBTool::instance();
  storeChat([&] {
    store.addUserDetailMsg(message);
    store.updateUserDetailMsgStatusWithMyId(str_userId_);
  });
  return std::move(opened->trailer);
}

void IMDravTool::storeChat(const std::function<void()>& writes) {
  auto& store = IMFMDBTool::instance();
  store.transaction(writes);
  if (store.newlyOutOfSpace()) platform::Toast::showInfo(kNotSavedText);
}

void IMDravTool::dataRsp_QueryInLineFriendDetailInfo(const IMChatMessage& message) {
  auto trailer =
      storeReceived(message.routing.sender, message.payloadLength, message.compressed, kDelivered);
  if (!trailer) return;
  msgReceivedActionWithOtherInfo(*trailer, message.routing.sender);
  reportStatus(imstatus::kChatReceived);
}

void IMDravTool::dataRsp_QueryInLineFriendDetailInfo(const IMChatReceipt& receipt) {
  auto trailer = IMHelperTool::decodeRecData(receipt.compressed);
  if (!trailer || trailer->size() != IMChatPayload::kTrailerSize) return;
  // The message is found by its partner and its second.
  ChatBean delivered;
  delivered.myID = str_userId_;
  delivered.userID = signedText(receipt.routing.sender);
  delivered.msgTime = signedText(getU32(trailer->data() + 4));
  delivered.sendStatusTag = kDelivered;
  IMFMDBTool::instance().updateUserDetailMsgStatus(delivered);
  reportStatus(imstatus::kChatReceipt);
}

void IMDravTool::dataRsp_ReceiveOffLineMsgWithData(const IMOfflineChatMessage& message) {
  if (!storeReceived(message.routing.sender, message.payloadLength, message.compressed,
                     kSentOffline))
    return;
  reportStatus(imstatus::kChatReceived);
}

void IMDravTool::reportStatus(int code, const std::optional<Bytes>& data,
                              const std::optional<std::string>& text) {
  if (auto delegate = statusIMDelegate()) delegate->statusForIM(code, data, text);
}

void IMDravTool::stop(std::shared_ptr<platform::Timer>& timer) {
  if (timer) timer->invalidate();
  timer.reset();
}

}  // namespace varsk
