#pragma once

// The application delegate's own tests: they call its operations directly, so they alone see
// its class. Every other test reaches the launched app through the shell fixture.

#include <memory>
#include <string>
#include <vector>

#include "app/shell/AppDelegate.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "tests/support/ShellTest.h"

namespace shelltest::delegate {

// An alert as the delegate saw it when it came up.
struct ShownAlert {
  int tag = 0;
  std::string title, message;
  std::vector<std::string> buttons;
};

// The application's delegate, noting every alert it presents (the push alerts are its own).
class ObservedAppDelegate : public varsk::AppDelegate {
 public:
  std::vector<ShownAlert> alerts;
  // Requests under way when the last alert came up.
  std::size_t inFlightAtAlert = 0;
  void willPresentAlertView(platform::AlertView& alert) override {
    inFlightAtAlert = platform::HttpClient::shared().inFlight();
    ShownAlert shown{alert.tag(), alert.title(), alert.message(), {}};
    for (int i = 0; i < alert.numberOfButtons(); ++i) shown.buttons.push_back(alert.buttonTitle(i));
    alerts.push_back(std::move(shown));
  }
};

// The shell fixture launching an observed delegate and handing it out whole.
class ShellTest : public shelltest::ShellTest {
 protected:
  std::shared_ptr<platform::ApplicationDelegate> makeDelegate() override {
    return std::make_shared<ObservedAppDelegate>();
  }

  std::shared_ptr<ObservedAppDelegate> launch(const Json& options = nullptr,
                                              bool firstRun = false) {
    shelltest::ShellTest::launch(options, firstRun);
    return observed();
  }
  std::shared_ptr<ObservedAppDelegate> launchAndSettle(bool firstRun = false) {
    shelltest::ShellTest::launchAndSettle(firstRun);
    return observed();
  }
  // The delegate of the last launch.
  std::shared_ptr<ObservedAppDelegate> observed() const {
    return std::dynamic_pointer_cast<ObservedAppDelegate>(delegate_);
  }
};

}  // namespace shelltest::delegate
