#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Timer.h"
#include "platform/ui/ApplicationDelegate.h"

namespace platform {
class TabBarController;
class ViewController;
class Window;
}  // namespace platform

namespace consoletest {

// A small app for the console's tests: a home tab whose button opens a login screen (account
// and secure password fields, an alert for a missing account, a greeting a second after
// logging in), a news tab with a list that refreshes and loads more, and a "more" tab of
// captioned controls (a tile, a switch, a text view with a hint, segments, a toast, a camera
// page). The delegate writes down what the system told it and polls every 15 seconds.
class SampleAppDelegate : public platform::ApplicationDelegate {
 public:
  bool didFinishLaunching(platform::Application& app, const nlohmann::json& options) override;
  void applicationDidBecomeActive(platform::Application&) override;
  void applicationWillResignActive(platform::Application&) override;
  void applicationDidEnterBackground(platform::Application&) override;
  void applicationWillEnterForeground(platform::Application&) override;
  void performFetch(platform::Application&,
                    std::function<void(platform::BackgroundFetchResult)> completion) override;
  bool openURLWithOptions(platform::Application&, const std::string& url,
                          const nlohmann::json& options) override;
  void didReceiveRemoteNotificationWithCompletion(
      platform::Application& app, const nlohmann::json& payload,
      std::function<void(platform::BackgroundFetchResult)> completion) override;

  std::vector<std::string> heard;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::TabBarController> tabs;
  // The "more" tab's page (a MoreScreen, see sample_app.cpp).
  std::shared_ptr<platform::ViewController> more;
  platform::ScopedTimer poll;
  int polls = 0;
};

}  // namespace consoletest
