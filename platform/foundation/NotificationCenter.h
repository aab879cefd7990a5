#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Subscription.h"

namespace platform {

struct Notification {
  std::string name;
  nlohmann::json object;  // null when posted without one
  nlohmann::json userInfo;
};

// Observers per name. Posting delivers synchronously, in registration order. An observer stays
// registered for as long as the subscription addObserver returns; a screen keeps it as a
// member, and registering again on every appearance replaces the member, so one posting is
// still handled once. A subscription that outlives the centre undoes nothing.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  static NotificationCenter& defaultCenter();

  Subscription addObserver(const std::string& name, Handler handler);
  void post(const std::string& name, nlohmann::json object = nullptr,
            nlohmann::json userInfo = nullptr);
  std::size_t observerCount(const std::string& name) const;
  void removeAll();

 private:
  struct Entry {
    std::uint64_t id;
    std::string name;
    Handler handler;
  };
  struct Entries {
    std::vector<Entry> list;
    std::uint64_t nextId = 1;
  };
  std::shared_ptr<Entries> entries_;
};

}  // namespace platform
