#include "sim/im/ImStreamCutter.h"

#include "shared/im/IMCommand.h"

namespace sim {

ImStreamCutter::ImStreamCutter(std::size_t maxFrame) : maxFrame_(maxFrame) {}

void ImStreamCutter::append(const std::uint8_t* bytes, std::size_t count) {
  if (broken_) return;
  // Move the uncut rest to the front once the cut part outweighs it, so a burst of frames
  // costs one pass and the buffer never grows without bound.
  if (start_ > 0 && start_ >= buffer_.size() - start_) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), bytes, bytes + count);
}

std::optional<varsk::Bytes> ImStreamCutter::next() {
  if (broken_ || pending() < varsk::kIMHeaderSize) return std::nullopt;
  std::uint32_t total = varsk::getU32(&buffer_[start_ + 4]);
  if (total < varsk::kIMHeaderSize || total > maxFrame_) {
    broken_ = true;
    buffer_.clear();
    start_ = 0;
    return std::nullopt;
  }
  if (pending() < total) return std::nullopt;
  auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(start_);
  varsk::Bytes frame(first, first + total);
  start_ += total;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  return frame;
}

}  // namespace sim
