#pragma once

#include <string>

#include "app/settings/ServiceWebPageVC.h"

namespace varsk {

// Frequently asked questions: the service host's page "/app/faq.html".
class QuestionsVC : public ServiceWebPageVC {
 public:
  static constexpr const char* kPagePath = "/app/faq.html";

  void viewDidLoad() override;
  void addSubViews();
};

}  // namespace varsk
