#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/login/sso/SsoClient.h"
#include "app/service/AFNetWorkTool.h"
#include "im/IMDravTool.h"
#include "im/IMFMDBTool.h"
#include "im/IMHelperTool.h"
#include "im/SocketGCDTCPClient.h"
#include "im/SocketGCDUDPClient.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "shared/Base64.h"
#include "shared/Config.h"
#include "shared/PasswordDigest.h"
#include "shared/im/IMChatPayload.h"
#include "shared/im/IMWire.h"
#include "sim/SimAccounts.h"
#include "sim/Tickets.h"
#include "sim/im/ImLookup.h"
#include "sim/im/ImServer.h"
#include "sim/login/LoginHost.h"
#include "sim/service/ServiceInterface.h"
#include "tests/support/DeviceToken.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/ServiceSim.h"

namespace imtest {

using varsk::Bytes;
using varsk::IMCommand;
using varsk::IMDravTool;
namespace imstatus = varsk::imstatus;

// Players of the default data set.
inline constexpr std::uint32_t kDemo = 10001;   // friends with alice
inline constexpr std::uint32_t kAlice = 10011;  // friends with demo and bob
inline constexpr std::uint32_t kBob = 10012;    // friends with alice and carol
inline constexpr const char* kDemoName = "演示玩家";
inline constexpr const char* kAliceName = "风之女王";
inline constexpr const char* kBobName = "铁壁守卫";
// 127.0.0.1 in the frames' form.
inline constexpr std::uint32_t kLoopback = 0x0100007F;

// A message as the server relays it: routing record, payload length, compressed payload.
inline Bytes relayedMessage(std::uint32_t sender, std::uint32_t receiver, const Bytes& payload,
                            std::uint32_t declaredLength) {
  Bytes compressed = *varsk::IMHelperTool::encodeSendData(payload);
  Bytes relayed(20, 0);
  varsk::IMChatPayload::putRouting(
      relayed, 0, {static_cast<std::uint16_t>(compressed.size() + 20), 2, 1, sender, receiver});
  varsk::putU32(relayed, 16, declaredLength);
  relayed.insert(relayed.end(), compressed.begin(), compressed.end());
  return relayed;
}

// What an IM login through the login host leaves in `sso_verify_2`.
struct ImAccount {
  std::string id;
  std::string st;
  std::string userName;
  std::uint32_t userId() const { return static_cast<std::uint32_t>(std::stoul(id)); }
};

struct StatusReport {
  int code;
  std::optional<Bytes> data;
  std::optional<std::string> text;
};

class StatusRecorder : public varsk::IMStatusDelegate {
 public:
  void statusForIM(int code, const std::optional<Bytes>& data,
                   const std::optional<std::string>& otherStr) override {
    reports.push_back({code, data, otherStr});
    if (onReport) onReport(code);
  }
  std::vector<int> codes() const {
    std::vector<int> out;
    for (const auto& r : reports) out.push_back(r.code);
    return out;
  }
  std::size_t count(int code) const {
    std::size_t n = 0;
    for (const auto& r : reports) n += r.code == code ? 1 : 0;
    return n;
  }
  // The texts of the reports with that code, in order.
  std::vector<std::string> texts(int code) const {
    std::vector<std::string> out;
    for (const auto& r : reports)
      if (r.code == code) out.push_back(r.text.value_or("<none>"));
    return out;
  }

  // The last report with that code; a report of code 0 when there is none.
  StatusReport last(int code) const {
    for (auto it = reports.rbegin(); it != reports.rend(); ++it)
      if (it->code == code) return *it;
    return {0, std::nullopt, std::nullopt};
  }

