#pragma once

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

namespace varsk {

// The IM store: friends, friend-request notices, chat messages and friends' head images, in four
// tables of the app's database file. It keeps its own connection and never touches the other
// tables of the file. Every row carries the logged-in account's IM id (myid), so accounts can
// share the file. Failures are not reported: a failed statement changes nothing and a failed
// query gives an empty list or an absent value. A NULL text column reads as an absent value.
// Main thread only.
class IMFMDBTool {
 public:
  static constexpr char kFileName[] = "MyDatabase.db";

  // The shared store on "MyDatabase.db" in the sandbox's Documents; made on first use, and
  // opened again when the sandbox moves to another home.
  static IMFMDBTool& instance();

  // Opens (creating when missing) the file and the four tables. When the file cannot be opened
  // every later statement does nothing.
  explicit IMFMDBTool(const std::filesystem::path& path);
  ~IMFMDBTool();
  IMFMDBTool(const IMFMDBTool&) = delete;
  IMFMDBTool& operator=(const IMFMDBTool&) = delete;

  bool isOpen() const { return db_ != nullptr; }

  // Runs the store's writes in `work` as one transaction, so that a crash leaves all of them or
  // none, and they reach the disk together. Operations that write several rows do this
  // themselves; the IM client groups the writes of one message with it.
  void transaction(const std::function<void()>& work);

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

  // Chat messages (table userdetailmsg).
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

  // Without an open connection these do nothing.
  void run(const char* sql, const std::vector<Value>& values);
  bool select(const char* sql, const std::vector<Value>& values,
              const std::function<void(const Row&)>& eachRow, std::size_t maxRows = SIZE_MAX);
  void insertFriendRow(const Person& person);
  std::vector<Person> queryPersons(const char* sql, const std::vector<Value>& values);
  std::vector<AlertMsgBean> queryAlerts(const char* sql, const std::vector<Value>& values);
  std::vector<ChatBean> queryChats(const char* sql, const std::vector<Value>& values,
                                   bool withSendStatus);

  std::unique_ptr<SqliteConnection> db_;
};

}  // namespace varsk
