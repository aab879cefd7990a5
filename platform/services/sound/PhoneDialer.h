#pragma once

#include <string>
#include <vector>

namespace platform {

// Telephone calls through "tel://" URLs. The call itself is recorded, not placed.
//
// Setting: "phone.confirmsCalls" (bool, default true): what the player answers when the system
// asks before dialling.
class PhoneDialer {
 public:
  static constexpr const char* kService = "phone";
  static constexpr const char* kConfirmsSetting = "phone.confirmsCalls";

  struct Call {
    std::string number;
    bool asked = false;    // the system asked the player first
    bool dialled = false;  // the number was dialled
  };

  static bool isTelephoneURL(const std::string& url);
  // Opens a telephone URL, asking the player first when `askFirst`. False, and nothing
  // dialled, for any other URL or a number with characters a phone number cannot hold.
  static bool openURL(const std::string& url, bool askFirst);

  static const std::vector<Call>& calls();
  // Forgets the calls, as a fresh process has made none.
  static void reset();
};

}  // namespace platform
