/*
 * Tests the IM store against its SQLite file in the sandbox's documents folder: the friend lists,
 * notices, chat history and head images it keeps, and how it behaves when a write fails, the disk
 * fills or the file is damaged. Each test calls the shared instance through store(), then often
 * opens the same file with its own SQLiteCpp connection to count rows or read query plans, so the
 * checks cover what reached the disk and not only what the store returns. friendOf and chat build
 * beans with defaults that the store accepts, so a test changes only the fields it is about. Tests
 * about held messages drive the main RunLoop and the background queue to reach each retry time
 * exactly.
 */
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "im/IMFMDBTool.h"
#include "platform/foundation/BackgroundQueue.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "shared/im/IMWire.h"
#include "tests/app/database/read_counting_vfs.h"
#include "tests/im/full_disk_vfs.h"
#include "tests/support/SandboxTest.h"

using varsk::AlertMsgBean;
using varsk::Bytes;
using varsk::ChatBean;
using varsk::IMFMDBTool;
using varsk::Person;

namespace {

// The account that owns most rows; kOther shares the file, so each check can show that one
// account's rows leave the other's alone.
constexpr char kOwner[] = "10001";
constexpr char kOther[] = "10002";  // a second account on the same device

// Fills every column the friend table needs, so a Person built here is stored unless a test resets
// a field; status and address default to an online friend.
Person friendOf(const std::string& myID, const std::string& userID, const std::string& name,
                const std::string& status = "1", const std::string& ip = "16777343") {
  Person p;
  p.myID = myID;
  p.groupName = "myfriend";
  p.checkSum = "0";
  p.userID = userID;
  p.userName = name;
  p.userStatus = status;
  p.userIP = ip;
  p.attribute = "A";
  return p;
}

// The text goes in as UTF-16LE bytes, the form the tests read back; in these tests senderTag 1 is
// a message the account sent and 2 one it received.
ChatBean chat(const std::string& myID, const std::string& userID, const std::string& time,
              const std::string& text, int senderTag = 2, int readTag = 0, int sendStatus = 1) {
  ChatBean c;
  c.myID = myID;
  c.userID = userID;
  c.msgTime = time;
  c.msgContentData = varsk::utf16leBytes(text);
  c.senderTag = senderTag;
  c.readTag = readTag;
  c.sendStatusTag = sendStatus;
  return c;
}

// value_or keeps a missing name visible in a failure message as "(absent)" instead of throwing.
std::vector<std::string> names(const std::vector<Person>& persons) {
  std::vector<std::string> out;
  for (const auto& p : persons) out.push_back(p.userName.value_or("(absent)"));
  return out;
}

class IMStoreTest : public testsupport::SandboxTest {
 protected:
  // The process-wide store; its file follows the current sandbox home, as the last test shows.
  IMFMDBTool& store() { return IMFMDBTool::instance(); }
  // The file the shared store uses, so the direct connections below see its committed rows.
  std::filesystem::path file() const { return platform::Sandbox::documents() / "MyDatabase.db"; }

  // Column 3 of EXPLAIN QUERY PLAN is the step's detail text; the steps are joined with "; " so a
  // test can search them for SCAN or TEMP B-TREE.
  static std::string planOf(SQLite::Database& db, const std::string& sql) {
    SQLite::Statement plan(db, "explain query plan " + sql);
    std::string steps;
    while (plan.executeStep()) steps += plan.getColumn(3).getString() + "; ";
    return steps;
  }

  // Opens a fresh connection on each call, so it counts only what the store has committed; the
  // answer is the first column of the first row.
  int count(const std::string& sql) {
    SQLite::Database db(file().string());
    SQLite::Statement st(db, sql);
    st.executeStep();
    return st.getColumn(0).getInt();
  }

  // Both forward to the shared imtest helpers with the shared store, so the disk-full setup
  // matches the other IM tests.
  void fillTheDisk(const std::function<void()>& send) { imtest::fillTheDisk(store(), send); }
  void makeRoom() { imtest::makeRoom(store()); }
};

}  // namespace

