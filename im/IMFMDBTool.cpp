#include "im/IMFMDBTool.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "app/database/FMDBTool.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "shared/im/IMWire.h"

namespace varsk {

namespace {

// What the store looks rows up by. Made on every open, so that files made before them get
// them too; they change nothing else in the file. A list read in row order says so in its
// statement: with an index to read by, rows no longer come in the table's order by themselves.
constexpr const char* kIndexes[] = {
    "create index if not exists myfriend_by_account on myfriend(myid, userid)",
    "create index if not exists alertmsg_by_account on alertmsg(myid)",
    // A conversation in the order it was written.
    "create index if not exists userdetailmsg_by_partner on userdetailmsg(myid, userid)",
    "create index if not exists userdetailmsg_unread on userdetailmsg(myid, userid, readtag, "
    "sendertag)",
    // Receipts find messages by their second.
    "create index if not exists userdetailmsg_by_time on userdetailmsg(myid, msgtime)",
    // Only the few messages still sending: the others never touch it.
    "create index if not exists userdetailmsg_sending on userdetailmsg(myid) where sendstatustag "
    "= 0",
    "create index if not exists userheadimg_by_user on userheadimg(userid)",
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
constexpr char kFriendInfo[] = "select * from myfriend where myid = ? and userid = ? order by ids";
constexpr char kFriendsOfAccount[] =
    "select * from myfriend where myid = ? and status = ? order by ids";
// The key is bound as a LIKE pattern with its own wildcards escaped, so it is matched literally.
constexpr char kFriendSearch[] =
    "select * from myfriend where myid = ? and status = ? and username like ? escape '\\' order "
    "by ids";

constexpr char kInsertAlert[] =
    "insert into alertmsg (myid, username, userdata, msgtime, msgreason, msgtype, readtag) "
    "values(?, ?, ?, ? ,?, ?, ?)";
constexpr char kAlertsByReadTag[] =
    "select * from alertmsg where myid = ? and readtag = ? order by msgid";
constexpr char kAllAlerts[] = "select * from alertmsg where myid = ? order by msgid";
constexpr char kUpdateAlert[] = "update alertmsg set readtag = ? where myid = ? and msgid = ?";
constexpr char kDeleteAlert[] = "delete from alertmsg where myid = ? and msgid = ?";

constexpr char kInsertChat[] =
    "insert into userdetailmsg (myid, userid, sendertag, msgtime, msgcontentdata, readtag, "
    "sendstatustag) values(?, ?, ?, ? ,?, ?, ?)";
constexpr char kChatPage[] =
    "select * from userdetailmsg where myid = ? and userid = ? order by ids desc limit ?,10";
constexpr char kChatsUnreadFrom[] =
    "select * from userdetailmsg where myid = ? and userid = ? and readtag = ? and sendertag = ? "
    "order by ids";
constexpr char kChatsBySenderAndRead[] =
    "select * from userdetailmsg where myid = ? and readtag = ? and sendertag = ? order by ids";
// A second can hold messages of several conversations: the partner picks the right ones.
constexpr char kMarkChatRead[] =
    "update userdetailmsg set readtag = ? where myid = ? and userid = ? and msgtime = ?";
constexpr char kMarkChatDelivered[] =
    "update userdetailmsg set sendstatustag = ? where myid = ? and userid = ? and msgtime = ?";
constexpr char kMarkChatsFailed[] =
    "update userdetailmsg set sendstatustag = 2 where myid = ? and sendstatustag = 0";
// The rows a chat shows: the conversation from its oldest shown message on.
constexpr char kMarkConversationRead[] =
    "update userdetailmsg set readtag = 1 where myid = ? and userid = ? and ids >= ? and readtag "
    "<> 1";
constexpr char kDeleteConversation[] = "delete from userdetailmsg where myid = ? and userid = ?";
// Partners ordered by their newest message, found partner by partner along the index: each
// next partner and each newest message is one index lookup, so the list costs what it shows,
// however long the conversations are.
constexpr char kPartners[] =
    "with recursive partner(userid) as (select (select min(userid) from userdetailmsg where myid "
    "= ?1) union all select (select min(userid) from userdetailmsg where myid = ?1 and userid > "
    "partner.userid) from partner where partner.userid is not null) select userid, (select "
    "max(ids) from userdetailmsg where myid = ?1 and userid = partner.userid) as newest from "
    "partner where userid is not null order by newest desc";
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

IMFMDBTool* IMFMDBTool::ifMade() {
  auto& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.store.get();
}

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

namespace {

// The four tables and their indexes; the app's other tables of the file for its salvage.
SqliteConnection::Schema imSchema() {
  return {FMDBTool::imTables(),
          [](SqliteConnection& connection) {
            // Without an index the store still works, only slower.
            for (const char* index : kIndexes) connection.execute(index);
            return true;
          },
          FMDBTool::tables()};
}

}  // namespace

IMFMDBTool::IMFMDBTool(const std::filesystem::path& path) : path_(path) {
  db_ = SqliteConnection::open(path, imSchema(), "IMFMDBTool", &openLackedSpace_);
  nextOpen_ = platform::RunLoop::main().now() + kReopenSeconds;
}

IMFMDBTool::~IMFMDBTool() = default;

void IMFMDBTool::reopenIfDue(bool atOnce) {
  if (db_ || !openLackedSpace_) return;
  const double now = platform::RunLoop::main().now();
  if (now < nextOpen_ && !atOnce) return;
  nextOpen_ = now + kReopenSeconds;
  db_ = SqliteConnection::open(path_, imSchema(), "IMFMDBTool", &openLackedSpace_);
}

void IMFMDBTool::run(const char* sql, const std::vector<Value>& values) {
  // Work that could not have its transaction writes nothing on its own.
  if (unwritable_) return;
  reopenIfDue();
  if (!db_ || !db_->execute(sql, values)) writeFailed_ = true;
}

bool IMFMDBTool::transaction(const std::function<void()>& work) {
  if (depth_ > 0) {
    work();
    return !writeFailed_;
  }
  reopenIfDue();
  ++depth_;
  writeFailed_ = false;
  bool written = false;
  bool ran = false;
  if (db_) {
    written = db_->transaction([&] {
      ran = true;
      work();
      return !writeFailed_;
    });
  }
  // Without a file to write (none opened, one being salvaged, a transaction that could not
  // begin) nothing is written, but the messages the work adds are kept.
  if (!ran) {
    writeFailed_ = unwritable_ = true;
    work();
    unwritable_ = false;
  }
  --depth_;
  writeFailed_ = false;
  settleHeld(written);
  return written;
}

void IMFMDBTool::settleHeld(bool written) {
  auto writing = std::move(writing_);
  writing_.clear();
  const bool heldWritten = std::exchange(heldWriting_, false);
  if (written) {
    if (heldWritten) unsaved_.clear();
  } else if (!writing.empty()) {
    keptForSpace_ = outOfSpace();
    keepUnsaved(std::move(writing));
  }
  if (unsaved_.empty())
    heldGone();
  else
    armRetry();
}

void IMFMDBTool::armRetry() {
  if (retry_.isValid()) return;
  retry_ = platform::ScopedTimer::scheduled(retryDelay_, false, [this](platform::Timer&) {
    retry_.reset();
    retryDelay_ = std::min(retryDelay_ * 2, kRetryMaxSeconds);
    // Arms the next try itself while any stay held.
    storeHeld();
  });
  // Nothing the player does waits for it.
  retry_->setHousekeeping(true);
}

// Storing works again: the next full disk is told anew, and tried from the first delay.
void IMFMDBTool::heldGone() {
  retry_.reset();
  retryDelay_ = kRetryFirstSeconds;
  keptForSpace_ = false;
  toldOutOfSpace_ = false;
}

bool IMFMDBTool::storeHeld() {
  if (unsaved_.empty()) return true;
  if (depth_ > 0) return false;
  reopenIfDue(true);
  transaction([this] { writeHeld(); });
  return unsaved_.empty();
}

bool IMFMDBTool::outOfSpace() const { return db_ ? db_->outOfSpace() : openLackedSpace_; }

bool IMFMDBTool::newlyOutOfSpace() {
  if (toldOutOfSpace_ || !keptForSpace_ || unsaved_.empty()) return false;
  toldOutOfSpace_ = true;
  return true;
}

bool IMFMDBTool::select(const char* sql, const std::vector<Value>& values,
                        const std::function<void(const Row&)>& eachRow, std::size_t maxRows) {
  reopenIfDue();
  return db_ && db_->select(sql, values, eachRow, maxRows);
}

namespace {

Person readPerson(const SqliteConnection::Row& row) {
  Person person;
  person.myID = row.optionalText("myid");
  person.groupName = row.optionalText("groupname");
  person.checkSum = row.optionalText("checksum");
  person.userID = row.optionalText("userid");
  person.userName = row.optionalText("username");
  person.userStatus = row.optionalText("userstatus");
  person.userIP = row.optionalText("userip");
  person.attribute = row.optionalText("attribute");
  return person;
}

}  // namespace

std::vector<Person> IMFMDBTool::queryPersons(const char* sql, const std::vector<Value>& values) {
  std::vector<Person> persons;
  if (!select(sql, values, [&](const Row& row) { persons.push_back(readPerson(row)); }))
    persons.clear();
  return persons;
}

// ---- friends ----

void IMFMDBTool::insertFriendRow(const Person& person) {
  run(kInsertFriend,
      {person.myID, person.groupName, person.checkSum, person.userID, person.userName,
       person.userStatus, person.userIP, person.attribute, kFriendRowStatus});
}

void IMFMDBTool::insertFriendDataWithData(const std::vector<Person>& list,
                                          const std::string& myID) {
  if (!db_) return;
  // One transaction: a failure part-way leaves the old list instead of a cut one, and the
  // rows go to disk once rather than once each.
  db_->transaction([&] {
    if (!db_->execute(kDeleteFriendsOfAccount, {myID})) return false;
    // A row the table refuses (a column it needs is missing) is left out; the others go in.
    for (const auto& person : list) insertFriendRow(person);
    return true;
  });
}

int IMFMDBTool::queryFriendExist(const Person& person) {
  if (!db_) return 0;
  return static_cast<int>(
      db_->selectInteger(kCountFriend, {person.myID, person.userID}).value_or(0));
}

void IMFMDBTool::addMyFriend(const Person& person) {
  transaction([&] {
    run(kDeleteFriend, {person.myID, person.userID});
    insertFriendRow(person);
  });
}

void IMFMDBTool::deleteMyFriend(const Person& person) {
  transaction([&] {
    run(kDeleteFriend, {person.myID, person.userID});
    run(kDeleteConversation, {person.myID, person.userID});
    forgetUnsaved(person.myID, person.userID);
  });
}

void IMFMDBTool::updateMyFriend(const Person& person) {
  run(kUpdateFriend, {person.userStatus, person.userIP, person.myID, person.userID});
}

std::optional<std::string> IMFMDBTool::queryFriendName(const Person& person) {
  if (!person.myID || !person.userID) return std::nullopt;
  return queryFriendNameWithMyID(*person.myID, *person.userID);
}

std::optional<std::string> IMFMDBTool::queryFriendNameWithMyID(const std::string& myID,
                                                               const std::string& userID) {
  std::optional<std::string> name;
  select(
      kFriendName, {myID, userID}, [&](const Row& row) { name = row.optionalText("username"); }, 1);
  return name;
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
  auto persons = queryPersons(kFriendInfo, {myID, userID});
  if (persons.empty()) return Person();
  Person person = persons.back();
  statusFromStatus(person);
  return person;
}

std::vector<Person> IMFMDBTool::queryFriendAllDataWithMyId(const std::string& myID) {
  auto persons = queryPersons(kFriendsOfAccount, {myID, kFriendRowStatus});
  for (auto& person : persons) statusFromStatus(person);
  return persons;
}

std::vector<Person> IMFMDBTool::queryFriendAllDataWithMyId(const std::string& myID,
                                                           const std::string& keyStr) {
  auto persons = queryPersons(kFriendSearch, {myID, kFriendRowStatus, containsPattern(keyStr)});
  for (auto& person : persons) statusFromAddress(person);
  return persons;
}

std::vector<Person> IMFMDBTool::queryInLineFriendAllDataWithMyId(const std::string& myID) {
  auto persons = queryPersons(kFriendsOfAccount, {myID, kFriendRowStatus});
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
  run(kInsertAlert,
      {msg.myID, msg.userName, msg.userData, msg.msgTime, msg.msgReason, msg.msgType, "0"});
}

std::vector<AlertMsgBean> IMFMDBTool::queryAlerts(const char* sql,
                                                  const std::vector<Value>& values) {
  std::vector<AlertMsgBean> alerts;
  const bool read = select(sql, values, [&](const Row& row) {
    AlertMsgBean bean;
    bean.msgID = static_cast<int>(row.integer("msgid"));
    bean.myID = row.optionalText("myid");
    bean.userName = row.optionalText("username");
    bean.userData = row.blob("userdata");
    bean.msgTime = row.optionalText("msgtime");
    bean.msgReason = row.optionalText("msgreason");
    bean.msgType = row.optionalText("msgtype");
    bean.readTag = row.optionalText("readtag");
    alerts.push_back(std::move(bean));
  });
  if (!read) alerts.clear();
  std::reverse(alerts.begin(), alerts.end());
  return alerts;
}

std::vector<AlertMsgBean> IMFMDBTool::queryAlertMsgWithMyId(const std::string& myID) {
  return queryAlerts(kAlertsByReadTag, {myID, "0"});
}

std::vector<AlertMsgBean> IMFMDBTool::queryAllAlertMsgWithMyId(const std::string& myID) {
  return queryAlerts(kAllAlerts, {myID});
}

void IMFMDBTool::updateAlertMsg(const AlertMsgBean& msg) {
  run(kUpdateAlert, {"1", msg.myID, msg.msgID});
}

void IMFMDBTool::deleteAlertMsg(const AlertMsgBean& msg) {
  run(kDeleteAlert, {msg.myID, msg.msgID});
}

// ---- chat messages ----

void IMFMDBTool::insertChat(const ChatBean& message) {
  run(kInsertChat, {message.myID, message.userID, message.senderTag, message.msgTime,
                    message.msgContentData, message.readTag, message.sendStatusTag});
}

// Held messages go first, so that a conversation stays in the order it was written; after the
// first failure nothing more is tried, so a full disk costs one statement whatever is held.
void IMFMDBTool::writeHeld() {
  if (heldWriting_ || unsaved_.empty()) return;
  heldWriting_ = true;
  for (const auto& message : unsaved_) {
    if (writeFailed_) return;
    insertChat(message);
  }
}

void IMFMDBTool::addUserDetailMsg(const ChatBean& msg) {
  if (depth_ == 0) {
    transaction([&] { addUserDetailMsg(msg); });
    return;
  }
  writeHeld();
  if (!writeFailed_) insertChat(msg);
  writing_.push_back(msg);
}

void IMFMDBTool::keepUnsaved(std::vector<ChatBean> messages) {
  for (auto& message : messages) {
    if (message.msgID < kUnsavedIdBase) message.msgID = nextUnsavedId_++;
    unsaved_.push_back(std::move(message));
  }
  if (unsaved_.size() <= kMaxUnsaved) return;
  platform::log("IMFMDBTool: " + std::to_string(unsaved_.size() - kMaxUnsaved) +
                " unsaved chat messages dropped, the oldest");
  while (unsaved_.size() > kMaxUnsaved) unsaved_.pop_front();
}

template <typename Each>
void IMFMDBTool::forEachUnsaved(const std::string& myID, const std::optional<std::string>& userID,
                                Each each) {
  auto visit = [&](ChatBean& message) {
    if (message.myID == myID && (!userID || message.userID == userID)) each(message);
  };
  for (auto& message : unsaved_) visit(message);
  for (auto& message : writing_) visit(message);
}

std::vector<ChatBean> IMFMDBTool::queryChats(const char* sql, const std::vector<Value>& values,
                                             bool withSendStatus, std::size_t maxRows) {
  std::vector<ChatBean> chats;
  const bool read = select(
      sql, values,
      [&](const Row& row) {
        ChatBean bean;
        bean.msgID = static_cast<int>(row.integer("ids"));
        bean.myID = row.optionalText("myid");
        bean.userID = row.optionalText("userid");
        bean.msgTime = row.optionalText("msgtime");
        bean.senderTag = static_cast<int>(row.integer("sendertag"));
        bean.msgContentData = row.blob("msgcontentdata");
        bean.readTag = 0;
        if (withSendStatus) bean.sendStatusTag = static_cast<int>(row.integer("sendstatustag"));
        chats.push_back(std::move(bean));
      },
      maxRows);
  if (!read) chats.clear();
  return chats;
}

// Kept messages are the conversation's newest: a page starts among them and goes on with the
// stored ones.
std::vector<ChatBean> IMFMDBTool::queryAllUserDetailMsgWithMyId(const std::string& myID,
                                                                const std::string& userID,
                                                                int pageStart) {
  constexpr std::size_t kPage = 10;
  std::vector<ChatBean> kept;
  forEachUnsaved(myID, userID, [&](const ChatBean& message) { kept.push_back(message); });
  std::reverse(kept.begin(), kept.end());
  const std::size_t start = static_cast<std::size_t>(std::max(pageStart, 0));
  std::vector<ChatBean> page;
  for (std::size_t i = start; i < kept.size() && page.size() < kPage; ++i) {
    page.push_back(kept[i]);
    page.back().readTag = 0;
  }
  if (page.size() == kPage) return page;
  const long long storedStart =
      static_cast<long long>(start > kept.size() ? start - kept.size() : 0);
  for (auto& message :
       queryChats(kChatPage, {myID, userID, storedStart}, true, kPage - page.size()))
    page.push_back(std::move(message));
  return page;
}

std::vector<ChatBean> IMFMDBTool::queryUserDetailMsgUnReadWithMyId(const std::string& myID,
                                                                   const std::string& userID) {
  auto name = queryFriendNameWithMyID(myID, userID);
  auto chats = queryChats(kChatsUnreadFrom, {myID, userID, 0, kReceived}, false);
  for (auto& chat : chats) chat.userName = name;
  std::reverse(chats.begin(), chats.end());
  return chats;
}

std::vector<ChatBean> IMFMDBTool::chatOfflineMsgWithMyID(const std::string& myID) {
  return queryChats(kChatsBySenderAndRead, {myID, 0, kSentByMe}, false);
}

void IMFMDBTool::updateUserDetailMsg(const ChatBean& msg) {
  run(kMarkChatRead, {1, msg.myID, msg.userID, msg.msgTime});
  forEachUnsaved(msg.myID.value_or(""), msg.userID, [&](ChatBean& kept) {
    if (kept.msgTime == msg.msgTime) kept.readTag = 1;
  });
}

void IMFMDBTool::updateUserDetailMsgStatus(const ChatBean& msg) {
  run(kMarkChatDelivered, {1, msg.myID, msg.userID, msg.msgTime});
  forEachUnsaved(msg.myID.value_or(""), msg.userID, [&](ChatBean& kept) {
    if (kept.msgTime == msg.msgTime) kept.sendStatusTag = 1;
  });
}

void IMFMDBTool::updateUserDetailMsgStatusWithMyId(const std::string& myID) {
  run(kMarkChatsFailed, {myID});
  forEachUnsaved(myID, std::nullopt, [](ChatBean& kept) {
    if (kept.sendStatusTag == 0) kept.sendStatusTag = 2;
  });
}

void IMFMDBTool::updateUserDetailMsgReadWithMyId(const std::string& myID, const std::string& userID,
                                                 int fromMsgID) {
  run(kMarkConversationRead, {myID, userID, fromMsgID});
  // Kept messages are newer than every stored one.
  forEachUnsaved(myID, userID, [&](ChatBean& kept) {
    if (kept.msgID >= fromMsgID) kept.readTag = 1;
  });
}

void IMFMDBTool::deleteUserMsgDetailWithUserID(const std::string& userID, const std::string& myID) {
  run(kDeleteConversation, {myID, userID});
  forgetUnsaved(myID, userID);
}

void IMFMDBTool::forgetUnsaved(const std::optional<std::string>& myID,
                               const std::optional<std::string>& userID) {
  auto ofConversation = [&](const ChatBean& kept) {
    return kept.myID == myID && kept.userID == userID;
  };
  std::erase_if(unsaved_, ofConversation);
  std::erase_if(writing_, ofConversation);
  if (unsaved_.empty() && depth_ == 0) heldGone();
}

// Partners with kept messages lead, as those are the newest.
std::vector<platform::Json> IMFMDBTool::queryUserDetailMsgWithMyId(const std::string& myID) {
  struct Kept {
    std::string partner;
    int unread = 0;
    Bytes newest;
  };
  std::vector<Kept> kept;  // newest conversation first
  forEachUnsaved(myID, std::nullopt, [&](const ChatBean& message) {
    const std::string partner = message.userID.value_or("");
    auto it =
        std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.partner == partner; });
    if (it == kept.end()) {
      kept.push_back(Kept{partner, 0, {}});
      it = kept.end() - 1;
    }
    if (message.readTag == 0 && message.senderTag == kReceived) ++it->unread;
    it->newest = message.msgContentData.value_or(Bytes());
    // The newest so far goes first.
    std::rotate(kept.begin(), it, it + 1);
  });

