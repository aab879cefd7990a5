/*
 * Entries live in a std::list, so the iterator each Place holds stays valid while other entries
 * are erased. Every read or write of an entry happens under the roster's mutex. A Place erases its
 * own entry when it leaves and then wakes any shed that is waiting for fewer sheds in progress. A
 * Place that was moved from has a null roster, and every call on it does nothing.
 */
#include "sim/ConnectionRoster.h"

#include <sys/socket.h>

#include <algorithm>
#include <utility>

namespace sim {

ConnectionRoster::Place::Place(Place&& other) noexcept
    : roster_(std::exchange(other.roster_, nullptr)), entry_(other.entry_) {}

// The entry this Place already holds is left first, so it cannot linger in the roster once it is
// overwritten.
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
  // The wait is counted from now, so time spent answering earlier requests does not make the
  // connection the first to be shed.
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
  {
    std::lock_guard lock(roster_->mutex_);
    roster_->entries_.erase(entry_);
  }
  // Notified after the lock is released, so the woken shed can take the mutex at once.
  roster_->left_.notify_all();
  roster_ = nullptr;
}

ConnectionRoster::Place ConnectionRoster::enter(int fd, Clock::time_point since) {
  std::lock_guard lock(mutex_);
  entries_.push_back({fd, since});
  return Place(this, std::prev(entries_.end()));
}

bool ConnectionRoster::shedLongestWaiting(std::chrono::milliseconds patience) {
  std::unique_lock lock(mutex_);
  const auto shedding = [this] {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.shed; }));
  };
  // A patience of 0 checks the count once. If kMostShedding are still in progress when the
  // patience runs out, nothing is shed.
  if (!left_.wait_for(lock, patience, [&] { return shedding() < kMostShedding; })) return false;
  Entry* longest = nullptr;
  for (auto& entry : entries_)
    if (!entry.shed && !entry.busy && (!longest || entry.since < longest->since)) longest = &entry;
  if (!longest) return false;
  longest->shed = true;
  ::shutdown(longest->fd, SHUT_RDWR);
  return true;
}

std::size_t ConnectionRoster::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace sim
