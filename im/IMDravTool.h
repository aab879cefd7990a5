#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "im/IMStatusDelegate.h"
#include "im/Person.h"
#include "platform/foundation/Subscription.h"
#include "shared/im/IMServerEvent.h"
#include "shared/im/IMWire.h"

namespace platform {
class Timer;
}

namespace varsk {

class SocketGCDTCPClient;
class SocketGCDUDPClient;

// What became of a friend operation or a chat message handed to the IM client.
enum class IMSendResult {
  Sent,            // written on the link
  AlreadyFriends,  // nothing sent: the store has the user as a friend (status 13 says so)
  NotConnected,    // nothing written: there is no connection; a chat message is stored failed
  NotAFriend,      // a chat message to someone the store has no friend row for: nothing kept
  Invalid,         // an empty or too long text, or a reply or record too short to build from
};

// What a screen tells the player when a friend operation could not go out for want of a link.
inline constexpr const char* kIMNotConnectedText = "网络错误";

// The IM client: holds the IM account, finds the IM server, logs in, keeps the account's
// friend list in the IM store, keeps the connection alive, follows the server's session
// notices and logs out; finds players by nickname, asks, answers and deletes friends, and
// sends and receives chat messages, keeping all of it in the IM store. Every step is reported
// to one status delegate, the IM screen that appeared last. The app has one, sharedInstance(),
// whose links are the shared TCP and UDP clients; make() gives further independent clients
// with links of their own (a second player on one device, as tests need). Main loop only.
class IMDravTool : public std::enable_shared_from_this<IMDravTool> {
 public:
  // How the current start was made: with repeating timers, or one shot.
  static constexpr int kLinkWithTimers = 1;
  static constexpr int kLinkOnce = 2;
  // The lookup and the connect are repeated this often until they are answered.
  static constexpr double kLookupInterval = 3.0;
  static constexpr double kConnectInterval = 3.0;
  // A restart of the link waits until this long after the last lookup, doubled for every
  // restart in a row whose link did not stand (kLinkStoodSeconds), up to kMaxRestartWait.
  static constexpr double kMaxRestartWait = 96.0;
  // A head-image request that fails is asked again after this long, at most this often.
  static constexpr double kHeadImageRetryDelay = 10.0;
  static constexpr int kHeadImageRetries = 3;
  // Ids per head-image request: the first one is led by the account's own id.
  static constexpr std::size_t kHeadImageBatch = 20;
  // Shown once when the store has no room for a chat message (the chat still shows it).
  static constexpr const char* kNotSavedText = "消息保存失败，请清理手机存储空间!";

  static IMDravTool& sharedInstance();
  // A client with links of its own, independent of the shared one.
  static std::shared_ptr<IMDravTool> make();

  ~IMDravTool();
  IMDravTool(const IMDravTool&) = delete;
  IMDravTool& operator=(const IMDravTool&) = delete;

  SocketGCDTCPClient& tcpClient() { return *tcpClient_; }
  SocketGCDUDPClient& udpClient() { return *udpClient_; }

  // Held weakly: a screen that goes away stops hearing reports.
  std::shared_ptr<IMStatusDelegate> statusIMDelegate() const { return statusIMDelegate_.lock(); }
  void setStatusIMDelegate(std::weak_ptr<IMStatusDelegate> delegate) {
    statusIMDelegate_ = std::move(delegate);
  }

  // Keeps the IM session's ticket, user id and account name and starts the session; progress
  // and failures go to the status delegate only.
  void createAccountWithST(const std::string& st, const std::string& userId,
                           const std::string& userName);
  // Whether a refused login is followed by a fresh login that has not run yet: the refusal
  // (status 5) is then not the last word.
  bool freshLoginPending() const { return freshLoginPending_; }

  // Friend operations. A request is built (and its status reported) only when it can be
  // written: without a connection nothing is sent or stored and the result says so.
  IMSendResult searchFriendInfoWithUserName(const std::string& nickname);
  // The search reply as status 12 delivered it.
  IMSendResult addFriendActionWithData(const Bytes& searchReply);
  // The userData of a friend-request notice; 0 agrees, 1 refuses.
  IMSendResult addedFriendReturnWithData(const Bytes& requestData, int isAdd);
  // The stored friend stays until the server's result arrives.
  IMSendResult deleteFriendAction(const Person& person);

  // Chat: a text of 1 to 150 UTF-16 units to a stored friend, online or kept by the server for
  // an offline one. The message is stored (failed when there is no connection) and reported
  // before it goes out.
  IMSendResult queryInfoWithMsgStr(const std::string& text, const std::string& personID);
  // Builds and sends the receipt for a received message's trailer.
  void msgReceivedActionWithOtherInfo(const Bytes& trailer, std::uint32_t senderId);

