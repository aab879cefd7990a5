#pragma once

#include <string>
#include <vector>

namespace platform {

// The first analytics service: started once with its app key, a report policy and a channel;
// every event is an event id with a label.
class FirstAnalytics {
 public:
  static constexpr const char* kService = "firstAnalytics";

  struct Event {
    std::string id;
    std::string label;
  };

  static FirstAnalytics& shared();
  // Back to a fresh process's service: not started, no events.
  void reset() { *this = FirstAnalytics(); }

  void startWithAppKey(const std::string& appKey, int reportPolicy, const std::string& channelId);
  void setAppVersion(const std::string& version);
  void setEncryptEnabled(bool enabled);
  void setBackgroundTaskEnabled(bool enabled);
  void event(const std::string& eventId, const std::string& label);

  bool isStarted() const { return started_; }
  const std::string& appKey() const { return appKey_; }
  int reportPolicy() const { return reportPolicy_; }
  const std::string& channelId() const { return channelId_; }
  const std::string& appVersion() const { return appVersion_; }
  bool encryptEnabled() const { return encrypt_; }
  bool backgroundTaskEnabled() const { return background_; }
  // Every event in order, also those sent before the start (the service queues them).
  const std::vector<Event>& events() const { return events_; }

 private:
  bool started_ = false;
  std::string appKey_;
  int reportPolicy_ = 0;
  std::string channelId_;
  std::string appVersion_;
  bool encrypt_ = false;
  bool background_ = false;
  std::vector<Event> events_;
};

}  // namespace platform
