#include "sim/ConnectionRoster.h"

#include <sys/socket.h>

#include <utility>

namespace sim {

ConnectionRoster::Place::Place(Place&& other) noexcept
    : roster_(std::exchange(other.roster_, nullptr)), entry_(other.entry_) {}

ConnectionRoster::Place& ConnectionRoster::Place::operator=(Place&& other) noexcept {
  if (this != &other) {
    leave();
    roster_ = std::exchange(other.roster_, nullptr);
    entry_ = other.entry_;
  }
  return *this;
}

void ConnectionRoster::Place::waiting() {
  if (!roster_) return;
  std::lock_guard lock(roster_->mutex_);
  entry_->since = Clock::now();
  entry_->busy = false;
}

void ConnectionRoster::Place::busy() {
  if (!roster_) return;
  std::lock_guard lock(roster_->mutex_);
  entry_->busy = true;
}

bool ConnectionRoster::Place::shed() const {
  if (!roster_) return false;
  std::lock_guard lock(roster_->mutex_);
  return entry_->shed;
}

void ConnectionRoster::Place::leave() {
  if (!roster_) return;
  std::lock_guard lock(roster_->mutex_);
  roster_->entries_.erase(entry_);
  roster_ = nullptr;
}

ConnectionRoster::Place ConnectionRoster::enter(int fd) {
  std::lock_guard lock(mutex_);
  entries_.push_back({fd, Clock::now()});
  return Place(this, std::prev(entries_.end()));
}

bool ConnectionRoster::shedLongestWaiting() {
  std::lock_guard lock(mutex_);
  Entry* longest = nullptr;
  std::size_t shedding = 0;
  for (auto& entry : entries_) {
    if (entry.shed) {
      ++shedding;
      continue;
    }
    if (!entry.busy && (!longest || entry.since < longest->since)) longest = &entry;
  }
  if (!longest || shedding >= kMostShedding) return false;
  longest->shed = true;
  ::shutdown(longest->fd, SHUT_RDWR);
  return true;
}

std::size_t ConnectionRoster::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace sim
