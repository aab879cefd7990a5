// The IM session against the simulated lookup, IM server and service interface on loopback:
// login and the friend list with their statuses, head images, friends' notices, re-login,
// kick, a refused login, and two players who see each other come and go.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/login/LoginSettings.h"
#include "app/login/SessionRecords.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "sim/im/ImServerFrames.h"
#include "tests/im/im_session_fixture.h"
#include "tests/support/DeviceToken.h"

namespace {

using namespace imtest;
using varsk::Person;

std::set<std::string> friendIds(const std::vector<Person>& friends) {
  std::set<std::string> ids;
  for (const auto& person : friends) ids.insert(person.userID.value_or(""));
  return ids;
}

TEST_F(ImSessionTest, ALoginReportsEveryStepInOrderAndStoresTheFriendList) {
  ASSERT_TRUE(startAndWaitOnline(ssoLogin("demo", "demo1234")));
  EXPECT_EQ(status().codes(),
            (std::vector<int>{imstatus::kLookupStarted, imstatus::kLookupAnswered,
                              imstatus::kLoginBuilt, imstatus::kLoginSucceeded,
                              imstatus::kFriendListRequested, imstatus::kFriendListStored}));

  auto friends = store().queryFriendAllDataWithMyId("10001");
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(friends[0].myID, "10001");
  EXPECT_EQ(friends[0].userID, "10011");
  EXPECT_EQ(friends[0].userName, kAliceName);
  EXPECT_EQ(friends[0].groupName, "myfriend");
  EXPECT_EQ(friends[0].userStatus, "0");
  EXPECT_EQ(friends[0].userIP, "0");
  EXPECT_EQ(friends[0].attribute, "0");

  // The lookup asked for this player; the end of the list and a first keep-alive went out.
  auto lookups = lookup().journal().requests();
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].userId, kDemo);
  EXPECT_TRUE(waitUntil([&] {
    return received(IMCommand::EndFriendList, kDemo) == 1 &&
           received(IMCommand::KeepAlive, kDemo) == 1;
  }));

  // Head images of the account and its friend, kept in the store.
  EXPECT_TRUE(waitUntil([&] { return !store().queryUserHeadImg("10001").empty(); }));
  EXPECT_EQ(headImageRequests(), std::vector<std::string>{"10001,10011"});
}

TEST_F(ImSessionTest, AnAccountWithoutFriendsClearsTheStoredOnesAndAsksNoHeadImages) {
  Person stale;
  stale.myID = "10002";
  stale.userID = "10011";
  stale.groupName = "myfriend";
  stale.userName = "old";
  store().insertFriendDataWithData({stale}, "10002");

  ASSERT_TRUE(startAndWaitOnline(ssoLogin("mailfan", "mail5678")));
  EXPECT_EQ(status().codes().back(), imstatus::kNoFriends);
  EXPECT_EQ(status().count(imstatus::kFriendListStored), 0u);
  EXPECT_TRUE(store().queryFriendAllDataWithMyId("10002").empty());
  // The session goes on as after a list: end frame and keep-alive.
  EXPECT_TRUE(waitUntil([&] { return received(IMCommand::KeepAlive, 10002) == 1; }));
  EXPECT_EQ(received(IMCommand::EndFriendList, 10002), 1u);
  EXPECT_TRUE(headImageRequests().empty());
}

// A refused login ends its connection, so that whatever starts the client (the app, the
// messages screen) finds it stopped and starts it again; without a saved login nothing follows
// the refusal.
TEST_F(ImSessionTest, ARefusedLoginEndsItsLinkAndWithoutASavedLoginNothingFollows) {
  // A ticket of the service interface is no ticket of the IM server.
  const ImAccount wrong = ssoLogin("demo", "demo1234", sim::ServiceInterface::kServiceId);
  start(im(), wrong);
  ASSERT_TRUE(waitFor(imstatus::kLoginRefused));
  EXPECT_EQ(status().codes(), (std::vector<int>{imstatus::kLookupStarted, imstatus::kLookupAnswered,
                                                imstatus::kLoginBuilt, imstatus::kLoginRefused}));
  EXPECT_FALSE(im().tcpClient().socketConnectStatus());
  EXPECT_FALSE(im().freshLoginPending());

  loop().advance(10);
  idle();
  EXPECT_EQ(received(IMCommand::Login, kDemo), 1u);
  EXPECT_EQ(received(IMCommand::FriendList, kDemo), 0u);
  EXPECT_EQ(status().codes().back(), imstatus::kLoginRefused);

  start(im(), wrong);
  ASSERT_TRUE(waitFor(imstatus::kLoginRefused, 2));
  EXPECT_EQ(received(IMCommand::Login, kDemo), 2u) << "a stopped client starts again";
}

