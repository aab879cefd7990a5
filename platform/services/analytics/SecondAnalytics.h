#pragma once

#include <string>
#include <vector>

namespace platform {

// The second analytics service: configured through properties (its token, whether the device
// model is reported, whether it sends over Wi-Fi only); every event is a name.
class SecondAnalytics {
 public:
  static constexpr const char* kService = "secondAnalytics";

  static SecondAnalytics& shared();
  // Back to a fresh process's service: default properties, no events.
  void reset() { *this = SecondAnalytics(); }

  void setToken(const std::string& token);
  void setDeviceModelEnabled(bool enabled);
  void setWifiOnly(bool wifiOnly);
  void trackEvent(const std::string& name);

  const std::string& token() const { return token_; }
  bool deviceModelEnabled() const { return deviceModel_; }
  bool wifiOnly() const { return wifiOnly_; }
  const std::vector<std::string>& events() const { return events_; }

 private:
  std::string token_;
  bool deviceModel_ = true;
  bool wifiOnly_ = false;
  std::vector<std::string> events_;
};

}  // namespace platform
