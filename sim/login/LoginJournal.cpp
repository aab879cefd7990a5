#include "sim/login/LoginJournal.h"

namespace sim {

void LoginJournal::addRequest(std::string bytes) {
  std::lock_guard lock(mutex_);
  auto kept = loggedPrefix(bytes);
  const std::size_t size = kept.size();
  requests_.add(std::move(kept), size);
}

std::size_t LoginJournal::addIssue(LoginIssue issue) {
  std::lock_guard lock(mutex_);
  return issues_.add(std::move(issue));
}

void LoginJournal::acceptIssue(std::size_t number, std::uint32_t word5) {
  std::lock_guard lock(mutex_);
  auto* issue = issues_.find(number);
  if (!issue) return;
  issue->serviceLoginAccepted = true;
  issue->word5 = word5;
}

void LoginJournal::countConnection() {
  std::lock_guard lock(mutex_);
  ++connections_;
}

std::vector<std::string> LoginJournal::requests() const {
  std::lock_guard lock(mutex_);
  return requests_.entries();
}

std::vector<LoginIssue> LoginJournal::issues() const {
  std::lock_guard lock(mutex_);
  return issues_.entries();
}

std::optional<LoginIssue> LoginJournal::lastIssue() const {
  std::lock_guard lock(mutex_);
  if (issues_.empty()) return std::nullopt;
  return issues_.back();
}

std::size_t LoginJournal::connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

}  // namespace sim