// A refused login with the player's login saved logs that account in again for a fresh
// ticket, once: a stale ticket (a newer one issued since, as a login elsewhere or a login whose
// record the disk did not keep leaves it) is replaced and the session goes on; a second
// refusal, or a login that no longer works, is the last word.
TEST_F(ImSessionTest, ARefusedLoginLogsTheSavedAccountInAgainOnce) {
  struct Case {
    const char* name;
    const char* savedPassword;
    bool refuseTheFreshTicket;
    std::size_t logins;  // frames at the IM server
    bool online;
    bool imRecordKept;
  };
  const Case cases[] = {
      {"a stale ticket", "demo1234", false, 2, true, true},
      {"the fresh ticket refused too", "demo1234", true, 2, false, true},
      {"a saved password that no longer logs in", "changed99", false, 1, false, false},
  };
  varsk::Config::shared().set(varsk::kLoginPort, std::to_string(loginHost_->port()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    status().reports.clear();
    const std::size_t loginsBefore = received(IMCommand::Login, kDemo);
    auto& defaults = platform::UserDefaults::standard();
    defaults.set(varsk::SessionRecords::kAppSession, platform::Json{{"id", "10001"}});
    varsk::SessionRecords::saveCredentials(varsk::SessionRecords::kAppCredentials, "demo", 1,
                                           c.savedPassword);
    const ImAccount stale = ssoLogin("demo", "demo1234");
    ssoLogin("demo", "demo1234");  // issued later: the first ticket is stale now
    defaults.set(varsk::SessionRecords::kImSession,
                 platform::Json{{"id", stale.id}, {"ST", stale.st}, {"userName", stale.userName}});
    status().onReport = [&](int code) {
      if (c.refuseTheFreshTicket && code == imstatus::kLoginBuilt && status().count(code) == 2)
        tickets_.revoke(kDemo, sim::ImServer::kServiceId);
    };

    start(im(), stale);
    ASSERT_TRUE(waitUntil([&] {
      return status().count(imstatus::kFriendListStored) > 0 ||
             (status().count(imstatus::kLoginRefused) > 0 && !im().freshLoginPending() &&
              status().codes().back() == imstatus::kLoginRefused);
    }));
    idle();
    status().onReport = nullptr;
    EXPECT_EQ(received(IMCommand::Login, kDemo) - loginsBefore, c.logins);
    EXPECT_EQ(status().count(imstatus::kFriendListStored) > 0, c.online);
    EXPECT_EQ(im().tcpClient().socketConnectStatus(), c.online);
    EXPECT_EQ(defaults.has(varsk::SessionRecords::kImSession), c.imRecordKept);
    if (c.online) {
      EXPECT_NE(im().str_ST(), stale.st);
      EXPECT_EQ(im().str_ST(),
                platform::jsonText(defaults.dictionary(varsk::SessionRecords::kImSession), "ST"))
          << "the session runs on the fresh record";
    } else {
      EXPECT_EQ(status().count(imstatus::kLoginRefused), 2u) << "the first and the last word";
    }
    im().loginOutAction();
    im().tcpClient().cutOffSocket();
    ASSERT_TRUE(waitUntil([&] { return !imServer().isOnline(kDemo); }));
  }
}

TEST_F(ImSessionTest, FriendNoticesStoreStatusAndAddressAndReportTheName) {
  ASSERT_TRUE(startAndWaitOnline(ssoLogin("demo", "demo1234")));
  ASSERT_TRUE(waitUntil([&] { return headImageRequests().size() == 1; }));
  const std::uint32_t address = 0x0402000A;  // 10.0.2.4

  struct Case {
    std::uint32_t friendId;
    std::uint8_t online;
    std::string status, ip, text;
    bool asksHeadImage;
  };
  const Case cases[] = {
      {kAlice, 1, "1", "67239946", std::string(kAliceName) + ",在线", true},
      {kAlice, 0, "0", "0", std::string(kAliceName) + ",离线", false},
      // Online, but not the exact byte of "online" that the text asks for.
      {kAlice, 2, "1", "67239946", std::string(kAliceName) + ",离线", false},
      // Someone not stored: no row, no name.
      {424242, 1, "", "", ",在线", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.friendId) + " online byte " + std::to_string(c.online));
    Bytes notice = sim::ImServerFrames::friendStatus(kDemo, 0, c.friendId, true, address);
    notice[24] = c.online;
    const std::size_t heads = headImageRequests().size();
    const std::size_t before = status().count(imstatus::kFriendOnlineChanged);
    ASSERT_TRUE(imServer().sendRaw(kDemo, notice));
    ASSERT_TRUE(waitFor(imstatus::kFriendOnlineChanged, before + 1));
    EXPECT_EQ(status().texts(imstatus::kFriendOnlineChanged).back(), c.text);
    auto stored = store().queryFriendInfoWithUserID(std::to_string(c.friendId), "10001");
    if (c.status.empty()) {
      EXPECT_FALSE(stored.userID);
    } else {
      // The friend list reads every status that is not "0" as online; the address tells.
      EXPECT_EQ(stored.userStatus, c.status);
      EXPECT_EQ(stored.userIP, c.ip);
    }
    if (c.asksHeadImage) {
      ASSERT_TRUE(waitUntil([&] { return headImageRequests().size() == heads + 1; }));
      EXPECT_EQ(headImageRequests().back(), std::to_string(c.friendId));
    } else {
      idle(0.1);
      EXPECT_EQ(headImageRequests().size(), heads);
    }
  }
}

