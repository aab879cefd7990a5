#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/kit/AppState.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"

namespace testsupport {

// An application delegate that does nothing, standing in for a launched app.
class LaunchedStandIn : public platform::ApplicationDelegate {
 public:
  bool didFinishLaunching(platform::Application&, const nlohmann::json&) override { return true; }
};

// The push token the commands "UpdateDevice" and "RemoveDevice" read from the app state, as the
// system would have handed it over to a launched app.
inline void setDeviceToken(std::optional<std::string> token) {
  varsk::AppState::shared().device_token = std::move(token);
  platform::Application::shared().launch(std::make_shared<LaunchedStandIn>());
}

}  // namespace testsupport