  std::vector<std::string> partners;
  for (const auto& k : kept) partners.push_back(k.partner);
  select(kPartners, {myID}, [&](const Row& row) {
    auto partner = row.optionalText("userid");
    if (partner && std::find(partners.begin(), partners.end(), *partner) == partners.end())
      partners.push_back(*partner);
  });

  std::vector<platform::Json> summaries;
  for (const auto& partner : partners) {
    auto inMemory =
        std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.partner == partner; });
    std::string name = queryFriendNameWithMyID(myID, partner).value_or(kAnonymous);
    long long unread = 0;
    if (db_) unread = db_->selectInteger(kUnreadCount, {myID, partner, 0, kReceived}).value_or(0);
    std::optional<Bytes> content;
    if (inMemory != kept.end()) {
      unread += inMemory->unread;
      content = inMemory->newest;
    } else {
      select(
          kNewestContent, {myID, partner},
          [&](const Row& row) { content = row.blob("msgcontentdata"); }, 1);
    }
    Bytes bytes = content ? *content : utf16leBytes(kMessageSent);
    summaries.push_back(platform::Json{{"userId", partner},
                                       {"userName", name},
                                       {"msgNum", static_cast<int>(unread)},
                                       {"msgStr", previewText(bytes)}});
  }
  return summaries;
}

// ---- head images ----

void IMFMDBTool::addUserHeadImg(const std::string& userID, const std::string& imgStr) {
  transaction([&] {
    run(kDeleteHeadImg, {userID});
    run(kInsertHeadImg, {userID, imgStr});
  });
}

std::string IMFMDBTool::queryUserHeadImg(const std::string& userID) {
  std::string image;
  select(
      kHeadImg, {userID}, [&](const Row& row) { image = row.text("userimg"); }, 1);
  return image;
}

}  // namespace varsk
