#include "tests/support/LargeReplyServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace testsupport {

namespace {

bool sendAll(int connection, const char* data, std::size_t size) {
  while (size > 0) {
    const auto sent = ::send(connection, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool sendText(int connection, const std::string& text) {
  return sendAll(connection, text.data(), text.size());
}

// The path of the request line, without its query; empty when the head never came.
std::string readRequestPath(int connection) {
  std::string head;
  char buffer[2048];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const auto n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return "";
    head.append(buffer, static_cast<std::size_t>(n));
  }
  const auto start = head.find(' ');
  if (start == std::string::npos) return "";
  const auto end = head.find_first_of(" ?", start + 1);
  return head.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

// Deflates `size` bytes of `chunk` repeated onto `out`, in gzip framing or as a zlib stream.
void deflateRepeated(const std::string& chunk, std::size_t size, std::string& out,
                     bool gzipFraming = true) {
  z_stream stream{};
  const int windowBits = gzipFraming ? 15 + 16 : 15;
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::string buffer(1 << 16, '\0');
  std::size_t left = size;
  int flush = Z_NO_FLUSH;
  do {
    const std::size_t take = std::min(left, chunk.size());
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    stream.avail_in = static_cast<uInt>(take);
    left -= take;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, flush);
      out.append(buffer.data(), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
}

}  // namespace

LargeReplyServer::LargeReplyServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("the large reply server could not listen");
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LargeReplyServer::~LargeReplyServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  {
    // A stream the client stopped reading blocks in send until its socket goes.
    std::lock_guard lock(mutex_);
    for (int connection : open_) ::shutdown(connection, SHUT_RDWR);
  }
  for (auto& connection : connections_) connection.join();
  ::close(listener_);
}

void LargeReplyServer::serve(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
}

std::string LargeReplyServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string LargeReplyServer::gzip(const std::string& bytes) {
  std::string out;
  deflateRepeated(bytes, bytes.size(), out);
  return out;
}

std::string LargeReplyServer::deflate(const std::string& bytes) {
  std::string out;
  deflateRepeated(bytes, bytes.size(), out, false);
  return out;
}

std::string LargeReplyServer::gzippedZeros(std::size_t size) {
  std::string out;
  deflateRepeated(std::string(1 << 20, '\0'), size, out);
  return out;
}

void LargeReplyServer::acceptLoop() {
  for (;;) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    std::lock_guard lock(mutex_);
    open_.insert(connection);
    connections_.emplace_back([this, connection] {
      answer(connection);
      std::lock_guard lock(mutex_);
      open_.erase(connection);
      ::close(connection);
    });
  }
}

void LargeReplyServer::answer(int connection) {
  const std::string path = readRequestPath(connection);
  Reply reply;
  bool found = false;
  {
    std::lock_guard lock(mutex_);
    if (auto it = replies_.find(path); it != replies_.end()) {
      reply = it->second;
      found = true;
    }
  }
  if (!found) {
    sendText(connection,
             "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  std::string head =
      "HTTP/1.1 200 OK\r\nContent-Type: " + reply.contentType + "\r\nConnection: close\r\n";
  if (reply.gzipped) head += "Content-Encoding: gzip\r\n";
  if (reply.deflated) head += "Content-Encoding: deflate\r\n";
  if (!reply.endless && !reply.chunked) {
    head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
    if (sendText(connection, head)) sendText(connection, reply.body);
    return;
  }
  if (!reply.endless) {
    head += "Transfer-Encoding: chunked\r\n\r\n";
    if (!sendText(connection, head)) return;
    constexpr std::size_t kChunk = 4096;
    for (std::size_t at = 0; at < reply.body.size(); at += kChunk) {
      const std::string part = reply.body.substr(at, kChunk);
      char size[32];
      const int sizeLength = std::snprintf(size, sizeof size, "%zx\r\n", part.size());
      if (!sendText(connection,
                    std::string(size, static_cast<std::size_t>(sizeLength)) + part + "\r\n"))
        return;
    }
    sendText(connection, "0\r\n\r\n");
    return;
  }
  head += "Transfer-Encoding: chunked\r\n\r\n";
  if (!sendText(connection, head) || reply.body.empty()) return;
  char size[32];
  const int sizeLength = std::snprintf(size, sizeof size, "%zx\r\n", reply.body.size());
  const std::string chunk =
      std::string(size, static_cast<std::size_t>(sizeLength)) + reply.body + "\r\n";
  while (!stopping_ && sendText(connection, chunk)) {
  }
  if (!stopping_) ++streamsEnded_;
}

}  // namespace testsupport
