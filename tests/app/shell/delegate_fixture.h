#pragma once

// The application delegate's own tests: the app launched as the system launches it, every alert
// it presents noted as it comes up (the push alerts are its own).

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Subscription.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "tests/support/ShellTest.h"

namespace shelltest::delegate {

// An alert as it was when it came up.
struct ShownAlert {
  int tag = 0;
  std::string title, message;
  std::vector<std::string> buttons;
};

class ShellTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    shelltest::ShellTest::SetUp();
    alertObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::AlertView::kWillPresentNotification, [this](const platform::Notification& n) {
          inFlightAtAlert = platform::HttpClient::shared().inFlight();
          alerts.push_back({n.userInfo.value("tag", 0), n.userInfo.value("title", ""),
                            n.userInfo.value("message", ""),
                            n.userInfo.value("buttons", std::vector<std::string>{})});
        });
  }

  // The launched application's delegate, as the system sees it.
  platform::ApplicationDelegate& appDelegate() { return *app().delegate(); }

  std::vector<ShownAlert> alerts;
  // Requests under way when the last alert came up.
  std::size_t inFlightAtAlert = 0;

 private:
  platform::Subscription alertObserver_;
};

}  // namespace shelltest::delegate
