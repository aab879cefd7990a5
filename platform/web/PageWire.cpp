/*
 * Writes and reads the numbers, texts, rects and colours of the app's messages to its page
 * processes. It also gathers a byte stream into length-prefixed frames, does the blocking socket
 * I/O the page program uses, and reads /proc fields. A WireWriter appends fixed-size values, and
 * frame() then puts the 4-byte length in front. A WireReader checks each read through take() and
 * stays failed once it fails. text(), count() and hold() charge the decoded result's memory
 * against its allowance. FrameReader hands out one whole frame at a time for such a reader.
 */
#include "platform/web/PageWire.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform {

// Numbers are memcpy'd in native byte order, so the wire is little endian only on such machines.
static_assert(std::endian::native == std::endian::little, "the wire is little endian");

void WireWriter::u32(std::uint32_t v) {
  char b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  put(b, sizeof b);
}

void WireWriter::f64(double v) {
  char b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  put(b, sizeof b);
}

void WireWriter::f32(float v) {
  char b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  put(b, sizeof b);
}

void WireWriter::box(const Rect& r) {
  f64(r.x());
  f64(r.y());
  f32(static_cast<float>(r.width()));
  f32(static_cast<float>(r.height()));
}

void WireWriter::text(std::string_view v) {
  u32(static_cast<std::uint32_t>(v.size()));
  put(v.data(), v.size());
}

void WireWriter::rect(const Rect& r) {
  f64(r.x());
  f64(r.y());
  f64(r.width());
  f64(r.height());
}

void WireWriter::color(const Color& c) {
  // Eight bits a component, as pages give their colours.
  std::uint32_t argb = 0;
  // Alpha goes in the top byte, then red, green and blue. Each component is clamped to 0..1 first,
  // and 0.5 becomes lround(127.5) = 128.
  for (double v : {c.a, c.r, c.g, c.b})
    argb = (argb << 8) | static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
  u32(argb);
}

std::string WireWriter::frame() const {
  // The length is written by a writer of its own, so it takes the same 4-byte little-endian form
  // as any u32.
  WireWriter header;
  header.u32(static_cast<std::uint32_t>(bytes_.size()));
  std::string framed;
  framed.reserve(header.bytes_.size() + bytes_.size());
  return framed.append(header.bytes_).append(bytes_);
}

bool WireReader::take(std::size_t n) {
  // at_ never passes the end, so the subtraction cannot wrap. take only checks the room; each
  // caller advances at_ itself.
  if (!ok_ || bytes_.size() - at_ < n) {
    ok_ = false;
    return false;
  }
  return true;
}

std::uint8_t WireReader::u8() {
  if (!take(1)) return 0;
  return static_cast<std::uint8_t>(bytes_[at_++]);
}

std::uint32_t WireReader::u32() {
  if (!take(4)) return 0;
  std::uint32_t v;
  std::memcpy(&v, bytes_.data() + at_, sizeof v);
  at_ += sizeof v;
  return v;
}

double WireReader::f64() {
  if (!take(8)) return 0;
  double v;
  std::memcpy(&v, bytes_.data() + at_, sizeof v);
  at_ += sizeof v;
  // A number that is none would poison every comparison made with it.
  return std::isfinite(v) ? v : 0;
}

float WireReader::f32() {
  if (!take(4)) return 0;
  float v;
  std::memcpy(&v, bytes_.data() + at_, sizeof v);
  at_ += sizeof v;
  return std::isfinite(v) ? v : 0;
}

Rect WireReader::box() {
  const double x = f64(), y = f64(), w = f32(), h = f32();
  return Rect(x, y, w, h);
}

std::string WireReader::text() {
  const std::uint32_t n = u32();
  if (!take(n)) return {};
  // A short text lives inside its string, charged with what holds it.
  constexpr std::size_t kInside = 15;
  // Up to 15 characters fit inside the std::string itself. A longer text is charged as a heap
  // block that includes its terminator: 100 bytes are charged as heapBytes(101) = 112.
  if (n > kInside && !hold(heapBytes(std::size_t{n} + 1))) return {};
  std::string v(bytes_.substr(at_, n));
  at_ += n;
  return v;
}

