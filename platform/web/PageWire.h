#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {

// The bytes the app and its page process send each other: frames of a 4-byte length (little
// endian) and as many bytes, each frame one message. Inside, numbers are little endian and a
// text is its length and its bytes. Each side refuses a frame past its own cap before reading it.
class WireWriter {
 public:
  void u8(std::uint8_t v) { bytes_ += static_cast<char>(v); }
  void u32(std::uint32_t v);
  void f64(double v);
  void f32(float v);
  void boolean(bool v) { u8(v ? 1 : 0); }
  void text(std::string_view v);
  void rect(const Rect& r);
  // A rect whose size needs less precision than its place.
  void box(const Rect& r);
  void color(const Color& c);
  // The message as a frame: its length first.
  std::string frame() const;
  std::size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

// Reads a message; past its end or at a length it cannot hold, it fails, and every later read
// gives zeros and empty texts, so a decoder checks ok() once at the end.
class WireReader {
 public:
  explicit WireReader(std::string_view bytes) : bytes_(bytes) {}
  std::uint8_t u8();
  std::uint32_t u32();
  double f64();
  float f32();
  bool boolean() { return u8() != 0; }
  std::string text();
  Rect rect();
  Rect box();
  Color color();
  // A count of things each at least `minimumBytes` long that the rest of the message can hold;
  // else the read fails and the count is 0.
  std::uint32_t count(std::size_t minimumBytes);
  bool ok() const { return ok_; }
  bool atEnd() const { return at_ == bytes_.size(); }
  void fail() { ok_ = false; }

 private:
  bool take(std::size_t n);
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// The length a frame header gives.
std::uint32_t frameLength(const char header[4]);

// Message kinds.
enum class PageMessage : std::uint8_t { Update = 1, LaidOut = 2, Failed = 3 };

// What the app and the page launcher (the page program that starts page processes) tell each
// other, one a packet: start a page process (answered with its pid and, passed along, the app's
// end of its socket), end one, and how one ended (its wait status).
struct LauncherMessage {
  enum Op : std::int32_t { Start = 1, Kill = 2, Started = 3, NotStarted = 4, Ended = 5 };
  std::int32_t op = 0;
  std::int32_t pid = 0;
  std::int32_t value = 0;  // an errno, or a wait status
};

}  // namespace platform
