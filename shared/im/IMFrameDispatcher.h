#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "shared/im/IMServerEvent.h"

namespace varsk {

// Turns one whole server frame into the event its command names. Frames the client only sends,
// unknown commands, frames too short for the header, for the 20 bytes a handler's input starts
// after, or for their record, and chat frames whose lengths disagree give nothing and are
// dropped without a word. The header's version and total length are not read: the transport
// has already cut the frame to length.
class IMFrameDispatcher {
 public:
  IMFrameDispatcher() = delete;

  // One frame of the TCP link.
  static std::optional<IMServerEvent> decodeTcpFrame(std::span<const std::uint8_t> frame);
  // One datagram of the UDP lookup: only a lookup reply counts.
  static std::optional<IMLookupReply> decodeUdpDatagram(std::span<const std::uint8_t> datagram);
};

}  // namespace varsk
