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
  // One that only counts what it is given: how large a message is before it is made.
  static WireWriter counter() {
    WireWriter counting;
    counting.counting_ = true;
    return counting;
  }
  // Room for `bytes` more, so that a large message is written once into one block.
  void reserve(std::size_t bytes) {
    if (!counting_) bytes_.reserve(bytes_.size() + bytes);
  }
  void u8(std::uint8_t v) {
    const char c = static_cast<char>(v);
    put(&c, 1);
  }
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
  std::size_t size() const { return counting_ ? counted_ : bytes_.size(); }

 private:
  void put(const char* bytes, std::size_t n) {
    if (counting_)
      counted_ += n;
    else
      bytes_.append(bytes, n);
  }
  std::string bytes_;
  std::size_t counted_ = 0;
  bool counting_ = false;
};

// Reads a message; past its end or at a length it cannot hold, it fails, and every later read
// gives zeros and empty texts, so a decoder checks ok() once at the end. What the decoded result
// holds is charged against an allowance, texts by the reader and the rest by the decoder as it
// counts (count, hold): past the allowance the read fails too, before the memory is taken.
class WireReader {
 public:
  explicit WireReader(std::string_view bytes, std::size_t allowance = SIZE_MAX)
      : bytes_(bytes), allowance_(allowance) {}
  std::uint8_t u8();
  std::uint32_t u32();
  double f64();
  float f32();
  bool boolean() { return u8() != 0; }
  std::string text();
  Rect rect();
  Rect box();
  Color color();
  // A count of things each at least `minimumBytes` long on the wire that the rest of the message
  // can hold, each taking `heldBytes` once decoded (in one block, as a vector holds them), and
  // no more than `most`; else the read fails and the count is 0.
  std::uint32_t count(std::size_t minimumBytes, std::size_t heldBytes = 0,
                      std::size_t most = SIZE_MAX);
  // Charges what a decoder takes besides; false (and the read fails) past the allowance.
  bool hold(std::size_t bytes);
  std::size_t held() const { return held_; }
  bool ok() const { return ok_; }
  // Whether it failed for the allowance: a message that reads, too large to hold.
  bool overAllowance() const { return overAllowance_; }
  bool atEnd() const { return at_ == bytes_.size(); }
  void fail() { ok_ = false; }

  // What a block of `bytes` from the heap takes, with the allocator's own share.
  static std::size_t heapBytes(std::size_t bytes);

 private:
  bool take(std::size_t n);
  std::string_view bytes_;
  std::size_t at_ = 0;
  std::size_t allowance_, held_ = 0;
  bool ok_ = true, overAllowance_ = false;
};

// Gathers the bytes of a stream into frames, one at a time: a frame that announces more than
// the cap is refused as soon as its header is in, before any of it is kept.
class FrameReader {
 public:
  explicit FrameReader(std::size_t cap) : cap_(cap) {}
  // Takes what came; false once the frame being read is past the cap.
  bool add(std::string_view bytes);
  // The length the frame's header gives, once the header is in.
  std::size_t announced() const;
  bool whole() const;
  // The whole frame's message, and what came after it.
  std::string_view message() const;
  std::size_t beyond() const;
  // Forgets the whole frame; what came after it starts the next.
  void next();

 private:
  std::size_t cap_;
  std::string bytes_;
};

// The length a frame header gives.
std::uint32_t frameLength(const char header[4]);

// Message kinds.
enum class PageMessage : std::uint8_t { Update = 1, LaidOut = 2, Failed = 3 };

// What the app and the page launcher (the page program that starts page processes) tell each
// other, one a packet: start a page process (answered with its pid and, passed along, the app's
// end of its socket and a pidfd of the process, which is all the app ever signals it by), and
// how one ended (its wait status and the CPU time it used, as the launcher reaped it).
struct LauncherMessage {
  enum Op : std::int32_t { Start = 1, Started = 3, NotStarted = 4, Ended = 5 };
  std::int32_t op = 0;
  std::int32_t pid = 0;
  std::int32_t value = 0;  // an errno, or a wait status
  std::int32_t cpuMilliseconds = 0;
  // The value of a Started where the kernel cannot confine what a page process opens.
  static constexpr std::int32_t kFilesNotConfined = 1;
};

// The page program's side of the sockets, where a frame or a message is all it waits on:
// blocking reads and writes that go on past signals.
// Reads exactly `n` bytes; false at the end of the stream or on an error.
bool readWhole(int fd, char* into, std::size_t n);
// Sends all of `bytes`; false once the peer is gone.
bool sendWhole(int fd, std::string_view bytes);
// A launcher's message to the app, with a started page's socket and pidfd passed along (the
// app's to the launcher goes the same way, with MSG_DONTWAIT in `flags`).
bool tellApp(int control, const LauncherMessage& message, int socket = -1, int pidfd = -1,
             int flags = 0);

// A /proc file's field `name` ("PPid", "VmSize" in kB), of lines "Name:\tvalue"; -1 without it.
long procField(const std::string& path, const char* name);

}  // namespace platform
