#include "im/IMFMDBTool.h"

#include <algorithm>
#include <mutex>

#include <SQLiteCpp/SQLiteCpp.h>
#include <SQLiteCpp/Transaction.h>

#include "im/protocol/IMWire.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"

namespace varsk {

namespace {

constexpr const char* kTables[][2] = {
    {"myfriend",
     "create table myfriend(ids integer primary key autoincrement not null unique,myid text not "
     "null,groupname text not null,checksum text,userid text not null,username text not "
     "null,userstatus text,userip text,attribute text,status integer)"},
    {"alertmsg",
     "create table alertmsg(msgid integer primary key autoincrement not null unique,myid text not "
     "null,username text not null,userdata blob,msgtime text not null,msgreason text not "
     "null,msgtype text not null,readtag text not null)"},
    {"userdetailmsg",
     "create table userdetailmsg(ids integer primary key autoincrement not null unique,myid text "
     "not null,userid text not null,sendertag integer not null,msgtime text not "
     "null,msgcontentdata "
     "blob,readtag integer not null,sendstatustag integer not null)"},
    {"userheadimg",
     "create table userheadimg(ids integer primary key autoincrement not null unique,userid text "
     "not null,userimg text)"},
};

constexpr char kInsertFriend[] =
    "insert into myfriend (myid, groupname, checksum, userid, username, userstatus, userip, "
    "attribute, status) values(?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kDeleteFriendsOfAccount[] = "delete from myfriend where myid = ?";
constexpr char kDeleteFriend[] = "delete from myfriend where myid = ? and userid = ?";
constexpr char kCountFriend[] =
    "select count(*) as 'count' from myfriend where myid = ? and userid = ?";
constexpr char kUpdateFriend[] =
    "update myfriend set userstatus = ?, userip = ? where myid = ? and userid = ?";
constexpr char kFriendName[] = "select username from myfriend where myid = ? and userid = ?";
constexpr char kFriendInfo[] = "select * from myfriend where myid = ? and userid = ?";
constexpr char kFriendsOfAccount[] = "select * from myfriend where myid = ? and status = ?";
// The key is bound as a LIKE pattern with its own wildcards escaped, so it is matched literally.
constexpr char kFriendSearch[] =
    "select * from myfriend where myid = ? and status = ? and username like ? escape '\\'";

constexpr char kInsertAlert[] =
    "insert into alertmsg (myid, username, userdata, msgtime, msgreason, msgtype, readtag) "
    "values(?, ?, ?, ? ,?, ?, ?)";
constexpr char kAlertsByReadTag[] = "select * from alertmsg where myid = ? and readtag = ?";
constexpr char kAllAlerts[] = "select * from alertmsg where myid = ?";
constexpr char kUpdateAlert[] = "update alertmsg set readtag = ? where myid = ? and msgid = ?";
constexpr char kDeleteAlert[] = "delete from alertmsg where myid = ? and msgid = ?";

constexpr char kInsertChat[] =
    "insert into userdetailmsg (myid, userid, sendertag, msgtime, msgcontentdata, readtag, "
    "sendstatustag) values(?, ?, ?, ? ,?, ?, ?)";
constexpr char kChatPage[] =
    "select * from userdetailmsg where myid = ? and userid = ? order by ids desc limit ?,10";
constexpr char kChatsUnreadFrom[] =
    "select * from userdetailmsg where myid = ? and userid = ? and readtag = ? and sendertag = ?";
constexpr char kChatsBySenderAndRead[] =
    "select * from userdetailmsg where myid = ? and readtag = ? and sendertag = ?";
// A second can hold messages of several conversations: the partner picks the right ones.
constexpr char kMarkChatRead[] =
    "update userdetailmsg set readtag = ? where myid = ? and userid = ? and msgtime = ?";
constexpr char kMarkChatDelivered[] =
    "update userdetailmsg set sendstatustag = ? where myid = ? and userid = ? and msgtime = ?";
constexpr char kChatsSending[] =
    "select ids from userdetailmsg where myid = ? and sendstatustag = 0";
constexpr char kMarkChatFailed[] = "update userdetailmsg set sendstatustag = 2 where ids = ?";
constexpr char kDeleteConversation[] = "delete from userdetailmsg where myid = ? and userid = ?";
// Partners ordered by their newest message.
constexpr char kPartners[] =
    "select userid from userdetailmsg where myid = ? group by userid order by max(ids) desc";
constexpr char kUnreadCount[] =
    "select count(*) as 'count' from userdetailmsg where myid = ? and userid = ? and readtag = ? "
    "and sendertag = ?";
constexpr char kNewestContent[] =
    "select msgcontentdata from userdetailmsg where myid = ? and userid = ? order by ids desc";

constexpr char kDeleteHeadImg[] = "delete from userheadimg where userid = ?";
constexpr char kInsertHeadImg[] = "insert into userheadimg (userid, userimg) values(?, ?)";
constexpr char kHeadImg[] = "select userimg from userheadimg where userid = ?";

constexpr int kFriendRowStatus = 1;
constexpr int kSentByMe = 1;
constexpr int kReceived = 2;
constexpr std::size_t kPreviewArea = 1024;
constexpr char kAnonymous[] = "匿名";
constexpr char kMessageSent[] = "消息已发送";

void bindText(SQLite::Statement& st, int index, const std::optional<std::string>& text) {
  if (text)
    st.bind(index, *text);
  else
    st.bind(index);
}

void bindBlob(SQLite::Statement& st, int index, const std::optional<Bytes>& bytes) {
  // A present but empty buffer stays an empty blob, not NULL.
  static const std::uint8_t kEmpty = 0;
  if (!bytes)
    st.bind(index);
  else
    st.bind(index, bytes->empty() ? &kEmpty : bytes->data(), static_cast<int>(bytes->size()));
}

std::optional<std::string> textColumn(const SQLite::Statement& row, const char* name) {
  SQLite::Column column = row.getColumn(name);
  if (column.isNull()) return std::nullopt;
  return column.getString();
}

std::optional<Bytes> blobColumn(const SQLite::Statement& row, const char* name) {
  SQLite::Column column = row.getColumn(name);
  if (column.isNull()) return std::nullopt;
  const auto* data = static_cast<const std::uint8_t*>(column.getBlob());
  int size = column.getBytes();
  if (data == nullptr || size <= 0) return Bytes();
  return Bytes(data, data + size);
}

// LIKE pattern for "contains the key", with \, % and _ of the key escaped.
std::string containsPattern(const std::string& key) {
  std::string pattern = "%";
  for (char c : key) {
    if (c == '\\' || c == '%' || c == '_') pattern.push_back('\\');
    pattern.push_back(c);
  }
  pattern.push_back('%');
  return pattern;
}

// The text of a message preview: the content as it would sit in a zero-filled 1024-byte area,
// read as UTF-16 units up to the first zero unit; longer content is cut at the area's end.
std::string previewText(const Bytes& content) {
  return readUtf16Field(content.data(), std::min(content.size(), kPreviewArea));
}

void logFailure(const char* what, const std::exception& e) {
  platform::log(std::string("IMFMDBTool: ") + what + ": " + e.what());
}

std::filesystem::path sharedPath() {
  return platform::Sandbox::documents() / IMFMDBTool::kFileName;
}

struct Shared {
  std::mutex mutex;
  std::unique_ptr<IMFMDBTool> store;
  std::filesystem::path path;
};

Shared& shared() {
  static Shared s;
  return s;
}

}  // namespace

class IMFMDBTool::Cached {
 public:
  Cached(CacheEntry* entry, std::unique_ptr<SQLite::Statement> own)
      : entry_(entry), own_(std::move(own)) {}
  Cached(Cached&& other) noexcept : entry_(other.entry_), own_(std::move(other.own_)) {
    other.entry_ = nullptr;
  }
  Cached(const Cached&) = delete;
  Cached& operator=(const Cached&) = delete;
  ~Cached() {
    try {
      statement().reset();
    } catch (const std::exception&) {
    }
    if (entry_) entry_->inUse = false;
  }
  SQLite::Statement& statement() { return own_ ? *own_ : *entry_->statement; }
  SQLite::Statement* operator->() { return &statement(); }

