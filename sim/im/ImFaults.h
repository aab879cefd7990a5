#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// How the IM server writes the frames of one answer (the friend-list pages of one request, a
// login reply, a notice), so that tests reach every path of the client's reassembly.
enum class ImWriteMode {
  Whole,      // each frame in a write of its own
  Split,      // each frame in three writes, with a pause before the second and the third
  Coalesced,  // all the frames of the answer in one write
};

// Ways the IM server can be told to misbehave.
struct ImFaults {
  ImWriteMode writeMode = ImWriteMode::Whole;
  // Keep-alives are received and logged but not answered.
  bool silentKeepAlive = false;
  // The friend list is answered with the page count -1 (the server failed).
  bool failFriendList = false;
  // The friend-list pages to send, by number from 1, in this order (pages left out are not
  // sent); empty sends every page in order.
  std::vector<std::uint32_t> pageOrder;
  // Every connection is accepted and closed at once, before anything is read from it.
  bool closeOnAccept = false;
  // Every connection is closed right after its login is answered (accepted).
  bool closeAfterLogin = false;
};

}  // namespace sim