  std::vector<StatusReport> reports;
  std::function<void(int)> onReport;
};

// The maker's services of one test on loopback ports: the login host and the IM server on one
// ticket registry, the IM lookup pointing at the server, and the service interface for head
// images and device removal; the app's settings and `imIP` point at them.
class ImSessionTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    loginHost_ = sim::LoginHost::start(0, dataDir(), tickets_);
    ASSERT_TRUE(loginHost_);
    imServer_ = sim::ImServer::start(0, dataDir(), tickets_);
    ASSERT_TRUE(imServer_);
    lookup_ = sim::ImLookup::start(0, imServer_->port());
    ASSERT_TRUE(lookup_);
    service_ = std::make_unique<testsupport::ServiceSim>();
    varsk::Config::shared().set(varsk::kImLookupPort, std::to_string(lookup_->port()));
    auto& defaults = platform::UserDefaults::standard();
    defaults.set("imIP", "127.0.0.1");
    defaults.synchronize();
    im().setStatusIMDelegate(status_);
  }

  void TearDown() override {
    for (auto& other : others_) {
      other.client->setStatusIMDelegate({});
      other.client->loginOutAction();
      other.client->tcpClient().cutOffSocket();
    }
    others_.clear();
    im().setStatusIMDelegate({});
    im().loginOutAction();
    im().tcpClient().cutOffSocket();
    // Nothing of this test may answer into the next one's loop.
    loop().runUntil([] { return platform::HttpClient::shared().inFlight() == 0; }, 10);
    testsupport::setDeviceToken(std::nullopt);
    SandboxTest::TearDown();
  }

  virtual std::filesystem::path dataDir() const { return sim::SimAccounts::defaultDataDir(); }

  static IMDravTool& im() { return IMDravTool::sharedInstance(); }
  static platform::RunLoop& loop() { return platform::RunLoop::main(); }
  static varsk::IMFMDBTool& store() { return varsk::IMFMDBTool::instance(); }
  sim::ImServer& imServer() { return *imServer_; }
  sim::ImLookup& lookup() { return *lookup_; }
  sim::ServiceInterface& service() { return service_->service(); }
  StatusRecorder& status() { return *status_; }

  // An SSO login through the login host for a service (the IM's by default).
  ImAccount ssoLogin(const std::string& account, const std::string& password,
                     std::int32_t serviceId = sim::ImServer::kServiceId) {
    varsk::CSsoClient* client = nullptr;
    varsk::SsoClientCreate(&client);
    int code = varsk::SsoClientRun(&client, "127.0.0.1", loginHost_->port(), account.c_str(),
                                   varsk::passwordDigest(password).c_str(), 60000, 1, 2, serviceId);
    ImAccount out;
    if (code == 0) {
      const auto& r = *varsk::SsoClientResult(&client);
      out.id = std::to_string(r.userId);
      out.st = varsk::Base64::encode(
          std::string_view(reinterpret_cast<const char*>(r.ticket), sizeof r.ticket));
      out.userName = r.userName;
    } else {
      ADD_FAILURE() << "SSO login of " << account
                    << " failed: " << varsk::SsoClientErrorText(&client);
    }
    varsk::SsoClientDestroy(&client);
    return out;
  }

  static void start(IMDravTool& client, const ImAccount& account) {
    client.createAccountWithST(account.st, account.id, account.userName);
  }

  // Starts the shared client and waits until its friend list is stored (or found empty).
  bool startAndWaitOnline(const ImAccount& account) {
    std::size_t before =
        status().count(imstatus::kFriendListStored) + status().count(imstatus::kNoFriends);
    start(im(), account);
    return loop().runUntil(
        [&] {
          return status().count(imstatus::kFriendListStored) +
                     status().count(imstatus::kNoFriends) >
                 before;
        },
        10);
  }

  static bool waitFor(const StatusRecorder& recorder, int code, std::size_t times = 1,
                      double seconds = 10) {
    return loop().runUntil([&] { return recorder.count(code) >= times; }, seconds);
  }
  bool waitFor(int code, std::size_t times = 1) { return waitFor(status(), code, times); }
  static bool waitUntil(const std::function<bool()>& done, double seconds = 10) {
    return loop().runUntil(done, seconds);
  }
  // Turns the loop on real I/O for a while, for things that must not happen.
  static void idle(double seconds = 0.3) {
    loop().runUntil([] { return false; }, seconds);
  }

  // The "uids" of every head-image request so far.
  std::vector<std::string> headImageRequests() {
    std::vector<std::string> out;
    for (const auto& r : service().requests("headimgs")) {
      auto it = r.fields.find("uids");
      out.push_back(it == r.fields.end() ? std::string() : it->second);
    }
    return out;
  }

  // The frames the IM server received of a command from a player.
  std::size_t received(IMCommand command, std::uint32_t userId) const {
    return imServer_->journal().count(command, userId);
  }
  // The last of them; an empty frame when there is none.
  Bytes lastReceived(IMCommand command, std::uint32_t userId) const {
    Bytes last;
    for (const auto& r : imServer_->journal().requests())
      if (r.command == command && r.userId == userId) last = r.frame;
    return last;
  }

  // Sends a frame from the server to demo and waits until the client has reported `code` once
  // more.
  bool serve(const Bytes& frame, int code) {
    const std::size_t before = status().count(code);
    return imServer().sendRaw(kDemo, frame) && waitFor(code, before + 1);
  }
  // Frames to demo that must change nothing, then one that is reported, so that the first ones
  // have surely been handled.
  void serveIgnored(const std::vector<Bytes>& frames) {
    for (const auto& frame : frames) ASSERT_TRUE(imServer().sendRaw(kDemo, frame));
    Bytes common(32, 0);
    varsk::putU16(common, 0, 0x6040);
    varsk::putU32(common, 4, 32);
    ASSERT_TRUE(serve(common, imstatus::kCommonMessage));
  }

  // A second player on an IM client of its own in this process, logged out when the test ends.
  struct OtherPlayer {
    std::shared_ptr<IMDravTool> client;
    std::shared_ptr<StatusRecorder> status;
  };
  OtherPlayer& startOther(const ImAccount& account) {
    OtherPlayer other{IMDravTool::make(), std::make_shared<StatusRecorder>()};
    other.client->setStatusIMDelegate(other.status);
    start(*other.client, account);
    others_.push_back(other);
    EXPECT_TRUE(loop().runUntil(
        [&] {
          return other.status->count(imstatus::kFriendListStored) +
                     other.status->count(imstatus::kNoFriends) >
                 0;
        },
        10));
    return others_.back();
  }

  sim::Tickets tickets_;
  std::unique_ptr<sim::LoginHost> loginHost_;
  std::unique_ptr<sim::ImServer> imServer_;
  std::unique_ptr<sim::ImLookup> lookup_;
  std::unique_ptr<testsupport::ServiceSim> service_;
  std::shared_ptr<StatusRecorder> status_ = std::make_shared<StatusRecorder>();
  std::deque<OtherPlayer> others_;  // stable references
};

// Number of comma-separated ids in a head-image request.
inline std::size_t idCount(const std::string& uids) {
  return uids.empty() ? 0 : static_cast<std::size_t>(std::count(uids.begin(), uids.end(), ',')) + 1;
}

}  // namespace imtest
