#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "shared/im/IMWire.h"

namespace sim {

// Cuts a TCP byte stream into IM frames by the total length in each frame's header. A length
// below the header's own 8 bytes or above the bound can never be cut out of the stream: the
// cutter then reports the stream broken and takes no more.
class ImStreamCutter {
 public:
  explicit ImStreamCutter(std::size_t maxFrame);

  void append(const std::uint8_t* bytes, std::size_t count);
  // The next whole frame, in order; nothing while it is incomplete or once the stream is broken.
  std::optional<varsk::Bytes> next();
  bool broken() const { return broken_; }
  // Bytes received and not yet cut.
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  std::size_t maxFrame_;
  varsk::Bytes buffer_;
  std::size_t start_ = 0;  // cut frames are dropped from the front lazily
  bool broken_ = false;
};

}  // namespace sim