TEST_F(ImSessionTest, ReLoginStartsAgainFromTheLookupOnTheSameCredentials) {
  ASSERT_TRUE(startAndWaitOnline(ssoLogin("demo", "demo1234")));
  // A session that stood a while: the new lookup goes out at once.
  loop().advance(varsk::SocketGCDTCPClient::kLinkStoodSeconds);
  status().reports.clear();
  ASSERT_TRUE(imServer().reLogin(kDemo));
  ASSERT_TRUE(waitFor(imstatus::kFriendListStored));
  EXPECT_EQ(
      status().codes(),
      (std::vector<int>{imstatus::kLogInAgain, imstatus::kLookupStarted, imstatus::kLookupAnswered,
                        imstatus::kLoginBuilt, imstatus::kLoginSucceeded,
                        imstatus::kFriendListRequested, imstatus::kFriendListStored}));
  EXPECT_EQ(lookup().journal().requests().size(), 2u);
  EXPECT_EQ(received(IMCommand::Login, kDemo), 2u);
  EXPECT_TRUE(imServer().isOnline(kDemo));

  // Asked again at once, a second restart in a row: the next lookup waits two ticks.
  status().reports.clear();
  ASSERT_TRUE(imServer().reLogin(kDemo));
  ASSERT_TRUE(waitFor(imstatus::kLookupStarted));
  loop().advance(IMDravTool::kLookupInterval);
  idle();
  EXPECT_EQ(lookup().journal().requests().size(), 2u);
  loop().advance(IMDravTool::kLookupInterval);
  ASSERT_TRUE(waitFor(imstatus::kFriendListStored));
  EXPECT_EQ(lookup().journal().requests().size(), 3u);
}

