#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/database/SqliteConnection.h"
#include "im/AlertMsgBean.h"
#include "im/ChatBean.h"
#include "im/Person.h"
#include "platform/foundation/JsonFwd.h"
#include "platform/foundation/Timer.h"

namespace varsk {

// The IM store: friends, friend-request notices, chat messages and friends' head images, in four
// tables of the app's database file. It keeps its own connection and never touches the other
// tables of the file. Every row carries the logged-in account's IM id (myid), so accounts can
// share the file. Failures are not reported: a failed statement changes nothing and a failed
// query gives an empty list or an absent value. A NULL text column reads as an absent value.
// Main thread only.
//
// A chat message the file does not take (a full disk) is held in memory, read and marked with the
// stored ones as the newest of its conversation, and written as soon as the file takes writes
// again: ahead of the next message, on a timer that tries again with a growing delay while any
// are held, and when the app goes to the background or quits (storeHeld).
class IMFMDBTool {
 public:
  static constexpr char kFileName[] = "MyDatabase.db";
  // The table of chat messages.
  static constexpr char kMessageTable[] = "userdetailmsg";

  // The shared store on "MyDatabase.db" in the sandbox's Documents; made on first use, and
  // opened again when the sandbox moves to another home.
  static IMFMDBTool& instance();
  // The shared store if it was made, else null: what the app's end asks without opening a file.
  static IMFMDBTool* ifMade();

  // Messages held in memory at most; beyond, the oldest go, from the chat as from the store.
  static constexpr std::size_t kMaxUnsaved = 10000;
  // While messages are held, storing them is tried again after kRetryFirstSeconds, the delay
  // doubling each time up to kRetryMaxSeconds.
  static constexpr double kRetryFirstSeconds = 5;
  static constexpr double kRetryMaxSeconds = 320;

  // Opens (creating when missing) the file and the four tables. When the file cannot be opened
  // every later statement does nothing; when that was for lack of space, storing a message
  // tries again, at most every kReopenSeconds.
  explicit IMFMDBTool(const std::filesystem::path& path);
  ~IMFMDBTool();
  IMFMDBTool(const IMFMDBTool&) = delete;
  IMFMDBTool& operator=(const IMFMDBTool&) = delete;

  static constexpr double kReopenSeconds = 5;

  bool isOpen() const { return db_ != nullptr; }
  // The open connection, or null: for what the operations below do not cover (tests cap the
  // file's size with it).
  SqliteConnection* connection() { return db_.get(); }

  // Runs the store's writes in `work` as one transaction, so that a crash leaves all of them or
  // none, and they reach the disk together: when one of them fails, none is kept. Operations
  // that write several rows do this themselves; the IM client groups the writes of one message
  // with it. Called inside another, the work joins the outer one. True when written.
  bool transaction(const std::function<void()>& work);

  // Whether the file has no room: the last write failed for lack of space, or the file could
  // not even be opened for it.
  bool outOfSpace() const;
  // Whether the file could not be opened for lack of space, so that nothing stored can be read.
  bool unreadableForSpace() const { return !db_ && openLackedSpace_; }
  // True once when chat messages start being held in memory for lack of space, and again only
  // after they have all been stored: when to tell the player that messages are not being saved.
  bool newlyOutOfSpace();
  // Chat messages held in memory for want of room in the file.
  std::size_t unsavedCount() const { return unsaved_.size(); }
  // Writes the held messages now, opening the file again if it could not be opened; true when
  // none is left held. Inside a transaction it leaves them to the transaction's end.
  bool storeHeld();

  // Friends (table myfriend).
  // Replaces every friend row of the account with the list.
  void insertFriendDataWithData(const std::vector<Person>& list, const std::string& myID);
  int queryFriendExist(const Person& person);
  // Stores the friend, replacing a row of the same pair; the conversation is kept.
  void addMyFriend(const Person& person);
  // Removes the friend and the whole conversation with them.
  void deleteMyFriend(const Person& person);
  void updateMyFriend(const Person& person);
  std::optional<std::string> queryFriendName(const Person& person);
  std::optional<std::string> queryFriendNameWithMyID(const std::string& myID,
                                                     const std::string& userID);
  // The last matching row; a Person with every property absent when there is none.
  Person queryFriendInfoWithUserID(const std::string& userID, const std::string& myID);
  std::vector<Person> queryFriendAllDataWithMyId(const std::string& myID);
  // Friends whose name contains the key, taken literally (% and _ match only themselves);
  // presence judged by the stored address.
  std::vector<Person> queryFriendAllDataWithMyId(const std::string& myID,
                                                 const std::string& keyStr);
  std::vector<Person> queryInLineFriendAllDataWithMyId(const std::string& myID);

