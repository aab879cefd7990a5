#pragma once

#include <string>

#include "app/settings/ServiceWebPageVC.h"

namespace varsk {

// The soul-item questions: the service host's page "/app/hunqifaq.html"; the right button goes
// back to the first screen of the stack.
class QandAVC : public ServiceWebPageVC {
 public:
  static constexpr const char* kPagePath = "/app/hunqifaq.html";

  void viewDidLoad() override;
  void createWebView();
  void rightBtnAction(platform::BarButtonItem& sender) override;
};

}  // namespace varsk