  // Sends the logout frame on a live connection, then cuts the link and stops its timers.
  // Safe without a session or a connection; the credentials are kept.
  void loginOutAction();

  // A refused login ends its connection. The first refusal since the app started the client
  // (or since a login last succeeded) logs the saved account in again for a new ticket and
  // starts over with it; a second one leaves the client stopped, to be started again by the
  // app. A stale ticket (the account logged in again elsewhere, a login whose record the disk
  // could not keep) is refused this way.
  void freshLogin();

  // The links: the lookup repeated until answered, then the connect and login repeated until
  // the login reply. Starts with a lookup at once.
  void startUDPSocket();
  // Starts the links again after the link ended (or the server asked for a new login): never
  // sooner than one lookup interval after the last lookup, and later still while restarts keep
  // failing, so that a server that drops every connection, before or after its login reply,
  // is not hammered. `linkStood`: the link that ended had been logged in for a while, which
  // ends the run of failures.
  void reStartUDPSocket(bool linkStood);
  // The wait between the last lookup and the next restart's lookup, after `failures` restarts
  // in a row.
  static double restartWait(int failures);
  void udpConnectToSocket();
  // One lookup and one connect, without timers.
  void reLinkSocket();
  void dataRsp_LBSWithData(const IMLookupReply& reply);
  void startTCPSocketWithHost(const std::string& host, std::uint16_t port);
  void TCPConnectToSocket(const std::string& host, std::uint16_t port);

  // Dispatchers: one whole TCP frame, one lookup datagram.
  void checkTCPRspWithData(const Bytes& frame);
  void checkUDPRspWithData(const Bytes& datagram);

  // Request frames; some report a status while they are built.
  Bytes dataReq_LBS();
  Bytes dataReq_Login();
  Bytes dataReq_LoginOut();
  Bytes dataReq_FriendList();
  Bytes dataReq_EndGetFriend();
  Bytes dataReq_KeepAlive();
  Bytes dataReq_QueryFriendInfoWithName(const std::string& nickname);
  // Nothing when the reply is too short to copy the wanted user from.
  std::optional<Bytes> dataReq_addFriendWithData(const Bytes& searchReply);
  // Nothing when the data holds no whole request record; agreeing stores the asker first.
  std::optional<Bytes> dataReq_addFriendReturnInfoWithData(const Bytes& requestData, int isAdd);
  Bytes dataReq_DeleteFriendWithPerson(const Person& person);
  Bytes dataReq_ModifyWithUserId(std::uint32_t userId);
  // Chat frames; nothing when the payload does not compress into the codec's area.
  std::optional<Bytes> dataReq_QueryInLineFriendDetailInfoWithMsg(const std::string& text,
                                                                  const std::string& userID,
                                                                  const std::string& targetIP,
                                                                  std::uint32_t time);
  std::optional<Bytes> dataReq_AddOfflineWithMsg(const std::string& text, const std::string& userID,
                                                 const std::string& userName, std::uint32_t time);
  // The receipt; the sender's address comes from the store (0 when it is not stored).
  std::optional<Bytes> msgReceivedDataWithOtherInfo(const Bytes& trailer, std::uint32_t senderId);

  // Server frames of the session.
  void dataRsp_LoginWithData(const IMLoginReply& reply);
  void dataRsp_FriendListWithData(const IMFriendListPage& page);
  void dataRsp_KeepAliveWithData(const IMKeepAliveReply& reply);
  void dataRsp_FriendStatusChangeWithData(const IMFriendStatus& notice);
  void dataRsp_ReLoginWithData(const IMReLogin& notice);
  void dataRsp_SysMsgWithData(const IMSystemMessage& message);
  void dataRsp_CommMsgWithData(const IMCommonMessage& message);
  void dataRsp_KickUserWithData(const IMKicked& notice);
  void dataRsp_getMsgNotfication(const IMNotification& notice);

  // Server frames of the friend operations.
  void dataRsp_QueryFriendInfoWithData(const IMSearchReply& reply);
  void dataRsp_addedFriendWithData(const IMFriendRequest& request);
  void dataRsp_addFriendResultWithData(const IMFriendRequestResult& result);
  void dataRsp_DeleteFriendWithData(const IMDeleteFriendResult& result);
  void dataRsp_DeleteMeWithData(const IMFriendDeletedMe& notice);