  // Friend-request notices (table alertmsg), lists newest first.
  void addAlertMsg(const AlertMsgBean& msg);
  std::vector<AlertMsgBean> queryAlertMsgWithMyId(const std::string& myID);
  std::vector<AlertMsgBean> queryAllAlertMsgWithMyId(const std::string& myID);
  void updateAlertMsg(const AlertMsgBean& msg);
  void deleteAlertMsg(const AlertMsgBean& msg);

  // Chat messages (table userdetailmsg). A message the file does not take is held in memory
  // (msgID from kUnsavedIdBase on) until the file takes it.
  static constexpr int kUnsavedIdBase = 1 << 30;
  void addUserDetailMsg(const ChatBean& msg);
  // Up to 10 messages, newest first, after skipping the newest `pageStart`.
  std::vector<ChatBean> queryAllUserDetailMsgWithMyId(const std::string& myID,
                                                      const std::string& userID, int pageStart);
  std::vector<ChatBean> queryUserDetailMsgUnReadWithMyId(const std::string& myID,
                                                         const std::string& userID);
  std::vector<ChatBean> chatOfflineMsgWithMyID(const std::string& myID);
  // Marks read, or delivered, every message of the account with the bean's partner sent in the
  // bean's second.
  void updateUserDetailMsg(const ChatBean& msg);
  void updateUserDetailMsgStatus(const ChatBean& msg);
  // Every message of the account still sending becomes failed.
  void updateUserDetailMsgStatusWithMyId(const std::string& myID);
  // Marks read the messages with the partner from `fromMsgID` on (what a chat shows), in one
  // statement.
  void updateUserDetailMsgReadWithMyId(const std::string& myID, const std::string& userID,
                                       int fromMsgID);
  void deleteUserMsgDetailWithUserID(const std::string& userID, const std::string& myID);
  // One dictionary per conversation partner, the partner with the newest message first:
  // "userId", "userName" ("匿名" without a friend row), "msgNum" (unread received messages)
  // and "msgStr" (the newest message's text, or "消息已发送").
  std::vector<platform::Json> queryUserDetailMsgWithMyId(const std::string& myID);

  // Head images (table userheadimg), one row per user id.
  void addUserHeadImg(const std::string& userID, const std::string& imgStr);
  // The address, or the empty text when there is none.
  std::string queryUserHeadImg(const std::string& userID);

 private:
  using Value = SqliteConnection::Value;
  using Row = SqliteConnection::Row;

  // Without an open connection these do nothing; a failed write fails the transaction it is in.
  void run(const char* sql, const std::vector<Value>& values);
  // After a failed opening for lack of space, opens the file again when kReopenSeconds passed,
  // or at once.
  void reopenIfDue(bool atOnce = false);
  void insertChat(const ChatBean& message);
  // In a transaction: the held messages written ahead of what it adds, once.
  void writeHeld();
  // The transaction's end for the messages it wrote: stored, or held.
  void settleHeld(bool written);
  // While messages are held, the next try to store them; none held, no timer.
  void armRetry();
  void heldGone();
  // Messages in memory (kept, and being written in the transaction going on) of one
  // conversation, or of the account when `userID` is absent.
  template <typename Each>
  void forEachUnsaved(const std::string& myID, const std::optional<std::string>& userID, Each each);
  void keepUnsaved(std::vector<ChatBean> messages);
  void forgetUnsaved(const std::optional<std::string>& myID,
                     const std::optional<std::string>& userID);
  bool select(const char* sql, const std::vector<Value>& values,
              const std::function<void(const Row&)>& eachRow, std::size_t maxRows = SIZE_MAX);
  void insertFriendRow(const Person& person);
  std::vector<Person> queryPersons(const char* sql, const std::vector<Value>& values);
  std::vector<AlertMsgBean> queryAlerts(const char* sql, const std::vector<Value>& values);
  std::vector<ChatBean> queryChats(const char* sql, const std::vector<Value>& values,
                                   bool withSendStatus, std::size_t maxRows = SIZE_MAX);

  std::filesystem::path path_;
  std::unique_ptr<SqliteConnection> db_;
  bool openLackedSpace_ = false;
  double nextOpen_ = 0;
  bool keptForSpace_ = false;
  bool toldOutOfSpace_ = false;
  int depth_ = 0;
  bool writeFailed_ = false;
  // Set while work runs that its transaction could not take: its writes are not tried.
  bool unwritable_ = false;
  // Oldest first. Messages added in the transaction going on wait in `writing_` until it is
  // committed, and join the held ones when it is not; the held ones stay held until it is
  // committed (`heldWriting_`: they were written in it).
  std::deque<ChatBean> unsaved_;
  std::vector<ChatBean> writing_;
  bool heldWriting_ = false;
  int nextUnsavedId_ = kUnsavedIdBase;
  platform::ScopedTimer retry_;
  double retryDelay_ = kRetryFirstSeconds;
};

}  // namespace varsk