Rect WireReader::rect() {
  const double x = f64(), y = f64(), w = f64(), h = f64();
  return Rect(x, y, w, h);
}

Color WireReader::color() {
  const std::uint32_t argb = u32();
  return Color::rgb((argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff, (argb >> 24) / 255.0);
}

std::uint32_t WireReader::count(std::size_t minimumBytes, std::size_t heldBytes, std::size_t most) {
  const std::uint32_t n = u32();
  if (!ok_) return 0;
  // Dividing the remaining bytes, instead of multiplying n, keeps the test from overflowing. With
  // 50 bytes left and 5 bytes a thing, at most 10 pass.
  if (n > most || (minimumBytes > 0 && n > (bytes_.size() - at_) / minimumBytes)) {
    ok_ = false;
    return 0;
  }
  if (n > 0 && heldBytes > 0 && !hold(heapBytes(std::size_t{n} * heldBytes))) return 0;
  return n;
}

bool WireReader::hold(std::size_t bytes) {
  if (!ok_) return false;
  if (bytes > allowance_ - held_) {
    ok_ = false;
    overAllowance_ = true;
    return false;
  }
  held_ += bytes;
  return true;
}

std::size_t WireReader::heapBytes(std::size_t bytes) {
  // glibc's malloc: a header of 8 bytes, blocks in steps of 16, none under 32.
  return std::max<std::size_t>(32, (bytes + 8 + 15) / 16 * 16);
}

bool FrameReader::add(std::string_view bytes) {
  // Records whether the header was in before this call, so that the frame's block is reserved only
  // on the call that completes the header.
  const bool headed = bytes_.size() >= 4;
  bytes_.append(bytes);
  if (bytes_.size() < 4) return true;
  const std::size_t length = frameLength(bytes_.data());
  if (length > cap_) return false;
  // Held at its size once, not grown by doubling.
  if (!headed) bytes_.reserve(std::max(bytes_.size(), 4 + length));
  return true;
}

std::size_t FrameReader::announced() const {
  return bytes_.size() >= 4 ? frameLength(bytes_.data()) : 0;
}

bool FrameReader::whole() const { return bytes_.size() >= 4 && bytes_.size() - 4 >= announced(); }

std::string_view FrameReader::message() const {
  return whole() ? std::string_view(bytes_).substr(4, announced()) : std::string_view();
}

std::size_t FrameReader::beyond() const { return whole() ? bytes_.size() - 4 - announced() : 0; }

void FrameReader::next() {
  if (!whole()) return;
  bytes_.erase(0, 4 + announced());
  // Gives back a large frame's block, so it is not kept while the next frame is read.
  bytes_.shrink_to_fit();
}

std::uint32_t frameLength(const char header[4]) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(header[i])) << (8 * i);
  return v;
}

bool readWhole(int fd, char* into, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::read(fd, into, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool sendWhole(int fd, std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // With MSG_NOSIGNAL, a closed peer gives an EPIPE error instead of a SIGPIPE that would end
    // the process.
    const ssize_t put = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += static_cast<std::size_t>(put);
  }
  return true;
}

bool tellApp(int control, const LauncherMessage& message, int socket, int pidfd, int flags) {
  iovec part{const_cast<LauncherMessage*>(&message), sizeof message};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  alignas(cmsghdr) char room[CMSG_SPACE(2 * sizeof(int))];
  // Both descriptors go together in one SCM_RIGHTS message, socket first and pidfd second, and
  // only when both are given. Otherwise the message goes alone.
  if (socket >= 0 && pidfd >= 0) {
    header.msg_control = room;
    header.msg_controllen = sizeof room;
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(2 * sizeof(int));
    const int fds[2] = {socket, pidfd};
    std::memcpy(CMSG_DATA(c), fds, sizeof fds);
  }
  ssize_t sent;
  do {
    sent = ::sendmsg(control, &header, MSG_NOSIGNAL | flags);
  } while (sent < 0 && errno == EINTR);
  // Only sending the whole struct counts as success.
  return sent == static_cast<ssize_t>(sizeof message);
}

long procField(const std::string& path, const char* name) {
  std::ifstream in(path);
  std::string line;
  const std::string prefix = std::string(name) + ":";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return -1;
}

}  // namespace platform
