#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "shared/im/IMCommand.h"
#include "shared/im/IMWire.h"
#include "sim/RequestLog.h"

namespace sim {

// One request as the IM lookup or server received it.
struct ImRequest {
  // The user the connection last logged in (0 before a login); for a lookup or a login, the id
  // the request itself carries.
  std::uint32_t userId = 0;
  varsk::IMCommand command{};
  varsk::Bytes frame;
};

// What the IM services received, for tests to read from another thread: the newest requests,
// each frame cut to the log's prefix.
class ImJournal {
 public:
  void add(ImRequest request);
  std::vector<ImRequest> requests() const;
  std::size_t count(varsk::IMCommand command) const;
  std::size_t count(varsk::IMCommand command, std::uint32_t userId) const;

 private:
  mutable std::mutex mutex_;
  RequestLog<ImRequest> requests_;
};

}  // namespace sim