// The advert table is created before the store first opens the file, to show the store adds its
// tables beside it.
TEST_F(IMStoreTest, CreatesItsFourTablesBesideTheAppTablesWithoutTouchingThem) {
  {
    // OPEN_CREATE makes the file, so the store finds an existing database and not an empty path.
    SQLite::Database db(file().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("create table advert (ids integer primary key autoincrement, adid integer)");
    db.exec("insert into advert (adid) values (7)");
  }
  // The first call opens the store and creates its tables.
  store().insertFriendDataWithData({friendOf(kOwner, "1", "甲")}, kOwner);
  SQLite::Database db(file().string());
  SQLite::Statement st(db, "select sql from sqlite_master where name = 'myfriend'");
  ASSERT_TRUE(st.executeStep());
  // Comparing the stored statement word for word pins the column names, types and order of the
  // friend table.
  EXPECT_EQ(st.getColumn(0).getString(),
            // SQLite keeps the statement as given, with its first two words in capitals.
            "CREATE TABLE myfriend(ids integer primary key autoincrement not null unique,myid text "
            "not null,groupname text not null,checksum text,userid text not null,username text not "
            "null,userstatus text,userip text,attribute text,status integer)");
  for (const char* table : {"alertmsg", "userdetailmsg", "userheadimg"})
    EXPECT_TRUE(db.tableExists(table)) << table;
  // The app's row is still there after the store set itself up.
  EXPECT_EQ(count("select count(*) from advert where adid = 7"), 1);
}

// A file an earlier version made: the four tables as they were, in the rollback journal.
TEST_F(IMStoreTest, AnEarlierFileKeepsItsRowsAndGetsTheIndexesItsLookupsNeed) {
  {
    // The four tables without any index, in the default rollback journal, as an older file would
    // hold them.
    SQLite::Database db(file().string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(
        "create table myfriend(ids integer primary key autoincrement not null unique,myid text not "
        "null,groupname text not null,checksum text,userid text not null,username text not "
        "null,userstatus text,userip text,attribute text,status integer);"
        "create table alertmsg(msgid integer primary key autoincrement not null unique,myid text "
        "not null,username text not null,userdata blob,msgtime text not null,msgreason text not "
        "null,msgtype text not null,readtag text not null);"
        "create table userdetailmsg(ids integer primary key autoincrement not null unique,myid "
        "text not null,userid text not null,sendertag integer not null,msgtime text not "
        "null,msgcontentdata blob,readtag integer not null,sendstatustag integer not null);"
        "create table userheadimg(ids integer primary key autoincrement not null unique,userid "
        "text not null,userimg text);"
        "insert into userdetailmsg (myid, userid, sendertag, msgtime, msgcontentdata, readtag, "
        "sendstatustag) values ('10001', '1', 2, '1773108000', x'6100', 0, 1)");
  }
  // Reading through the store opens and upgrades the file; the one old row must come through.
  ASSERT_EQ(store().queryAllUserDetailMsgWithMyId(kOwner, "1", 0).size(), 1u);

  // How SQLite would find the rows of each lookup the store makes: never by reading the table.
  SQLite::Database db(file().string());
  // The store has switched the file to write-ahead logging.
  EXPECT_EQ(db.execAndGet("pragma journal_mode").getString(), "wal");
  for (const char* lookup : {
           "select * from myfriend where myid = ? and userid = ? order by ids",
           "select * from alertmsg where myid = ? and readtag = ? order by msgid",
           "select * from userdetailmsg where myid = ? and userid = ? order by ids desc limit ?,10",
           "update userdetailmsg set readtag = 1 where myid = ? and userid = ? and ids >= ? and "
           "readtag <> 1",
           "update userdetailmsg set sendstatustag = ? where myid = ? and userid = ? and msgtime "
           "= ?",
           "update userdetailmsg set sendstatustag = 2 where myid = ? and sendstatustag = 0",
           "select count(*) from userdetailmsg where myid = ? and userid = ? and readtag = ? and "
           "sendertag = ?",
           "select userimg from userheadimg where userid = ?",
       }) {
    // SCAN in a plan means a full table read; printing the plan on failure shows which step needs
    // an index.
    EXPECT_EQ(planOf(db, lookup).find("SCAN"), std::string::npos)
        << lookup << ": " << planOf(db, lookup);
  }
  // A page of a conversation is read in its order, not sorted.
  const char* page =
      "select * from userdetailmsg where myid = ? and userid = ? order by ids desc limit ?,10";
  // A TEMP B-TREE step would sort the rows after reading them; its absence means the index already
  // yields ids in descending order.
  EXPECT_EQ(planOf(db, page).find("TEMP B-TREE"), std::string::npos) << planOf(db, page);
}

TEST_F(IMStoreTest, FriendListReplacementIsPerAccount) {
  // Each call replaces the whole friend list of the account given as its second argument.
  store().insertFriendDataWithData({friendOf(kOwner, "1", "甲"), friendOf(kOwner, "2", "乙")},
                                   kOwner);
  store().insertFriendDataWithData({friendOf(kOther, "3", "丙")}, kOther);
  EXPECT_EQ(names(store().queryFriendAllDataWithMyId(kOwner)),
            (std::vector<std::string>{"甲", "乙"}));

  // An account id that reads like SQL is only an id.
  store().insertFriendDataWithData({}, "1 or 1=1");
  store().insertFriendDataWithData({}, "' or '1'='1");
  // Both odd ids only replaced the (empty) lists of accounts with those literal ids; the owner
  // still has two friends, so the id is bound as a value.
  EXPECT_EQ(store().queryFriendAllDataWithMyId(kOwner).size(), 2u);

  // Listed in the order they were stored, whatever their ids.
  store().insertFriendDataWithData({friendOf(kOwner, "9", "庚"), friendOf(kOwner, "10", "辛")},
                                   kOwner);
  // Ordered by row id, not user id: as text "10" sorts before "9", yet 庚 (id 9, stored first)
  // comes first.
  EXPECT_EQ(names(store().queryFriendAllDataWithMyId(kOwner)),
            (std::vector<std::string>{"庚", "辛"}));
  // An empty search key matches every friend of the account.
  EXPECT_EQ(names(store().queryFriendAllDataWithMyId(kOwner, "")),
            (std::vector<std::string>{"庚", "辛"}));

  // An empty list clears the owner's friends and leaves kOther's.
  store().insertFriendDataWithData({}, kOwner);
  EXPECT_TRUE(store().queryFriendAllDataWithMyId(kOwner).empty());
  EXPECT_EQ(names(store().queryFriendAllDataWithMyId(kOther)), (std::vector<std::string>{"丙"}));

  // A person without the required columns is not stored; the others are.
  Person nameless = friendOf(kOwner, "4", "丁");
  // Without a name the not-null username column refuses this person; 戊 is still stored.
  nameless.userName.reset();
  store().insertFriendDataWithData({nameless, friendOf(kOwner, "5", "戊")}, kOwner);
  EXPECT_EQ(names(store().queryFriendAllDataWithMyId(kOwner)), (std::vector<std::string>{"戊"}));
}

TEST_F(IMStoreTest, AFailedFriendListReplacementLeavesTheOldList) {
  store().insertFriendDataWithData({friendOf(kOwner, "1", "甲"), friendOf(kOwner, "2", "乙")},
                                   kOwner);
  {
    SQLite::Database db(file().string(), SQLite::OPEN_READWRITE);
    // raise(abort) fails the delete, so the replacement stops before any new row goes in.
    db.exec("create trigger keep before delete on myfriend begin select raise(abort, 'kept'); end");
  }
  store().insertFriendDataWithData({friendOf(kOwner, "3", "丙")}, kOwner);
  EXPECT_EQ(names(store().queryFriendAllDataWithMyId(kOwner)),
            (std::vector<std::string>{"甲", "乙"}));
}

// A failure that ends the replacement part-way, after the old rows went and a new one came in
// (a full disk rolls the transaction back so), leaves the old list whole, never a cut new one;
// the store goes on working.
TEST_F(IMStoreTest, AReplacementCutShortLeavesTheOldListWhole) {
  store().insertFriendDataWithData({friendOf(kOwner, "1", "甲"), friendOf(kOwner, "2", "乙")},
                                   kOwner);
  {
    SQLite::Database db(file().string(), SQLite::OPEN_READWRITE);
    // raise(rollback) ends the whole transaction after the old rows were deleted and 丙 inserted;
    // the old list returning whole shows delete and inserts share one transaction.
    db.exec(
        "create trigger full before insert on myfriend when new.userid = '4' "
        "begin select raise(rollback, 'disk full'); end");
  }
  store().insertFriendDataWithData({friendOf(kOwner, "3", "丙"), friendOf(kOwner, "4", "丁")},
                                   kOwner);
  EXPECT_EQ(names(store().queryFriendAllDataWithMyId(kOwner)),
            (std::vector<std::string>{"甲", "乙"}));

  // With the trigger gone the same call goes through, so the failed attempt left the store usable.
  SQLite::Database(file().string(), SQLite::OPEN_READWRITE).exec("drop trigger full");
  store().insertFriendDataWithData({friendOf(kOwner, "3", "丙"), friendOf(kOwner, "4", "丁")},
                                   kOwner);
  EXPECT_EQ(names(store().queryFriendAllDataWithMyId(kOwner)),
            (std::vector<std::string>{"丙", "丁"}));
}

TEST_F(IMStoreTest, AddingAStoredFriendAgainReplacesTheRowAndKeepsTheConversation) {
  // A second add for the same account and user id replaces the row: one row, new name,
  // conversation kept.
  store().addMyFriend(friendOf(kOwner, "1", "旧名"));
  store().addUserDetailMsg(chat(kOwner, "1", "1773108000", "你好"));
  store().addMyFriend(friendOf(kOwner, "1", "新名"));
  EXPECT_EQ(store().queryFriendExist(friendOf(kOwner, "1", "")), 1);
  EXPECT_EQ(store().queryFriendName(friendOf(kOwner, "1", "")), "新名");
  EXPECT_EQ(store().queryAllUserDetailMsgWithMyId(kOwner, "1", 0).size(), 1u);

  // Deleting the friend removes the conversation with them, and only theirs.
  store().addUserDetailMsg(chat(kOwner, "2", "1773108001", "在吗"));
  store().addUserDetailMsg(chat(kOther, "1", "1773108002", "别的账号"));
  // Deletes only conversation rows with this account and this partner; partner 2 and kOther's
  // conversation with 1 stay.
  store().deleteMyFriend(friendOf(kOwner, "1", ""));
  EXPECT_EQ(store().queryFriendExist(friendOf(kOwner, "1", "")), 0);
  EXPECT_TRUE(store().queryAllUserDetailMsgWithMyId(kOwner, "1", 0).empty());
  EXPECT_EQ(store().queryAllUserDetailMsgWithMyId(kOwner, "2", 0).size(), 1u);
  EXPECT_EQ(store().queryAllUserDetailMsgWithMyId(kOther, "1", 0).size(), 1u);
}

TEST_F(IMStoreTest, FriendReadsApplyTheirPresenceRules) {
  // Friend 1 starts offline and is brought online below by updateMyFriend with a new address.
  store().addMyFriend(friendOf(kOwner, "1", "离线", "0", "0"));
  store().addMyFriend(friendOf(kOwner, "2", "在线", "1", "33554559"));
  store().addMyFriend(
      friendOf(kOwner, "3", "字符", "7", "0"));  // status byte stored as a character
  store().updateMyFriend(friendOf(kOwner, "1", "", "1", "-939326975"));

  // Listed by row id: friend 1, then 2, then 3.
  auto all = store().queryFriendAllDataWithMyId(kOwner);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].userStatus, "1");
  EXPECT_EQ(all[0].userIP, "-939326975");
  EXPECT_EQ(all[1].userStatus, "1");
  // Friend 3 was stored with status "7", read back as "1".
  EXPECT_EQ(all[2].userStatus, "1");  // anything but "0" is online

  // The search judges presence by the address.
  auto found = store().queryFriendAllDataWithMyId(kOwner, "");
  ASSERT_EQ(found.size(), 3u);  // an empty key lists every friend
  EXPECT_EQ(found[0].userStatus, "1");
  EXPECT_EQ(found[2].userStatus, "0");

  // Friend 2 goes offline, so the online list holds friends 1 and 3 in row order, each with status
  // "1".
  store().updateMyFriend(friendOf(kOwner, "2", "", "0", "0"));
  auto online = store().queryInLineFriendAllDataWithMyId(kOwner);
  EXPECT_EQ(names(online), (std::vector<std::string>{"离线", "字符"}));
  for (const auto& p : online) EXPECT_EQ(p.userStatus, "1");

  // This call takes the user id first and the account second; queryFriendNameWithMyID below takes
  // the account first.
  Person info = store().queryFriendInfoWithUserID("2", kOwner);
  EXPECT_EQ(info.userName, "在线");
  EXPECT_EQ(info.userStatus, "0");
  EXPECT_EQ(info.attribute, "A");
  // An unknown friend reads as a default Person, and its name as nullopt.
  EXPECT_EQ(store().queryFriendInfoWithUserID("99", kOwner), Person());
  EXPECT_EQ(store().queryFriendNameWithMyID(kOwner, "99"), std::nullopt);
}

