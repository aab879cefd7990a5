#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace varsk {

// The HTTP-like framing of the login exchange: a request is a POST text header with its
// Content-Length followed by the binary body; a reply body is whatever follows the first blank
// line of the reply.
class SsoFrame {
 public:
  // One packet buffer for a request or a reply; a reply fills at most one byte less.
  static constexpr std::size_t kPacketSize = 4096;

  // Writes the text header and the body into `packet`; the bytes written, or 0 when the two
  // do not fit into `room`.
  static std::size_t writeRequest(const std::uint8_t* body, std::size_t bodySize,
                                  std::uint8_t* packet, std::size_t room);

  // Where the body starts: right after the first "\r\n\r\n"; nothing before that has arrived.
  static std::optional<std::size_t> bodyOffset(const std::uint8_t* data, std::size_t size);
  // The decimal Content-Length of the header, when the header is complete and has one.
  static std::optional<std::size_t> contentLength(const std::uint8_t* data, std::size_t size);
  // Whether the bytes received hold the header and as many body bytes as it announces.
  static bool isComplete(const std::uint8_t* data, std::size_t size);
};

}  // namespace varsk
