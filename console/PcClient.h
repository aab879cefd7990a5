#pragma once

#include <optional>
#include <string>

#include "platform/foundation/JsonFwd.h"

namespace console {

// The PC game client beside the phone: the sim's PC pages ("/pc/...") on the static host the
// app is pointed at, asked over HTTP while the app keeps running. Each call waits for its
// answer (at most kTimeoutSeconds) and says why when there is none.
class PcClient {
 public:
  static constexpr double kTimeoutSeconds = 10;

  // What came back: the body, or why nothing usable did.
  struct Reply {
    std::optional<std::string> body;
    std::string error;
    explicit operator bool() const { return body.has_value(); }
  };

  // The static host of the app's settings.
  static std::string baseUrl();

  // The picture of the code the client shows now.
  static Reply codePicture();
  // {"key", "text", "state", "account"} of the client's code.
  static Reply state();
  // The client shows a fresh code; its state.
  static Reply newCode();
  // The client starts an operation the player `uid` must confirm; the queued message's object.
  // Empty options keep the sim's own.
  static Reply startOperation(const std::string& uid, const std::string& options);
  // {"optid", "answered", "optrst"}
  static Reply operation(const std::string& uid, long long optid);

  // A JSON object from a reply, or why not.
  static std::optional<platform::Json> object(const Reply& reply, std::string& error);
};

}  // namespace console
