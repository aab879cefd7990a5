#include "im/IMDravTool.h"

#include <variant>

#include "app/kit/Notifications.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "im/IMFMDBTool.h"
#include "im/IMHelperTool.h"
#include "im/SocketGCDTCPClient.h"
#include "im/SocketGCDUDPClient.h"
#include "im/protocol/IMFrameBuilder.h"
#include "im/protocol/IMFrameDispatcher.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"

namespace varsk {

namespace {
// The records of a login, in the order the session clear removes them.
constexpr const char* kOnlineFormat = "%s,在线";
constexpr const char* kOfflineFormat = "%s,离线";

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
}  // namespace

IMDravTool& IMDravTool::sharedInstance() {
  // The main loop outlives the shared client, whose sockets live on it.
  platform::RunLoop::main();
  static const std::shared_ptr<IMDravTool> instance = make();
  return *instance;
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
  str_ST_ = st;
  str_userId_ = userId;
  str_userName_ = userName;
  startUDPSocket();
}

void IMDravTool::startUDPSocket(bool lookUpAtOnce) {
  sokcetLinkType_ = kLinkWithTimers;
  udpClient_->setLbsData(dataReq_LBS());
  // The next lookup answer starts a new series of connects; the old one must not go on.
  stop(udpConnectTimer_tcp_);
  stop(udpConnectTimer_udp_);
  udpConnectTimer_udp_ = platform::Timer::scheduled(kLookupInterval, true,
                                                    [weak = weak_from_this()](platform::Timer&) {
                                                      if (auto self = weak.lock())
                                                        self->udpConnectToSocket();
                                                    });
  if (!lookUpAtOnce) return;
  auto timer = udpConnectTimer_udp_;
  timer->fire();
}

void IMDravTool::udpConnectToSocket() { udpClient_->socketStartConnect(); }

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
        kConnectInterval, true, [weak = weak_from_this(), host, port](platform::Timer&) {
          if (auto self = weak.lock()) self->TCPConnectToSocket(host, port);
        });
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
                 // Friend operations and chat have handlers of their own.
                 [](const auto&) {},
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
    // Parked: connected, nothing more sent until the link restarts or the client is started.
    reportStatus(imstatus::kLoginRefused);
    return;
  }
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
        for (const auto& item : content) {
          std::string id = platform::jsonText(item, "id");
          if (!id.empty())
            IMFMDBTool::instance().addUserHeadImg(id, platform::jsonText(item, "img"));
        }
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
  // The old connection stays until the new connect replaces it.
  startUDPSocket();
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

void IMDravTool::reportStatus(int code, const std::optional<Bytes>& data,
                              const std::optional<std::string>& text) {
  if (auto delegate = statusIMDelegate()) delegate->statusForIM(code, data, text);
}

void IMDravTool::stop(std::shared_ptr<platform::Timer>& timer) {
  if (timer) timer->invalidate();
  timer.reset();
}

}  // namespace varsk