TEST_F(ImSessionTest, SystemAndCommonMessagesAreOnlyReported) {
  ASSERT_TRUE(startAndWaitOnline(ssoLogin("demo", "demo1234")));
  status().reports.clear();
  // A system message (lead block, 16-byte head with a content of 2) and a common message
  // (header, 24-byte head with a content of 3), then a notification that is not reported.
  Bytes system(38, 0), common(35, 0), notification(20, 0);
  varsk::putU16(system, 0, 0x6022);
  varsk::putU32(system, 4, 38);
  varsk::putU16(system, 34, 2);
  varsk::putU16(common, 0, 0x6040);
  varsk::putU32(common, 4, 35);
  varsk::putU32(common, 12, 3);
  varsk::putU16(notification, 0, 0x603E);
  varsk::putU32(notification, 4, 20);
  ASSERT_TRUE(imServer().sendRaw(kDemo, system));
  ASSERT_TRUE(imServer().sendRaw(kDemo, notification));
  ASSERT_TRUE(imServer().sendRaw(kDemo, common));
  ASSERT_TRUE(waitFor(imstatus::kCommonMessage));
  EXPECT_EQ(status().codes(),
            (std::vector<int>{imstatus::kSystemMessage, imstatus::kCommonMessage}));
}

// The players of the friends45 data set: a hub with 45 friends, 20 to a page.
class FortyFiveFriendsTest : public ImSessionTest {
 protected:
  std::filesystem::path dataDir() const override {
    return sim::SimAccounts::defaultDataDir() / "im" / "friends45";
  }
  static constexpr const char* kHub = "20000000";
};

TEST_F(FortyFiveFriendsTest, HeadImagesAreAskedInBatchesOfTwentyLedByTheOwnId) {
  ASSERT_TRUE(startAndWaitOnline(ssoLogin("hub45", "hub45pass")));
  auto friends = store().queryFriendAllDataWithMyId(kHub);
  ASSERT_EQ(friends.size(), 45u);
  // Names are cut to the 16 characters of their field.
  EXPECT_EQ(friends.front().userName, "名字很长很长的一位好友玩家名字很");

  ASSERT_TRUE(waitUntil([&] { return headImageRequests().size() == 3; }));
  // They go out in order but run side by side: order them by their first id.
  auto requests = headImageRequests();
  std::sort(requests.begin(), requests.end());
  EXPECT_EQ(idCount(requests[0]), 20u);
  EXPECT_EQ(idCount(requests[1]), 19u);
  EXPECT_EQ(idCount(requests[2]), 7u);
  EXPECT_EQ(requests[0].substr(0, 18), "20000000,20000001,");
  EXPECT_EQ(requests[2], "20000039,20000040,20000041,20000042,20000043,20000044,20000045");
  std::set<std::string> asked;
  for (const auto& r : requests)
    for (const auto& id : platform::split(r, ",")) asked.insert(id);
  EXPECT_EQ(asked.size(), 46u);
}

TEST_F(FortyFiveFriendsTest, PagesOutOfOrderCloseTheListAtTheLastNumberedPage) {
  imServer().setFaults({.pageOrder = {1, 3, 2}});
  ASSERT_TRUE(startAndWaitOnline(ssoLogin("hub45", "hub45pass")));
  // Pages 1 and 3 made the list; page 2 came after it was stored.
  auto ids = friendIds(store().queryFriendAllDataWithMyId(kHub));
  EXPECT_EQ(ids.size(), 25u);
  EXPECT_TRUE(ids.count("20000020") && ids.count("20000041"));
  EXPECT_FALSE(ids.count("20000021"));
  idle();
  EXPECT_EQ(status().count(imstatus::kFriendListStored), 1u);
  EXPECT_EQ(store().queryFriendAllDataWithMyId(kHub).size(), 25u);
  ASSERT_TRUE(waitUntil([&] { return headImageRequests().size() == 2; }));
  auto requests = headImageRequests();
  std::sort(requests.begin(), requests.end());
  EXPECT_EQ(idCount(requests[0]), 20u);
  EXPECT_EQ(requests[1], "20000020,20000041,20000042,20000043,20000044,20000045");
}

