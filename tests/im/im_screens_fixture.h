#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "im/AlertMsgBean.h"
#include "im/ChatBean.h"
#include "im/IMHelperTool.h"
#include "im/messages/HomeVC_third.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/im/im_session_fixture.h"
#include "tests/support/WaitUntil.h"

namespace imscreens {

using namespace imtest;
using platform::Json;

// A second in March 2026 that stored messages and requests are dated from.
constexpr long long kT = 1773100000;

// The IM screens in a navigation stack on the key window, over the simulated login host and IM
// server. The stack's root is a plain page, as a tab's first page would be.
class ImScreensTest : public ImSessionTest {
 protected:
  void SetUp() override {
    ImSessionTest::SetUp();
    window_ = platform::make<platform::Window>();
    navigation_ =
        platform::make<platform::NavigationController>(platform::make<platform::ViewController>());
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    window_->setRootViewController(nullptr);
    navigation_.reset();
    window_.reset();
    ImSessionTest::TearDown();
  }

  // The IM login record the IM login leaves for the account.
  void storeImSession(const ImAccount& account) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set("sso_verify_2", Json{{"id", account.id},
                                      {"ST", account.st},
                                      {"userName", account.userName},
                                      {"platform", 2},
                                      {"srv_id", 10070}});
    defaults.synchronize();
  }
  // The app's login record, which the messages screen only checks for.
  void storeAppSession() {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set("sso_verify", Json{{"id", "10001"}, {"ST", "c3Q="}, {"userName", "DemoPlayer"}});
    defaults.synchronize();
  }

  // Logs demo in to IM and shows the messages screen with the friend list stored.
  std::shared_ptr<varsk::HomeVC_third> openHomeOnline() {
    storeImSession(demo_ = ssoLogin("demo", "demo1234"));
    auto home = openHome();
    EXPECT_TRUE(platform::expectOnScreen("\"消息\""));
    return home;
  }
  std::shared_ptr<varsk::HomeVC_third> openHome() {
    auto home = platform::make<varsk::HomeVC_third>();
    navigation_->pushViewController(home, false);
    arrive();
    return home;
  }

  template <class Page>
  std::shared_ptr<Page> top() {
    return std::dynamic_pointer_cast<Page>(navigation_->topViewController());
  }
  // Lets a pushed or popped page finish arriving.
  void arrive() { EXPECT_TRUE(testsupport::waitForTransitions()); }
  std::size_t depth() const { return navigation_->viewControllers().size(); }

  static std::string screen() { return platform::describeScreen(); }
  // Spinners over the window and over any view in it.
  std::size_t spinners() {
    std::size_t n = 0;
    std::function<void(platform::View&)> walk = [&](platform::View& view) {
      if (auto* hud = dynamic_cast<platform::ProgressHUD*>(&view); hud && hud->isShowing()) ++n;
      for (const auto& sub : view.subviews()) walk(*sub);
    };
    walk(*window_);
    return n;
  }

  // Store rows as the IM client writes them.
  static void storeMessage(const std::string& me, const std::string& partner, int senderTag,
                           long long time, const std::string& text, int readTag = 1,
                           int sendStatus = 1) {
    varsk::ChatBean m;
    m.myID = me;
    m.userID = partner;
    m.senderTag = senderTag;
    m.msgTime = std::to_string(time);
    m.msgContentData = varsk::IMHelperTool::changeStrToUnicodeData(text);
    m.readTag = readTag;
    m.sendStatusTag = sendStatus;
    store().addUserDetailMsg(m);
  }
  static void storeNotice(const std::string& me, const std::string& type, const std::string& name,
                          const std::string& reason, long long time, bool read = false) {
    varsk::AlertMsgBean n;
    n.myID = me;
    n.userName = name;
    n.userData = Bytes(64, 1);
    n.msgTime = std::to_string(time);
    n.msgReason = reason;
    n.msgType = type;
    store().addAlertMsg(n);
    if (read) store().updateAlertMsg(store().queryAllAlertMsgWithMyId(me).front());
  }
  static varsk::Person friendRow(const std::string& me, const std::string& id,
                                 const std::string& name, const std::string& status = "1") {
    varsk::Person p;
    p.myID = me;
    p.groupName = "我的好友";
    p.checkSum = "0";
    p.userID = id;
    p.userName = name;
    p.userStatus = status;
    p.userIP = status == "1" ? "16777343" : "0";
    p.attribute = "0";
    return p;
  }

  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::NavigationController> navigation_;
  ImAccount demo_;
};

}  // namespace imscreens
