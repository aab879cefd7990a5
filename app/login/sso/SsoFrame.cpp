/*
 * Wraps each request body in a minimal HTTP POST header, and inspects received bytes to find where
 * the reply header ends, what body length it announces and whether that many body bytes have
 * arrived. Every function works on raw bytes and keeps no state, so a caller can call isComplete
 * again after each read on the growing buffer.
 */
#include "app/login/sso/SsoFrame.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace varsk {

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLengthField = "Content-Length: ";
// The length is read from at most this many characters after the field name.
constexpr std::size_t kMaxLengthDigits = 31;
// Far beyond any packet; a larger number can only mean a reply that will never complete.
constexpr std::size_t kLengthCap = 1u << 30;

std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

std::size_t SsoFrame::writeRequest(const std::uint8_t* body, std::size_t bodySize,
                                   std::uint8_t* packet, std::size_t room) {
  char header[128];
  int headerSize = std::snprintf(header, sizeof header,
                                 "POST HTTP/1.1\r\nAccept:*/*\r\nConnection: Keep-Alive\r\n"
                                 "Content-Length: %d\r\n\r\n",
                                 static_cast<int>(bodySize));
  // A negative or truncated snprintf result means there is no header, and returning 0 tells the
  // caller that nothing was written.
  if (headerSize <= 0 || static_cast<std::size_t>(headerSize) >= sizeof header) return 0;
  std::size_t total = static_cast<std::size_t>(headerSize) + bodySize;
  if (!packet || total > room || (bodySize > 0 && !body)) return 0;
  std::memcpy(packet, header, static_cast<std::size_t>(headerSize));
  if (bodySize > 0) std::memcpy(packet + headerSize, body, bodySize);
  return total;
}

std::optional<std::size_t> SsoFrame::bodyOffset(const std::uint8_t* data, std::size_t size) {
  auto received = text(data, size);
  auto end = received.find(kHeaderEnd);
  if (end == std::string_view::npos) return std::nullopt;
  return end + kHeaderEnd.size();
}

std::optional<std::size_t> SsoFrame::contentLength(const std::uint8_t* data, std::size_t size) {
  auto offset = bodyOffset(data, size);
  if (!offset) return std::nullopt;
  auto header = text(data, *offset);
  auto field = header.find(kLengthField);
  if (field == std::string_view::npos) return std::nullopt;
  auto value = header.substr(field + kLengthField.size());
  value = value.substr(0, value.find("\r\n"));
  value = value.substr(0, kMaxLengthDigits);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  std::size_t n = 0;
  std::size_t digits = 0;
  for (char c : value) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<std::size_t>(c - '0');
    // Clamping after every digit keeps n from wrapping, so even 31 nines end at 2^30 rather than
    // becoming a small count that would end the reply early.
    if (n > kLengthCap) n = kLengthCap;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return n;
}

bool SsoFrame::isComplete(const std::uint8_t* data, std::size_t size) {
  auto offset = bodyOffset(data, size);
  if (!offset) return false;
  auto length = contentLength(data, size);
  // bodyOffset is at most size, so the subtraction never wraps; for example a header ending at 120
  // with Content-Length 30 needs 150 bytes.
  return length && size - *offset >= *length;
}

}  // namespace varsk
