#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// What a simulator remembers of the requests it received is for tests and the console to read
// back: the newest entries, each with a prefix of its body. A long run, or a flood of big
// requests, leaves it no bigger than these bounds, in entries and in bytes.
inline constexpr std::size_t kRequestLogEntries = 5000;
inline constexpr std::size_t kRequestLogBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kRequestLogBodyPrefix = 64 * 1024;
inline constexpr std::size_t kRequestLogHeaderBytes = 16 * 1024;

// The part of a body (or of any bytes) that a log keeps.
template <typename Bytes>
Bytes loggedPrefix(const Bytes& bytes, std::size_t limit = kRequestLogBodyPrefix) {
  if (bytes.size() <= limit) return bytes;
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(limit));
}

// The headers a log keeps: the first ones, as many as fit in `limit` bytes of names and values,
// the one that crosses it cut. `Pairs` is a sequence or map of name and value.
template <typename Pairs>
Pairs loggedHeaders(const Pairs& headers, std::size_t limit = kRequestLogHeaderBytes) {
  Pairs kept;
  for (const auto& [name, value] : headers) {
    if (limit == 0) break;
    auto keptName = loggedPrefix(name, limit);
    limit -= keptName.size();
    auto keptValue = loggedPrefix(value, limit);
    limit -= keptValue.size();
    kept.insert(kept.end(), typename Pairs::value_type{std::move(keptName), std::move(keptValue)});
  }
  return kept;
}

// The newest entries, oldest first: at most `capacity` of them, and only as many of the newest
// as fit in `byteCapacity` (the newest one always stays). Not locked: its owner locks.
template <typename Entry>
class RequestLog {
 public:
  explicit RequestLog(std::size_t capacity = kRequestLogEntries,
                      std::size_t byteCapacity = kRequestLogBytes)
      : capacity_(capacity), byteCapacity_(byteCapacity) {}

  // `bytes`: what the entry holds beyond its own size (its texts and buffers). Returns the
  // entry's number: how many were added before it.
  std::size_t add(Entry entry, std::size_t bytes = 0) {
    entries_.push_back(std::move(entry));
    sizes_.push_back(sizeof(Entry) + bytes);
    bytes_ += sizes_.back();
    while (entries_.size() > capacity_ || (bytes_ > byteCapacity_ && entries_.size() > 1)) {
      bytes_ -= sizes_.front();
      sizes_.pop_front();
      entries_.pop_front();
    }
    return added_++;
  }
  // The entry of that number; nothing once it has been dropped or cleared.
  Entry* find(std::size_t number) {
    const std::size_t first = added_ - entries_.size();
    if (number < first || number >= added_) return nullptr;
    return &entries_[number - first];
  }
  void clear() {
    entries_.clear();
    sizes_.clear();
    bytes_ = 0;
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::size_t capacity() const { return capacity_; }
  // What the entries held take, as their adders counted it.
  std::size_t bytes() const { return bytes_; }
  const Entry& back() const { return entries_.back(); }
  std::vector<Entry> entries() const { return {entries_.begin(), entries_.end()}; }

  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  auto rbegin() const { return entries_.rbegin(); }
  auto rend() const { return entries_.rend(); }

 private:
  std::size_t capacity_;
  std::size_t byteCapacity_;
  std::size_t added_ = 0;
  std::size_t bytes_ = 0;
  std::deque<Entry> entries_;
  std::deque<std::size_t> sizes_;
};

}  // namespace sim
