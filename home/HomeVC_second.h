#pragma once

#include <string>

#include "platform/ui/ViewController.h"

namespace varsk {

// The news tab's root.
class HomeVC_second : public platform::ViewController {
 public:
  void viewDidLoad() override;
};

}  // namespace varsk