  // Server frames of the chat: a message or a receipt from an online friend, a message kept
  // while offline. One whose payload does not open is dropped without a word.
  void dataRsp_QueryInLineFriendDetailInfo(const IMChatMessage& message);
  void dataRsp_QueryInLineFriendDetailInfo(const IMChatReceipt& receipt);
  void dataRsp_ReceiveOffLineMsgWithData(const IMOfflineChatMessage& message);

  // 0 does nothing; 1 closes a received list (fetching head images first); 2 closes an empty
  // one.
  void endGetFriendsListWithType(int type);
  // Fetches and stores the head images of a comma-separated list of IM ids.
  void getUserListHeadWithStr(const std::string& userIds);
  void EndGetFriendListAction();

  const std::string& str_ST() const { return str_ST_; }
  const std::string& str_userId() const { return str_userId_; }
  const std::string& str_userName() const { return str_userName_; }
  std::uint32_t SrvCheckNum() const { return SrvCheckNum_; }
  void setSrvCheckNum(std::uint32_t value) { SrvCheckNum_ = value; }
  std::uint32_t ClientCheckNum() const { return ClientCheckNum_; }
  void setClientCheckNum(std::uint32_t value) { ClientCheckNum_ = value; }
  const std::vector<Person>& friendListAry() const { return friendListAry_; }
  int IMSendChatMsgId() const { return IMSendChatMsgId_; }
  void setIMSendChatMsgId(int value) { IMSendChatMsgId_ = value; }
  int sokcetLinkType() const { return sokcetLinkType_; }
  void setSokcetLinkType(int type) { sokcetLinkType_ = type; }
  const std::shared_ptr<platform::Timer>& udpConnectTimer_udp() const {
    return udpConnectTimer_udp_;
  }
  const std::shared_ptr<platform::Timer>& udpConnectTimer_tcp() const {
    return udpConnectTimer_tcp_;
  }
  // When the last lookup went out (platform clock); nothing before the first.
  const std::optional<double>& lastLookupAt() const { return lastLookupAt_; }

 private:
  IMDravTool() = default;
  void startSession(const std::string& st, const std::string& userId, const std::string& userName);
  // Whether the saved login can be run again for the IM session.
  static bool canLogInAgain();
  // The shared client logs out whenever a session ends (notifications::kSessionEnded).
  void listenForSessionEnd();
  void reportStatus(int code, const std::optional<Bytes>& data = std::nullopt,
                    const std::optional<std::string>& text = std::nullopt);
  std::uint32_t myId() const;
  void requestHeadImages(const std::string& userIds, int attempt);
  bool connected() const;
  // Stores a notice for the friend-request list.
  void storeNotice(const char* type, const char* reasonFormat, const std::string& name,
                   const std::optional<Bytes>& userData = std::nullopt);
  // The payload of a chat message, compressed; every message built counts in IMSendChatMsgId.
  struct CompressedPayload {
    std::uint32_t length = 0;  // before compression
    Bytes block;
  };
  std::optional<CompressedPayload> compressedPayload(const std::string& text,
                                                     std::uint32_t receiver, std::uint32_t time);
  // A received message's payload opened and stored; its trailer, or nothing when it is dropped.
  std::optional<Bytes> storeReceived(std::uint32_t sender, std::uint32_t payloadLength,
                                     const Bytes& compressed, int sendStatus);
  // Stores the writes of one chat message; tells the player when the store has just run out
  // of room.
  static void storeChat(const std::function<void()>& writes);
  static void stop(std::shared_ptr<platform::Timer>& timer);
  // The lookups of a start, the first one after `delay` seconds (0: at once).
  void startLookups(double delay);
  void startLookupTimer();

  std::weak_ptr<IMStatusDelegate> statusIMDelegate_;
  std::shared_ptr<SocketGCDTCPClient> tcpClient_;
  std::shared_ptr<SocketGCDUDPClient> udpClient_;
  std::string str_ST_;
  std::string str_userId_;
  std::string str_userName_;
  std::uint32_t SrvCheckNum_ = 0;
  std::uint32_t ClientCheckNum_ = 0;
  std::vector<Person> friendListAry_;
  int IMSendChatMsgId_ = 0;
  int sokcetLinkType_ = 0;
  std::shared_ptr<platform::Timer> udpConnectTimer_udp_;
  std::shared_ptr<platform::Timer> udpConnectTimer_tcp_;
  std::optional<double> lastLookupAt_;
  // The restarts in a row since a link last stood.
  int failedRestarts_ = 0;
  // The fresh login after a refusal: used since the last start by the app or the last
  // successful login, and not run yet.
  bool freshLoginUsed_ = false;
  bool freshLoginPending_ = false;
  platform::Subscription sessionEndObserver_;
};

}  // namespace varsk