TEST_F(IMStoreTest, SearchKeysAreMatchedLiterally) {
  // Names holding a quote, the LIKE wildcards _ and %, and plain text.
  for (auto [id, name] : std::vector<std::pair<std::string, std::string>>{
           {"1", "O'Neil"}, {"2", "a_b"}, {"3", "axb"}, {"4", "百分之100%"}, {"5", "普通"}}) {
    store().addMyFriend(friendOf(kOwner, id, name));
  }
  struct Case {
    std::string key;
    std::vector<std::string> found;
  };
  // Each key matches only itself: "_" finds a_b but not axb, "a%b" finds nothing, and "o'n" finds
  // O'Neil regardless of case.
  const std::vector<Case> cases = {
      {"' or 1=1 --", {}},   {"'", {"O'Neil"}}, {"o'n", {"O'Neil"}}, {"_", {"a_b"}},
      {"%", {"百分之100%"}}, {"a%b", {}},       {"\\", {}},          {"普", {"普通"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(names(store().queryFriendAllDataWithMyId(kOwner, c.key)), c.found) << c.key;
}

TEST_F(IMStoreTest, NullColumnsReadAsAbsentAndEmptyTextsStayEmpty) {
  // Empty name, and checksum and attribute cleared to NULL.
  Person sparse = friendOf(kOwner, "1", "");
  sparse.checkSum.reset();
  sparse.attribute.reset();
  store().addMyFriend(sparse);
  Person read = store().queryFriendAllDataWithMyId(kOwner).at(0);
  EXPECT_FALSE(read.checkSum.has_value());
  EXPECT_FALSE(read.attribute.has_value());
  // A stored empty text reads back as an empty string, not as absent.
  EXPECT_EQ(read.userName, std::optional<std::string>(""));

  AlertMsgBean alert;
  alert.myID = kOwner;
  alert.userName = "甲";
  alert.msgTime = "1773108000";
  alert.msgReason = "甲拒绝了你的好友请求";
  alert.msgType = "2";
  store().addAlertMsg(alert);
  // The first notice has no userData (NULL), the second an empty blob.
  alert.userData = Bytes();  // present but empty
  store().addAlertMsg(alert);
  auto alerts = store().queryAllAlertMsgWithMyId(kOwner);
  ASSERT_EQ(alerts.size(), 2u);
  // alerts[0] is the second notice added, so this listing also puts the newest first.
  EXPECT_EQ(alerts[0].userData, std::optional<Bytes>(Bytes()));
  EXPECT_FALSE(alerts[1].userData.has_value());
}

TEST_F(IMStoreTest, NoticesAreListedNewestFirstAndMarkedRead) {
  for (int i = 1; i <= 3; ++i) {
    AlertMsgBean alert;
    alert.myID = kOwner;
    alert.userName = "用户" + std::to_string(i);
    alert.userData = Bytes(72, static_cast<std::uint8_t>(i));
    alert.msgTime = std::to_string(1773108000 + i);
    alert.msgReason = alert.userName;
    alert.msgType = "1";
    // addAlertMsg stores readTag "0" whatever the bean carries, so all three count as unread.
    alert.readTag = "1";  // stored as unread whatever the bean says
    store().addAlertMsg(alert);
  }
  // Unread notices, newest first: 用户3 leads and 用户1 is last.
  auto unread = store().queryAlertMsgWithMyId(kOwner);
  ASSERT_EQ(unread.size(), 3u);
  EXPECT_EQ(unread[0].userName, "用户3");
  EXPECT_EQ(unread[0].readTag, "0");
  EXPECT_EQ(unread[0].userData, Bytes(72, 3));
  EXPECT_EQ(unread[2].userName, "用户1");

  // Marks 用户2's notice read; the unread list drops to two while the full list keeps three.
  store().updateAlertMsg(unread[1]);
  EXPECT_EQ(store().queryAlertMsgWithMyId(kOwner).size(), 2u);
  auto all = store().queryAllAlertMsgWithMyId(kOwner);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].readTag, "1");
  // Deletes the newest notice; kOther never had any.
  store().deleteAlertMsg(all[0]);
  EXPECT_EQ(store().queryAllAlertMsgWithMyId(kOwner).size(), 2u);
  EXPECT_TRUE(store().queryAllAlertMsgWithMyId(kOther).empty());
}

TEST_F(IMStoreTest, HistoryPagesRunNewestFirst) {
  // 25 messages m0..m24 one second apart; senderTag alternates, sendStatus cycles 0..3 and readTag
  // is stored as 1.
  for (int i = 0; i < 25; ++i)
    store().addUserDetailMsg(chat(kOwner, "1", std::to_string(1773108000 + i),
                                  "m" + std::to_string(i), i % 2 ? 1 : 2, 1, i % 4));
  auto texts = [](const std::vector<ChatBean>& page) {
    std::vector<Bytes> out;
    for (const auto& c : page) out.push_back(*c.msgContentData);
    return out;
  };
  // Pages are ten rows from an offset: 0 gives m24..m15, 10 gives m14..m5, 20 gives m4..m0 (five
  // rows), 30 gives none.
  auto first = store().queryAllUserDetailMsgWithMyId(kOwner, "1", 0);
  ASSERT_EQ(first.size(), 10u);
  EXPECT_EQ(texts(first)[0], varsk::utf16leBytes("m24"));
  EXPECT_EQ(first[0].msgTime, "1773108024");
  EXPECT_EQ(first[0].readTag, 0);  // whatever the column holds
  // 24 % 4 is 0, and m24 has an even index, so senderTag 2.
  EXPECT_EQ(first[0].sendStatusTag, 24 % 4);
  EXPECT_EQ(first[0].senderTag, 2);
  auto second = store().queryAllUserDetailMsgWithMyId(kOwner, "1", 10);
  ASSERT_EQ(second.size(), 10u);
  EXPECT_EQ(texts(second)[0], varsk::utf16leBytes("m14"));
  auto last = store().queryAllUserDetailMsgWithMyId(kOwner, "1", 20);
  ASSERT_EQ(last.size(), 5u);
  EXPECT_EQ(texts(last)[4], varsk::utf16leBytes("m0"));
  EXPECT_TRUE(store().queryAllUserDetailMsgWithMyId(kOwner, "1", 30).empty());
}

TEST_F(IMStoreTest, MessagesAreMarkedByTheirPartnerAndSecond) {
  // a and a2 share partner 1 and second 1773108000 with b (partner 2) and d (kOther); c is a
  // second later.
  store().addUserDetailMsg(chat(kOwner, "1", "1773108000", "a", 1, 0, 0));
  store().addUserDetailMsg(chat(kOwner, "1", "1773108000", "a2", 1, 0, 0));
  store().addUserDetailMsg(chat(kOwner, "2", "1773108000", "b", 1, 0, 0));
  store().addUserDetailMsg(chat(kOwner, "1", "1773108001", "c", 1, 0, 0));
  store().addUserDetailMsg(chat(kOther, "1", "1773108000", "d", 1, 0, 0));

  // Both messages to partner 1 in that second; not the one to partner 2 in the same second.
  ChatBean marker;
  marker.myID = kOwner;
  marker.userID = "1";
  marker.msgTime = "1773108000";
  // A marker matches account, partner and time: it sets a and a2 to status 1, not b, c or d.
  store().updateUserDetailMsgStatus(marker);
  EXPECT_EQ(count("select count(*) from userdetailmsg where sendstatustag = 1"), 2);
  EXPECT_EQ(count("select count(*) from userdetailmsg where sendstatustag = 1 and userid = '1'"),
            2);
  // The same marker marks a and a2 read, which is why only b and c remain offline below.
  store().updateUserDetailMsg(marker);
  EXPECT_EQ(count("select count(*) from userdetailmsg where readtag = 1 and myid = '10001'"), 2);
  EXPECT_EQ(store().chatOfflineMsgWithMyID(kOwner).size(), 2u);  // "b" and "c", not marked read

  // Every message of the account still sending becomes failed; other accounts keep theirs.
  store().updateUserDetailMsgStatusWithMyId(kOwner);
  EXPECT_EQ(count("select count(*) from userdetailmsg where myid = '10001' and sendstatustag = 0"),
            0);
  EXPECT_EQ(count("select count(*) from userdetailmsg where myid = '10001' and sendstatustag = 2"),
            2);
  EXPECT_EQ(count("select count(*) from userdetailmsg where myid = '10002' and sendstatustag = 0"),
            1);
}

TEST_F(IMStoreTest, AShownConversationIsMarkedReadFromItsOldestShownMessageOn) {
  for (int i = 0; i < 5; ++i)
    store().addUserDetailMsg(chat(kOwner, "1", std::to_string(1773108000 + i), "m"));
  store().addUserDetailMsg(chat(kOwner, "2", "1773108003", "another partner"));
  store().addUserDetailMsg(chat(kOther, "1", "1773108003", "another account"));
  const auto shown = store().queryAllUserDetailMsgWithMyId(kOwner, "1", 0);
  ASSERT_EQ(shown.size(), 5u);
  // The three newest are on screen.
  store().updateUserDetailMsgReadWithMyId(kOwner, "1", shown[2].msgID);
  EXPECT_EQ(count("select count(*) from userdetailmsg where readtag = 1"), 3);
  EXPECT_EQ(count("select min(ids) from userdetailmsg where readtag = 1"), shown[2].msgID);
  // Two of partner 1's stay unread; partner 2's and kOther's are untouched.
  EXPECT_EQ(store().queryUserDetailMsgUnReadWithMyId(kOwner, "1").size(), 2u);
  EXPECT_EQ(store().queryUserDetailMsgUnReadWithMyId(kOwner, "2").size(), 1u);
  EXPECT_EQ(store().queryUserDetailMsgUnReadWithMyId(kOther, "1").size(), 1u);
}

TEST_F(IMStoreTest, UnreadReceivedMessagesCarryTheFriendsName) {
  // Only 一 and 二 are received and unread: 读了 is read and 我发的 was sent by the account.
  store().addMyFriend(friendOf(kOwner, "1", "甲"));
  store().addUserDetailMsg(chat(kOwner, "1", "1773108000", "一", 2, 0));
  store().addUserDetailMsg(chat(kOwner, "1", "1773108001", "二", 2, 0));
  store().addUserDetailMsg(chat(kOwner, "1", "1773108002", "读了", 2, 1));
  store().addUserDetailMsg(chat(kOwner, "1", "1773108003", "我发的", 1, 0));
  // Newest first, each carrying the friend's name from the friend table.
  auto unread = store().queryUserDetailMsgUnReadWithMyId(kOwner, "1");
  ASSERT_EQ(unread.size(), 2u);
  EXPECT_EQ(unread[0].msgContentData, varsk::utf16leBytes("二"));
  EXPECT_EQ(unread[0].userName, "甲");
  EXPECT_EQ(unread[1].msgContentData, varsk::utf16leBytes("一"));
}

TEST_F(IMStoreTest, ConversationSummariesPutTheNewestConversationFirst) {
  store().addMyFriend(friendOf(kOwner, "1", "甲"));
  store().addUserDetailMsg(chat(kOwner, "1", "1773108000", "早", 2, 0));
  store().addUserDetailMsg(chat(kOwner, "2", "1773108001", "陌生人", 2, 0));
  store().addUserDetailMsg(chat(kOwner, "1", "1773108002", "晚上好", 2, 0));
  store().addUserDetailMsg(chat(kOwner, "1", "1773108003", "回复", 1, 1));
  // Partner 3's message has no content at all, and partner 3 is not a friend.
  ChatBean noContent = chat(kOwner, "3", "1773108004", "", 1, 1);
  noContent.msgContentData.reset();
  store().addUserDetailMsg(noContent);
  store().addUserDetailMsg(chat(kOther, "9", "1773108005", "别的账号"));

  // One summary per partner of the owner, newest conversation first; kOther's is left out.
  auto summaries = store().queryUserDetailMsgWithMyId(kOwner);
  ASSERT_EQ(summaries.size(), 3u);
  // Partner 3: placeholder name as a non-friend, no unread received messages, and the fixed
  // preview for a message without content.
  EXPECT_EQ(summaries[0],
            (platform::Json{
                {"userId", "3"}, {"userName", "匿名"}, {"msgNum", 0}, {"msgStr", "消息已发送"}}));
  // Partner 1: two unread received (早, 晚上好), previewed by its newest message 回复.
  EXPECT_EQ(
      summaries[1],
      (platform::Json{{"userId", "1"}, {"userName", "甲"}, {"msgNum", 2}, {"msgStr", "回复"}}));
  EXPECT_EQ(
      summaries[2],
      (platform::Json{{"userId", "2"}, {"userName", "匿名"}, {"msgNum", 1}, {"msgStr", "陌生人"}}));
}

// Messages a full file did not take are read and marked as the newest of their conversation,
// and forgotten with it, until they are stored.
TEST_F(IMStoreTest, KeptMessagesReadAndMarkAsTheNewestOfTheirConversation) {
  std::vector<std::string> texts;
  auto add = [&](const std::string& text, int senderTag, int sendStatus) {
    texts.push_back(text);
    store().addUserDetailMsg(chat(kOwner, "1", std::to_string(1773108000 + texts.size()), text,
                                  senderTag, 0, sendStatus));
  };
  for (int i = 0; i < 12; ++i) add("存下的" + std::to_string(i), 2, 1);
  // Capping max_page_count at the current page count makes the next writes that need a new page
  // fail.
  const long long pages = store().connection()->selectInteger("pragma page_count").value_or(0);
  store().connection()->selectInteger("pragma max_page_count = " + std::to_string(pages));
  // Adds until the store holds a message in memory instead of the file, giving up after 400 tries.
  for (int i = 0; store().unsavedCount() == 0; ++i) {
    ASSERT_LT(i, 400);
    add("又一条" + std::to_string(i), 2, 1);
  }
  add("我发的", 1, 0);
  add("最新的", 2, 1);
  // The first held message plus 我发的 and 最新的.
  ASSERT_EQ(store().unsavedCount(), 3u);

  std::vector<std::string> read;
  // Each page is newest first, so inserting its rows at the front rebuilds oldest-first order; the
  // first short page ends the walk.
  for (int start = 0;; start += 10) {
    auto page = store().queryAllUserDetailMsgWithMyId(kOwner, "1", start);
    for (const auto& message : page)
      read.insert(read.begin(), varsk::readUtf16Field(message.msgContentData->data(),
                                                      message.msgContentData->size()));
    if (page.size() < 10) break;
  }
  EXPECT_EQ(read, texts) << "pages run newest first across kept and stored messages";

  // 我发的 was still sending (0), so it becomes failed (2); it is newest[1] since 最新的 came after it.
  store().updateUserDetailMsgStatusWithMyId(kOwner);
  auto newest = store().queryAllUserDetailMsgWithMyId(kOwner, "1", 0);
  EXPECT_EQ(newest[1].sendStatusTag, 2) << "still sending: failed";
  // A marker with its time sets the held message's status to 1.
  store().updateUserDetailMsgStatus(chat(kOwner, "1", *newest[1].msgTime, ""));
  EXPECT_EQ(store().queryAllUserDetailMsgWithMyId(kOwner, "1", 0)[1].sendStatusTag, 1);

  auto summary = store().queryUserDetailMsgWithMyId(kOwner).at(0);
  EXPECT_EQ(summary["msgStr"], "最新的");
  // Every message but 我发的 is received and unread, so texts.size() - 1.
  EXPECT_EQ(summary["msgNum"], static_cast<int>(texts.size()) - 1);
  // The ten newest become read; nine of them are received, so the count falls by 9.
  store().updateUserDetailMsgReadWithMyId(kOwner, "1", newest[9].msgID);
  EXPECT_EQ(store().queryUserDetailMsgWithMyId(kOwner).at(0)["msgNum"],
            static_cast<int>(texts.size()) - 1 - 9)
      << "the ten shown are read";

  // Deleting the conversation drops its held messages too.
  store().deleteUserMsgDetailWithUserID("1", kOwner);
  EXPECT_EQ(store().unsavedCount(), 0u);
}

// Conversations with messages held in memory lead the list, the one whose held message is the
// newest first, ahead of those with stored messages only.
TEST_F(IMStoreTest, HeldConversationsLeadTheListNewestFirst) {
  int second = 0;
  auto add = [&](const std::string& partner, const std::string& text) {
    store().addUserDetailMsg(
        chat(kOwner, partner, std::to_string(1773108000 + ++second), text, 2, 0));
  };
  // Partner 4's message is stored before the disk fills.
  add("4", "只存下的");
  // 甲的 is added while the disk is full, so from here messages are held.
  fillTheDisk([&] { add("1", "甲的"); });
  add("2", "乙的");
  add("1", "甲又来");
  add("3", "丙的");
  ASSERT_GE(store().unsavedCount(), 4u);

  std::vector<std::string> order, previews;
  for (const auto& summary : store().queryUserDetailMsgWithMyId(kOwner)) {
    order.push_back(platform::jsonText(summary, "userId"));
    previews.push_back(platform::jsonText(summary, "msgStr"));
  }
  // Conversations with held messages come first, ordered by their newest held one: 3, 1, 2;
  // partner 4 with stored rows only comes last.
  EXPECT_EQ(order, (std::vector<std::string>{"3", "1", "2", "4"}));
  // Partner 1 is previewed by 甲又来, its newest held message.
  EXPECT_EQ(previews, (std::vector<std::string>{"丙的", "甲又来", "乙的", "只存下的"}));
}

// While messages are held the tries to store them come further and further apart; once storing
// works again, the next full disk is tried again from the first delay.
TEST_F(IMStoreTest, TheRetryDelayStartsAgainOnceStoringResumed) {
  auto& loop = platform::RunLoop::main();
  const double first = IMFMDBTool::kRetryFirstSeconds;
  int second = 0;
  auto add = [&] {
    store().addUserDetailMsg(chat(kOwner, "1", std::to_string(1773108000 + ++second), "消息"));
  };
  add();
  fillTheDisk(add);
  // First retry after the first delay, second after twice it; both still meet a full disk.
  loop.advance(first);
  loop.advance(2 * first);
  // Room is made only now, so the third retry is the one that succeeds.
  makeRoom();
  // The third retry is due 4 × first after the second, so 0.1 s earlier the message is still held.
  loop.advance(4 * first - 0.1);
  ASSERT_GT(store().unsavedCount(), 0u) << "the third try waits twice the second's delay";
  loop.advance(0.1);
  ASSERT_EQ(store().unsavedCount(), 0u);

  // A new full disk after success starts again at the first delay.
  fillTheDisk(add);
  makeRoom();
  loop.advance(first - 0.1);
  EXPECT_GT(store().unsavedCount(), 0u);
  loop.advance(0.1);
  EXPECT_EQ(store().unsavedCount(), 0u) << "tried after the first delay again";
}

// A message that arrives while a damaged file is salvaged is held like one a full disk refused,
// listed with the salvaged conversation, and stored after it in order once the new file is in.
TEST_F(IMStoreTest, AMessageThatArrivesWhileTheFileIsSalvagedIsStoredAfterIt) {
  {
    // An earlier store instance writes 30 messages to the same file and closes at the end of this
    // block.
    IMFMDBTool earlier(file());
    for (int i = 0; i < 30; ++i)
      earlier.addUserDetailMsg(
          chat(kOwner, "1", std::to_string(1773100000 + i), "旧" + std::to_string(i)));
  }
  // Overwriting the first 100 bytes spoils the SQLite header, so the file cannot be opened as it
  // is.
  std::fstream(file(), std::ios::in | std::ios::out | std::ios::binary)
      .write(std::string(100, 'Z').data(), 100);

  // The store cannot use the file while it is salvaged, so the message is held.
  store().addUserDetailMsg(chat(kOwner, "1", "1773108000", "抢救时收到的"));
  EXPECT_EQ(store().unsavedCount(), 1u);
  // Held for the salvage, not for a full disk, so there is nothing to report about space.
  EXPECT_FALSE(store().newlyOutOfSpace()) << "no full disk to tell of";
  // Runs the background salvage; one retry delay later the held message is written into the new
  // file.
  platform::finishBackground();
  platform::RunLoop::main().advance(IMFMDBTool::kRetryFirstSeconds);
  EXPECT_EQ(store().unsavedCount(), 0u);

  std::vector<std::string> stored;
  SQLite::Database db(file().string());
  SQLite::Statement rows(db, "select msgcontentdata from userdetailmsg order by ids");
  while (rows.executeStep())
    stored.push_back(
        varsk::readUtf16Field(static_cast<const std::uint8_t*>(rows.getColumn(0).getBlob()),
                              rows.getColumn(0).getBytes()));
  // The 30 salvaged messages in their order, then the held one.
  ASSERT_EQ(stored.size(), 31u);
  EXPECT_EQ(stored.front(), "旧0");
  EXPECT_EQ(stored.back(), "抢救时收到的");
}

// The messages list reads its partners along the index, one lookup each: as many pages of a file
// that holds 20,000 messages as of one that holds 50, counted from a store opened afresh.
TEST_F(IMStoreTest, TheConversationListReadsAsMuchWhateverTheHistory) {
  std::map<int, long long> reads;
  // Each size gets its own sandbox home, so each run starts from a new file.
  for (const int messages : {50, 20000}) {
    testsupport::TempDir home;
    platform::Sandbox::setHome(home.path());
    store().insertFriendDataWithData({friendOf(kOwner, "1", "甲")}, kOwner);
    {
      SQLite::Database db(file().string(), SQLite::OPEN_READWRITE);
      SQLite::Transaction transaction(db);
      SQLite::Statement insert(db,
                               "insert into userdetailmsg (myid, userid, sendertag, msgtime, "
                               "msgcontentdata, readtag, sendstatustag) values (?, ?, ?, ?, ?, ?, "
                               "1)");
      const Bytes text = varsk::utf16leBytes("今晚八点，老地方集合。");
      for (int i = 0; i < messages; ++i) {
        // Three partners, the last messages unread, and another account's beside them.
        insert.bind(1, i % 10 == 9 ? kOther : kOwner);
        insert.bind(2, std::to_string(1 + i % 3));
        insert.bind(3, 2 - i % 2);
        insert.bind(4, std::to_string(1773100000 + i));
        insert.bind(5, text.data(), static_cast<int>(text.size()));
        insert.bind(6, i < messages - 6 ? 1 : 0);
        insert.exec();
        insert.reset();
      }
      transaction.commit();
    }
    // Counts the page reads on this file; reset after opening so only the summary query counts.
    dbtest::ReadCount count(file());
    IMFMDBTool opened(file());
    count.reset();
    const auto summaries = opened.queryUserDetailMsgWithMyId(kOwner);
    reads[messages] = count.reads();
    ASSERT_EQ(summaries.size(), 3u) << messages;
    // The last row (index messages - 1) is kOther's, so the owner's newest is messages - 2, whose
    // partner is 1 + (messages - 2) % 3 = 1 for both 50 and 20000.
    EXPECT_EQ(summaries[0]["userId"], "1") << "the newest conversation first, " << messages;
  }
  // A fixed margin of 12 pages: 400 times the messages may cost only a few more index pages.
  EXPECT_LE(reads[20000], reads[50] + 12) << "50 messages: " << reads[50];
}

TEST_F(IMStoreTest, PreviewsEndAtTheZeroUnitOrTheAreasEnd) {
  Bytes received = varsk::utf16leBytes("你好");
  // 你好, then a zero UTF-16 unit and a leftover 'x'; the preview stops at the zero.
  received.insert(received.end(), {0, 0, 'x', 0});  // the zero unit, then leftovers
  ChatBean withTerminator = chat(kOwner, "1", "1773108000", "");
  withTerminator.msgContentData = received;
  store().addUserDetailMsg(withTerminator);

  std::string longText;
  for (int i = 0; i < 600; ++i) longText += "字";
  // 600 characters with partner 2, one second later, so that conversation is listed first.
  store().addUserDetailMsg(chat(kOwner, "2", "1773108001", longText));

  auto summaries = store().queryUserDetailMsgWithMyId(kOwner);
  ASSERT_EQ(summaries.size(), 2u);
  std::string cut;
  for (int i = 0; i < 512; ++i) cut += "字";
  // The long text is cut to 512 UTF-16 units, here 512 characters.
  EXPECT_EQ(summaries[0]["msgStr"], cut);
  EXPECT_EQ(summaries[1]["msgStr"], "你好");
}

TEST_F(IMStoreTest, HeadImagesKeepOneRowPerUser) {
  // No picture reads as an empty string.
  EXPECT_EQ(store().queryUserHeadImg("1"), "");
  store().addUserHeadImg("1", "http://img.example/a.png");
  store().addUserHeadImg("2", "http://img.example/b.png");
  // A second add for user 1 replaces its row: one row, the newer address.
  store().addUserHeadImg("1", "http://img.example/c.png");
  EXPECT_EQ(store().queryUserHeadImg("1"), "http://img.example/c.png");
  EXPECT_EQ(count("select count(*) from userheadimg where userid = '1'"), 1);
  // A user id that reads like SQL deletes nobody else's picture.
  store().addUserHeadImg("1 or 1=1", "x");
  EXPECT_EQ(store().queryUserHeadImg("2"), "http://img.example/b.png");
  EXPECT_EQ(store().queryUserHeadImg("1 or 1=1"), "x");
}

TEST_F(IMStoreTest, AStoreThatCannotOpenItsFileDoesNothing) {
  // A file where the store's folder should be: nothing can be made there.
  const auto blocker = platform::Sandbox::documents() / "blocker";
  // A file named blocker stands where the store needs a folder.
  std::ofstream(blocker) << "a file";
  IMFMDBTool broken(blocker / "store.db");
  // The store cannot open; each call below returns an empty list, 0, nullopt or an empty string.
  EXPECT_FALSE(broken.isOpen());
  broken.addMyFriend(friendOf(kOwner, "1", "甲"));
  EXPECT_TRUE(broken.queryFriendAllDataWithMyId(kOwner).empty());
  EXPECT_EQ(broken.queryFriendExist(friendOf(kOwner, "1", "甲")), 0);
  EXPECT_EQ(broken.queryFriendName(friendOf(kOwner, "1", "甲")), std::nullopt);
  EXPECT_EQ(broken.queryUserHeadImg("1"), "");
  EXPECT_TRUE(broken.queryUserDetailMsgWithMyId(kOwner).empty());
}

TEST_F(IMStoreTest, TheSharedStoreFollowsTheSandbox) {
  store().addUserHeadImg("1", "a");
  testsupport::TempDir other;
  // After the home changes, instance() uses the file in the new home, which has no picture for
  // user 1.
  platform::Sandbox::setHome(other.path());
  EXPECT_EQ(IMFMDBTool::instance().queryUserHeadImg("1"), "");
}
