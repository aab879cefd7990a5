#pragma once

#include <optional>
#include <string>

namespace varsk {

// The few flags and records the application keeps for all screens (the application delegate
// reads and writes them here too). Main loop only.
class AppState {
 public:
  static AppState& shared();

  // Set while the operation-confirmation sheet is on screen: the poll and the home tab pause.
  bool isOpenNotification = false;
  // Set by the Mine tab once it has loaded: only then does the poll tell it of new messages.
  bool isBuildHomeFourth = false;
  // The push token as lower-case hex text, once the system has handed it over.
  std::optional<std::string> device_token;

  // Back to a fresh launch's state.
  void reset() { *this = AppState(); }
};

}  // namespace varsk