 private:
  CacheEntry* entry_;
  std::unique_ptr<SQLite::Statement> own_;
};

IMFMDBTool& IMFMDBTool::instance() {
  auto& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto path = sharedPath();
  if (!s.store || s.path != path) {
    s.store.reset();
    s.store = std::make_unique<IMFMDBTool>(path);
    s.path = path;
  }
  return *s.store;
}

IMFMDBTool::IMFMDBTool(const std::filesystem::path& path) {
  platform::createPrivateFile(path);
  try {
    db_ = std::make_unique<SQLite::Database>(path.string(),
                                             SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    createTables();
  } catch (const std::exception& e) {
    logFailure("cannot open the database", e);
    cache_.clear();
    db_.reset();
  }
}

IMFMDBTool::~IMFMDBTool() {
  cache_.clear();
  db_.reset();
}

void IMFMDBTool::createTables() {
  for (const auto& table : kTables) {
    if (!db_->tableExists(table[0])) db_->exec(table[1]);
  }
}

IMFMDBTool::Cached IMFMDBTool::prepare(const char* sql) {
  auto& entry = cache_[sql];
  if (entry.inUse) return Cached(nullptr, std::make_unique<SQLite::Statement>(*db_, sql));
  if (!entry.statement) entry.statement = std::make_unique<SQLite::Statement>(*db_, sql);
  entry.statement->reset();
  entry.statement->clearBindings();
  entry.inUse = true;
  return Cached(&entry, nullptr);
}

void IMFMDBTool::run(const char* sql, const std::function<void(SQLite::Statement&)>& bind) {
  if (!db_) return;
  try {
    auto st = prepare(sql);
    bind(st.statement());
    st->exec();
  } catch (const std::exception& e) {
    logFailure("statement failed", e);
  }
}

Person IMFMDBTool::readPerson(SQLite::Statement& row) {
  Person person;
  person.myID = textColumn(row, "myid");
  person.groupName = textColumn(row, "groupname");
  person.checkSum = textColumn(row, "checksum");
  person.userID = textColumn(row, "userid");
  person.userName = textColumn(row, "username");
  person.userStatus = textColumn(row, "userstatus");
  person.userIP = textColumn(row, "userip");
  person.attribute = textColumn(row, "attribute");
  return person;
}

std::vector<Person> IMFMDBTool::queryPersons(const char* sql,
                                             const std::function<void(SQLite::Statement&)>& bind) {
  std::vector<Person> persons;
  if (!db_) return persons;
  try {
    auto st = prepare(sql);
    bind(st.statement());
    while (st->executeStep()) persons.push_back(readPerson(st.statement()));
  } catch (const std::exception& e) {
    logFailure("query failed", e);
    persons.clear();
  }
  return persons;
}

// ---- friends ----

void IMFMDBTool::insertFriendRow(const Person& person) {
  run(kInsertFriend, [&](SQLite::Statement& st) {
    bindText(st, 1, person.myID);
    bindText(st, 2, person.groupName);
    bindText(st, 3, person.checkSum);
    bindText(st, 4, person.userID);
    bindText(st, 5, person.userName);
    bindText(st, 6, person.userStatus);
    bindText(st, 7, person.userIP);
    bindText(st, 8, person.attribute);
    st.bind(9, kFriendRowStatus);
  });
}

void IMFMDBTool::insertFriendDataWithData(const std::vector<Person>& list,
                                          const std::string& myID) {
  if (!db_) return;
  // One transaction: a failure part-way leaves the old list instead of a cut one, and the
  // rows go to disk once rather than once each.
  try {
    SQLite::Transaction transaction(*db_);
    {
      auto st = prepare(kDeleteFriendsOfAccount);
      st->bind(1, myID);
      st->exec();
    }
    // A row the table refuses (a column it needs is missing) is left out; the others go in.
    for (const auto& person : list) {
      insertFriendRow(person);
    }
    transaction.commit();
  } catch (const std::exception& e) {
    logFailure("friend list not replaced", e);
  }
}

int IMFMDBTool::queryFriendExist(const Person& person) {
  if (!db_) return 0;
  try {
    auto st = prepare(kCountFriend);
    bindText(st.statement(), 1, person.myID);
    bindText(st.statement(), 2, person.userID);
    if (st->executeStep()) return st->getColumn("count").getInt();
  } catch (const std::exception& e) {
    logFailure("query failed", e);
  }
  return 0;
}

void IMFMDBTool::addMyFriend(const Person& person) {
  run(kDeleteFriend, [&](SQLite::Statement& st) {
    bindText(st, 1, person.myID);
    bindText(st, 2, person.userID);
  });
  insertFriendRow(person);
}

void IMFMDBTool::deleteMyFriend(const Person& person) {
  run(kDeleteFriend, [&](SQLite::Statement& st) {
    bindText(st, 1, person.myID);
    bindText(st, 2, person.userID);
  });
  run(kDeleteConversation, [&](SQLite::Statement& st) {
    bindText(st, 1, person.myID);
    bindText(st, 2, person.userID);
  });
}

void IMFMDBTool::updateMyFriend(const Person& person) {
  run(kUpdateFriend, [&](SQLite::Statement& st) {
    bindText(st, 1, person.userStatus);
    bindText(st, 2, person.userIP);
    bindText(st, 3, person.myID);
    bindText(st, 4, person.userID);
  });
}

std::optional<std::string> IMFMDBTool::queryFriendName(const Person& person) {
  if (!person.myID || !person.userID) return std::nullopt;
  return queryFriendNameWithMyID(*person.myID, *person.userID);
}

std::optional<std::string> IMFMDBTool::queryFriendNameWithMyID(const std::string& myID,
                                                               const std::string& userID) {
  if (!db_) return std::nullopt;
  try {
    auto st = prepare(kFriendName);
    st->bind(1, myID);
    st->bind(2, userID);
    if (st->executeStep()) return textColumn(st.statement(), "username");
  } catch (const std::exception& e) {
    logFailure("query failed", e);
  }
  return std::nullopt;
}

namespace {
// Presence as the friend list shows it: "0" stays offline, anything else is online.
void statusFromStatus(Person& person) {
  person.userStatus = person.userStatus == std::optional<std::string>("0") ? "0" : "1";
}
// Presence as the friend search shows it: judged by the stored address.
void statusFromAddress(Person& person) {
  person.userStatus = person.userIP == std::optional<std::string>("0") ? "0" : "1";
}
}  // namespace

Person IMFMDBTool::queryFriendInfoWithUserID(const std::string& userID, const std::string& myID) {
  auto persons = queryPersons(kFriendInfo, [&](SQLite::Statement& st) {
    st.bind(1, myID);
    st.bind(2, userID);
  });
  if (persons.empty()) return Person();
  Person person = persons.back();
  statusFromStatus(person);
  return person;
}

std::vector<Person> IMFMDBTool::queryFriendAllDataWithMyId(const std::string& myID) {
  auto persons = queryPersons(kFriendsOfAccount, [&](SQLite::Statement& st) {
    st.bind(1, myID);
    st.bind(2, kFriendRowStatus);
  });
  for (auto& person : persons) statusFromStatus(person);
  return persons;
}

std::vector<Person> IMFMDBTool::queryFriendAllDataWithMyId(const std::string& myID,
                                                           const std::string& keyStr) {
  auto persons = queryPersons(kFriendSearch, [&](SQLite::Statement& st) {
    st.bind(1, myID);
    st.bind(2, kFriendRowStatus);
    st.bind(3, containsPattern(keyStr));
  });
  for (auto& person : persons) statusFromAddress(person);
  return persons;
}

std::vector<Person> IMFMDBTool::queryInLineFriendAllDataWithMyId(const std::string& myID) {
  auto persons = queryPersons(kFriendsOfAccount, [&](SQLite::Statement& st) {
    st.bind(1, myID);
    st.bind(2, kFriendRowStatus);
  });
  std::vector<Person> online;
  for (auto& person : persons) {
    if (person.userStatus == std::optional<std::string>("0")) continue;
    person.userStatus = "1";
    online.push_back(std::move(person));
  }
  return online;
}

// ---- friend-request notices ----

void IMFMDBTool::addAlertMsg(const AlertMsgBean& msg) {
  run(kInsertAlert, [&](SQLite::Statement& st) {
    bindText(st, 1, msg.myID);
    bindText(st, 2, msg.userName);
    bindBlob(st, 3, msg.userData);
    bindText(st, 4, msg.msgTime);
    bindText(st, 5, msg.msgReason);
    bindText(st, 6, msg.msgType);
    st.bind(7, "0");
  });
}

std::vector<AlertMsgBean> IMFMDBTool::queryAlerts(const char* sql, const std::string& myID,
                                                  const std::optional<std::string>& readTag) {
  std::vector<AlertMsgBean> alerts;
  if (!db_) return alerts;
  try {
    auto st = prepare(sql);
    st->bind(1, myID);
    if (readTag) st->bind(2, *readTag);
    while (st->executeStep()) {
      AlertMsgBean bean;
      bean.msgID = st->getColumn("msgid").getInt();
      bean.myID = textColumn(st.statement(), "myid");
      bean.userName = textColumn(st.statement(), "username");
      bean.userData = blobColumn(st.statement(), "userdata");
      bean.msgTime = textColumn(st.statement(), "msgtime");
      bean.msgReason = textColumn(st.statement(), "msgreason");
      bean.msgType = textColumn(st.statement(), "msgtype");
      bean.readTag = textColumn(st.statement(), "readtag");
      alerts.push_back(std::move(bean));
    }
  } catch (const std::exception& e) {
    logFailure("query failed", e);
    alerts.clear();
  }
  std::reverse(alerts.begin(), alerts.end());
  return alerts;
}

std::vector<AlertMsgBean> IMFMDBTool::queryAlertMsgWithMyId(const std::string& myID) {
  return queryAlerts(kAlertsByReadTag, myID, std::string("0"));
}

std::vector<AlertMsgBean> IMFMDBTool::queryAllAlertMsgWithMyId(const std::string& myID) {
  return queryAlerts(kAllAlerts, myID, std::nullopt);
}

void IMFMDBTool::updateAlertMsg(const AlertMsgBean& msg) {
  run(kUpdateAlert, [&](SQLite::Statement& st) {
    st.bind(1, "1");
    bindText(st, 2, msg.myID);
    st.bind(3, msg.msgID);
  });
}

void IMFMDBTool::deleteAlertMsg(const AlertMsgBean& msg) {
  run(kDeleteAlert, [&](SQLite::Statement& st) {
    bindText(st, 1, msg.myID);
    st.bind(2, msg.msgID);
  });
}

// ---- chat messages ----

void IMFMDBTool::addUserDetailMsg(const ChatBean& msg) {
  run(kInsertChat, [&](SQLite::Statement& st) {
    bindText(st, 1, msg.myID);
    bindText(st, 2, msg.userID);
    st.bind(3, msg.senderTag);
    bindText(st, 4, msg.msgTime);
    bindBlob(st, 5, msg.msgContentData);
    st.bind(6, msg.readTag);
    st.bind(7, msg.sendStatusTag);
  });
}

std::vector<ChatBean> IMFMDBTool::queryChats(const char* sql,
                                             const std::function<void(SQLite::Statement&)>& bind,
                                             bool withSendStatus) {
  std::vector<ChatBean> chats;
  if (!db_) return chats;
  try {
    auto st = prepare(sql);
    bind(st.statement());
    while (st->executeStep()) {
      ChatBean bean;
      bean.msgID = st->getColumn("ids").getInt();
      bean.myID = textColumn(st.statement(), "myid");
      bean.userID = textColumn(st.statement(), "userid");
      bean.msgTime = textColumn(st.statement(), "msgtime");
      bean.senderTag = st->getColumn("sendertag").getInt();
      bean.msgContentData = blobColumn(st.statement(), "msgcontentdata");
      bean.readTag = 0;
      if (withSendStatus) bean.sendStatusTag = st->getColumn("sendstatustag").getInt();
      chats.push_back(std::move(bean));
    }
  } catch (const std::exception& e) {
    logFailure("query failed", e);
    chats.clear();
  }
  return chats;
}

std::vector<ChatBean> IMFMDBTool::queryAllUserDetailMsgWithMyId(const std::string& myID,
                                                                const std::string& userID,
                                                                int pageStart) {
  return queryChats(
      kChatPage,
      [&](SQLite::Statement& st) {
        st.bind(1, myID);
        st.bind(2, userID);
        st.bind(3, pageStart);
      },
      true);
}

std::vector<ChatBean> IMFMDBTool::queryUserDetailMsgUnReadWithMyId(const std::string& myID,
                                                                   const std::string& userID) {
  auto name = queryFriendNameWithMyID(myID, userID);
  auto chats = queryChats(
      kChatsUnreadFrom,
      [&](SQLite::Statement& st) {
        st.bind(1, myID);
        st.bind(2, userID);
        st.bind(3, 0);
        st.bind(4, kReceived);
      },
      false);
  for (auto& chat : chats) chat.userName = name;
  std::reverse(chats.begin(), chats.end());
  return chats;
}

std::vector<ChatBean> IMFMDBTool::chatOfflineMsgWithMyID(const std::string& myID) {
  return queryChats(
      kChatsBySenderAndRead,
      [&](SQLite::Statement& st) {
        st.bind(1, myID);
        st.bind(2, 0);
        st.bind(3, kSentByMe);
      },
      false);
}

void IMFMDBTool::updateUserDetailMsg(const ChatBean& msg) {
  run(kMarkChatRead, [&](SQLite::Statement& st) {
    st.bind(1, 1);
    bindText(st, 2, msg.myID);
    bindText(st, 3, msg.userID);
    bindText(st, 4, msg.msgTime);
  });
}

void IMFMDBTool::updateUserDetailMsgStatus(const ChatBean& msg) {
  run(kMarkChatDelivered, [&](SQLite::Statement& st) {
    st.bind(1, 1);
    bindText(st, 2, msg.myID);
    bindText(st, 3, msg.userID);
    bindText(st, 4, msg.msgTime);
  });
}

void IMFMDBTool::updateUserDetailMsgStatusWithMyId(const std::string& myID) {
  if (!db_) return;
  std::vector<long long> ids;
  try {
    auto st = prepare(kChatsSending);
    st->bind(1, myID);
    while (st->executeStep()) ids.push_back(st->getColumn("ids").getInt64());
  } catch (const std::exception& e) {
    logFailure("query failed", e);
    return;
  }
  for (long long id : ids)
    run(kMarkChatFailed, [&](SQLite::Statement& st) { st.bind(1, static_cast<int64_t>(id)); });
}

void IMFMDBTool::deleteUserMsgDetailWithUserID(const std::string& userID, const std::string& myID) {
  run(kDeleteConversation, [&](SQLite::Statement& st) {
    st.bind(1, myID);
    st.bind(2, userID);
  });
}

std::vector<platform::Json> IMFMDBTool::queryUserDetailMsgWithMyId(const std::string& myID) {
  std::vector<platform::Json> summaries;
  if (!db_) return summaries;
  std::vector<std::string> partners;
  try {
    auto st = prepare(kPartners);
    st->bind(1, myID);
    while (st->executeStep()) {
      if (auto partner = textColumn(st.statement(), "userid")) partners.push_back(*partner);
    }
  } catch (const std::exception& e) {
    logFailure("query failed", e);
    return summaries;
  }
  for (const auto& partner : partners) {
    std::string name = queryFriendNameWithMyID(myID, partner).value_or(kAnonymous);
    int unread = 0;
    std::optional<Bytes> content;
    try {
      {
        auto st = prepare(kUnreadCount);
        st->bind(1, myID);
        st->bind(2, partner);
        st->bind(3, 0);
        st->bind(4, kReceived);
        if (st->executeStep()) unread = st->getColumn("count").getInt();
      }
      auto st = prepare(kNewestContent);
      st->bind(1, myID);
      st->bind(2, partner);
      if (st->executeStep()) content = blobColumn(st.statement(), "msgcontentdata");
    } catch (const std::exception& e) {
      logFailure("query failed", e);
    }
    Bytes bytes = content ? *content : utf16leBytes(kMessageSent);
    summaries.push_back(platform::Json{{"userId", partner},
                                       {"userName", name},
                                       {"msgNum", unread},
                                       {"msgStr", previewText(bytes)}});
  }
  return summaries;
}

// ---- head images ----

void IMFMDBTool::addUserHeadImg(const std::string& userID, const std::string& imgStr) {
  run(kDeleteHeadImg, [&](SQLite::Statement& st) { st.bind(1, userID); });
  run(kInsertHeadImg, [&](SQLite::Statement& st) {
    st.bind(1, userID);
    st.bind(2, imgStr);
  });
}

std::string IMFMDBTool::queryUserHeadImg(const std::string& userID) {
  if (!db_) return std::string();
  try {
    auto st = prepare(kHeadImg);
    st->bind(1, userID);
    if (st->executeStep()) return textColumn(st.statement(), "userimg").value_or("");
  } catch (const std::exception& e) {
    logFailure("query failed", e);
  }
  return std::string();
}

}  // namespace varsk