TEST_F(FortyFiveFriendsTest, APageWithTheAccountsOwnRecordDoesNotStoreIt) {
  ASSERT_TRUE(startAndWaitOnline(ssoLogin("hub45", "hub45pass")));
  Bytes page = sim::ImServerFrames::friendListPage(
      20000000, 1, 1, 1, 0, {{20000000, kLoopback, "me", 1, '0'}, {20000007, 0, "seven", 0, 'A'}});
  ASSERT_TRUE(imServer().sendRaw(20000000, page));
  ASSERT_TRUE(waitFor(imstatus::kFriendListStored, 2));
  auto friends = store().queryFriendAllDataWithMyId(kHub);
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(friends[0].userID, "20000007");
  EXPECT_EQ(friends[0].attribute, "A");
}

class HeadImageRetryTest : public ImSessionTest {};

TEST_F(HeadImageRetryTest, AFailedRequestIsAskedAgainLaterABoundedNumberOfTimes) {
  struct Case {
    std::string id;
    int failures;          // -1: every time
    std::size_t requests;  // in the end
    bool stored;
  };
  const Case cases[] = {{"10001", 1, 2, true},
                        {"10003", -1, 1 + IMDravTool::kHeadImageRetries, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("failures " + std::to_string(c.failures));
    service().clearLog();
    service().clearScripts();
    sim::ScriptedReply busy;
    busy.code = 5001;
    busy.msg = "busy";
    busy.times = c.failures;
    service().script("headimgs", busy);
    im().getUserListHeadWithStr(c.id);
    ASSERT_TRUE(waitUntil([&] {
      return platform::HttpClient::shared().inFlight() == 0 && headImageRequests().size() == 1;
    }));
    // Not at once: only once the delay has passed.
    idle(0.1);
    EXPECT_EQ(headImageRequests().size(), 1u);
    for (int i = 0; i < IMDravTool::kHeadImageRetries + 2; ++i) {
      loop().advance(IMDravTool::kHeadImageRetryDelay);
      waitUntil([] { return platform::HttpClient::shared().inFlight() == 0; });
    }
    ASSERT_EQ(headImageRequests().size(), c.requests);
    EXPECT_EQ(headImageRequests().back(), c.id);
    EXPECT_EQ(!store().queryUserHeadImg(c.id).empty(), c.stored);
  }
}

TEST_F(ImSessionTest, AKickClearsTheSessionLogsOutAndThenReports) {
  auto account = ssoLogin("demo", "demo1234");
  auto& defaults = platform::UserDefaults::standard();
  defaults.set("sso_verify", {{"id", "10001"},
                              {"ST", "U1Q="},
                              {"platform", 2},
                              {"srv_id", 30010},
                              {"userName", "ZGVtbw=="}});
  defaults.set("userSavedPwd", {{"account", "demo"}});
  defaults.set("baseInfo", {{"UserId", "10001"}});
  defaults.set("PersonMsgID", "0");
  defaults.set("sso_verify_2", {{"id", account.id}, {"ST", account.st}});
  defaults.set("imIP", "127.0.0.1");
  defaults.synchronize();
  testsupport::setDeviceToken("9f86d081884c7d65");
  ASSERT_TRUE(startAndWaitOnline(account));
  status().reports.clear();

  std::vector<std::string> timeline;
  bool recordsGoneAtReport = false, linkDownAtReport = false;
  status().onReport = [&](int code) {
    timeline.push_back("status " + std::to_string(code));
    if (code != imstatus::kLoggedInElsewhere) return;
    recordsGoneAtReport = true;
    for (const char* key :
         {"sso_verify", "userSavedPwd", "baseInfo", "PersonMsgID", "sso_verify_2"})
      recordsGoneAtReport = recordsGoneAtReport && !defaults.has(key);
    linkDownAtReport = !im().tcpClient().socketConnectStatus();
  };
  auto& center = platform::NotificationCenter::defaultCenter();
  std::vector<platform::Subscription> observers;
  for (const char* name : {"loginOutNotification_first", "loginOutNotification_fourth"})
    observers.push_back(center.addObserver(
        name, [&](const platform::Notification& n) { timeline.push_back(n.name); }));

  ASSERT_TRUE(imServer().kick(kDemo));
  ASSERT_TRUE(waitFor(imstatus::kLoggedInElsewhere));
  EXPECT_EQ(timeline, (std::vector<std::string>{"status 6", "loginOutNotification_first",
                                                "loginOutNotification_fourth", "status 24"}));
  EXPECT_TRUE(recordsGoneAtReport);
  EXPECT_TRUE(linkDownAtReport);
  // Read from disk too: each removal was written.
  EXPECT_FALSE(platform::UserDefaults(defaults.file()).has("sso_verify_2"));
  EXPECT_TRUE(defaults.has("imIP"));

  // The device was removed with the session it had before the records went.
  ASSERT_TRUE(waitUntil([&] { return service().lastRequest("RemoveDevice").has_value(); }));
  auto removal = service().lastRequest("RemoveDevice")->fields;
  EXPECT_EQ(removal["id"], "10001");
  EXPECT_EQ(removal["token"], "9f86d081884c7d65");
  EXPECT_EQ(removal["device"], "ios");

  // The logout frame reached the server; nothing starts the session again.
  EXPECT_TRUE(waitUntil([&] { return received(IMCommand::Logout, kDemo) == 1; }));
  loop().advance(10);
  idle();
  EXPECT_EQ(lookup().journal().requests().size(), 1u);
  EXPECT_EQ(received(IMCommand::Login, kDemo), 1u);
}

// Two players who are friends, each on an IM client of their own in this process: the shared
// one for demo, a second one for alice. Each hears the other come online and go offline.
TEST_F(ImSessionTest, TwoFriendsSeeEachOtherComeAndGo) {
  auto demo = ssoLogin("demo", "demo1234");
  auto alice = ssoLogin("alice", "alice2024");
  auto aliceStatus = std::make_shared<StatusRecorder>();
  auto aliceClient = IMDravTool::make();
  aliceClient->setStatusIMDelegate(aliceStatus);
  auto& demoStatus = status();

  ASSERT_TRUE(startAndWaitOnline(demo));
  start(*aliceClient, alice);
  ASSERT_TRUE(waitFor(*aliceStatus, imstatus::kFriendListStored));
  ASSERT_TRUE(waitFor(demoStatus, imstatus::kFriendOnlineChanged));
  EXPECT_EQ(demoStatus.texts(imstatus::kFriendOnlineChanged),
            std::vector<std::string>{std::string(kAliceName) + ",在线"});
  EXPECT_EQ(store().queryFriendInfoWithUserID("10011", "10001").userStatus, "1");
  // Alice's list found demo online already.
  EXPECT_EQ(store().queryFriendInfoWithUserID("10001", "10011").userStatus, "1");
  EXPECT_EQ(store().queryFriendInfoWithUserID("10001", "10011").userIP,
            std::to_string(static_cast<std::int32_t>(kLoopback)));

  im().loginOutAction();
  ASSERT_TRUE(waitFor(*aliceStatus, imstatus::kFriendOnlineChanged, 1));
  ASSERT_TRUE(startAndWaitOnline(demo));
  ASSERT_TRUE(waitFor(*aliceStatus, imstatus::kFriendOnlineChanged, 2));
  EXPECT_EQ(aliceStatus->texts(imstatus::kFriendOnlineChanged),
            (std::vector<std::string>{std::string(kDemoName) + ",离线",
                                      std::string(kDemoName) + ",在线"}));

  aliceClient->loginOutAction();
  ASSERT_TRUE(waitFor(demoStatus, imstatus::kFriendOnlineChanged, 2));
  EXPECT_EQ(demoStatus.texts(imstatus::kFriendOnlineChanged).back(),
            std::string(kAliceName) + ",离线");
  EXPECT_EQ(store().queryFriendInfoWithUserID("10011", "10001").userStatus, "0");
  EXPECT_EQ(store().queryFriendInfoWithUserID("10011", "10001").userIP, "0");
  aliceClient.reset();
}

}  // namespace
