#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/shell/AppDelegate.h"
#include "platform/ui/Application.h"

namespace testsupport {

// An application delegate that only keeps the push token, standing in for a launched app.
class TokenHolder : public varsk::AppDelegate {
 public:
  bool didFinishLaunching(platform::Application&, const nlohmann::json&) override { return true; }
  void applicationDidBecomeActive(platform::Application&) override {}
};

// The push token the commands "UpdateDevice" and "RemoveDevice" read from the application
// delegate, as the system would have handed it over.
inline void setDeviceToken(std::optional<std::string> token) {
  auto holder = std::make_shared<TokenHolder>();
  holder->setDevice_token(std::move(token));
  platform::Application::shared().launch(holder);
}

}  // namespace testsupport
