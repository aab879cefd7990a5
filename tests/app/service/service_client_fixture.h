#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/service/AFNetWorkTool.h"
#include "im/SocketGCDTCPClient.h"
#include "im/SocketGCDUDPClient.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Network.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "sim/HttpServer.h"
#include "sim/service/ServiceInterface.h"
#include "tests/support/DemoSession.h"
#include "tests/support/DeviceToken.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/ServiceSim.h"

namespace servicetest {

using platform::Json;
using varsk::AFNetWorkTool;
using Fields = std::map<std::string, std::string>;

// The session a login leaves behind: the ticket has plus signs and slashes, the stored account
// name is the login reply's Base64 text, unlike the user record's plain name.
using testsupport::demo::kDeviceToken;
using testsupport::demo::kSessionName;
using testsupport::demo::kTicket;
using testsupport::demo::kUserId;

// The client's error text for a reply body it cannot read.
constexpr const char* kUnreadable =
    "The data couldn’t be read because it isn’t in the correct format.";

inline Json defaultSession() { return testsupport::demo::session(); }

inline Json defaultUserRecord() {
  return {{"UserId", kUserId}, {"UserName", "demo"},      {"NickName", "演示玩家"},
          {"IsBindMobile", 1}, {"Mobile", "13800138000"}, {"level", 3}};
}

// What one call of a command did: which handler ran, how often, with what.
struct Outcome {
  int successes = 0;
  int failures = 0;
  Json content;
  bool ok = false;
  std::string error;
  int calls() const { return successes + failures; }
};

class ServiceClientTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    platform::Network::setType(platform::Network::kWifi);
    sim_ = std::make_unique<testsupport::ServiceSim>();
    // The application window the client shows its spinner and toasts on.
    window_ = platform::make<platform::Window>();
    window_->setRootViewController(std::make_shared<platform::ViewController>());
    window_->makeKeyAndVisible();
    AFNetWorkTool::clearWindowEvents();
    setDeviceToken(kDeviceToken);
  }

  void TearDown() override {
    // Nothing of this test may answer into the next one's loop.
    loop().runUntil([] { return platform::HttpClient::shared().inFlight() == 0; }, 10);
    // The IM links live in a process-wide client: none may outlast the loop the next test resets.
    varsk::SocketGCDTCPClient::sharedInstance().cutOffSocket();
    varsk::SocketGCDUDPClient::sharedInstance().cutOffSocket();
    sim_.reset();
    AFNetWorkTool::clearWindowEvents();
    SandboxTest::TearDown();
  }

  static void setDeviceToken(std::optional<std::string> token) {
    testsupport::setDeviceToken(std::move(token));
  }

  AFNetWorkTool& client() { return AFNetWorkTool::sharedClient(); }
  platform::RunLoop& loop() { return platform::RunLoop::main(); }
  testsupport::ServiceSim& sim() { return *sim_; }
  sim::ServiceInterface& service() { return sim_->service(); }

  static AFNetWorkTool::SuccessBlock recordSuccess(Outcome& outcome) {
    return [&outcome](const Json& content, bool ok) {
      ++outcome.successes;
      outcome.content = content;
      outcome.ok = ok;
    };
  }
  static AFNetWorkTool::FailureBlock recordFailure(Outcome& outcome) {
    return [&outcome](const std::string& error) {
      ++outcome.failures;
      outcome.error = error;
    };
  }

  // Turns the loop on real I/O until a handler has run.
  bool waitFor(const Outcome& outcome, double seconds = 10) {
    return loop().runUntil([&] { return outcome.calls() > 0; }, seconds);
  }
  // Turns the loop until every request has been answered (or has timed out).
  bool settle(double seconds = 10) {
    return loop().runUntil([] { return platform::HttpClient::shared().inFlight() == 0; }, seconds);
  }

  void storeSession(const Json& session = defaultSession(),
                    const Json& userRecord = defaultUserRecord()) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set("sso_verify", session);
    defaults.set("baseInfo", userRecord);
    defaults.synchronize();
    service().tickets().add(kUserId, kSessionName, kTicket);
  }

  // The fields the sim received with the last request of a command, without `command`.
  std::optional<Fields> lastFields(const std::string& command) {
    auto request = service().lastRequest(command);
    if (!request) return std::nullopt;
    Fields fields = request->fields;
    fields.erase("command");
    return fields;
  }

  std::vector<AFNetWorkTool::WindowEvent> toasts() const {
    std::vector<AFNetWorkTool::WindowEvent> out;
    for (const auto& event : AFNetWorkTool::windowEvents())
      if (event.kind == AFNetWorkTool::WindowEvent::Kind::InfoToast ||
          event.kind == AFNetWorkTool::WindowEvent::Kind::TimedToast)
        out.push_back(event);
    return out;
  }

 private:
  std::unique_ptr<testsupport::ServiceSim> sim_;
  std::shared_ptr<platform::Window> window_;
};

}  // namespace servicetest
