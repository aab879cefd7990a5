#pragma once

#include <string>
#include <string_view>

namespace platform {

// The kind of data network the phone is on, as its status bar would show it. There is no
// radio here: the value is a setting that tests and the device console change.
class Network {
 public:
  static constexpr std::string_view kWifi = "WIFI";
  static constexpr std::string_view k4G = "4G";
  static constexpr std::string_view k3G = "3G";
  static constexpr std::string_view k2G = "2G";
  static constexpr std::string_view kNone = "无网络";
  // No data-network item at all.
  static constexpr std::string_view kUnknown = "";

  // "WIFI" until set otherwise.
  static std::string type();
  // Takes one of the six values above; anything else is refused and changes nothing.
  static bool setType(std::string_view type);

  // False while the type is kNone: HTTP requests, TCP connects and UDP sends then fail at
  // once, on a later turn of the main loop, with kNotConnectedError.
  static bool isConnected();
  static constexpr std::string_view kNotConnectedError =
      "The Internet connection appears to be offline.";
};

}  // namespace platform
