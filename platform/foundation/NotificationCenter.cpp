#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter::NotificationCenter() : entries_(std::make_shared<Entries>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

Subscription NotificationCenter::addObserver(const std::string& name, Handler handler) {
  const auto id = entries_->nextId++;
  entries_->list.push_back({id, name, std::move(handler)});
  return Subscription([weak = std::weak_ptr<Entries>(entries_), id] {
    if (auto entries = weak.lock())
      std::erase_if(entries->list, [id](const Entry& e) { return e.id == id; });
  });
}

void NotificationCenter::post(const std::string& name, nlohmann::json object,
                              nlohmann::json userInfo) {
  Notification note{name, std::move(object), std::move(userInfo)};
  // Handlers may add or remove observers, or end the centre's owner: only those still
  // registered are called, each from a copy.
  auto entries = entries_;
  std::vector<std::uint64_t> ids;
  for (const auto& entry : entries->list)
    if (entry.name == name) ids.push_back(entry.id);
  for (auto id : ids) {
    auto it = std::find_if(entries->list.begin(), entries->list.end(),
                           [&](const Entry& e) { return e.id == id; });
    if (it == entries->list.end()) continue;
    Handler handler = it->handler;
    if (handler) handler(note);
  }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
  return std::count_if(entries_->list.begin(), entries_->list.end(),
                       [&](const Entry& e) { return e.name == name; });
}

void NotificationCenter::removeAll() { entries_->list.clear(); }

}  // namespace platform
