#pragma once

#include <memory>

#include "platform/foundation/JsonFwd.h"

namespace platform {
class ApplicationDelegate;
class TabBarController;
class Window;
}  // namespace platform

namespace varsk {

// What the program's entry point, the device console and test fixtures see of the application
// delegate: the window it made and the tab screens it built. Screens see none of it.
class AppShell {
 public:
  virtual ~AppShell() = default;
  virtual const std::shared_ptr<platform::Window>& window() const = 0;
  virtual const std::shared_ptr<platform::TabBarController>& tabBarVC() const = 0;
  // The last push payload handled (null when none).
  virtual const platform::Json& userInfoDic() const = 0;
  // The personal-message poll, now (its timer runs it every 15 s).
  virtual void emergencyNotification() = 0;
  // The local alarm notification, ten seconds ahead.
  virtual void scheduleAlarm() = 0;

  // The launched application's shell, or null when its delegate is not the app's.
  static std::shared_ptr<AppShell> launched();
};

// A new application delegate, for the application loop to launch.
std::shared_ptr<platform::ApplicationDelegate> makeAppDelegate();
// The application's entry point: runs the application loop with a new delegate and returns the
// loop's exit status.
int appMain(int argc, char** argv);

}  // namespace varsk
