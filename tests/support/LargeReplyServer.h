#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A loopback HTTP server for replies larger than a client should take: a body of a given size,
// sent as it is or compressed (gzip or deflate), with a length or in chunks, or a chunked
// stream that never ends. Each connection is served on a thread of its own and closed after its
// reply; a stream ends when the client hangs up. Paths not served answer 404.
class LargeReplyServer {
 public:
  struct Reply {
    std::string contentType = "application/octet-stream";
    // Sent as it stands: with `gzipped` or `deflated`, already compressed (see gzip and
    // deflate) and sent with "Content-Encoding: gzip" or "deflate".
    std::string body;
    bool gzipped = false;
    bool deflated = false;
    // Sent in chunks rather than with its length.
    bool chunked = false;
    // Repeats `body` (never empty) for as long as the client reads.
    bool endless = false;
  };

  LargeReplyServer();
  ~LargeReplyServer();
  LargeReplyServer(const LargeReplyServer&) = delete;
  LargeReplyServer& operator=(const LargeReplyServer&) = delete;

  void serve(const std::string& path, Reply reply);
  std::string url(const std::string& path) const;
  // Endless streams the client has hung up on so far.
  int streamsEnded() const { return streamsEnded_; }

  static std::string gzip(const std::string& bytes);
  // The zlib stream HTTP's "deflate" names.
  static std::string deflate(const std::string& bytes);
  // What `size` zero bytes compress to, made without holding them: a 200 MiB bomb is 200 KB.
  static std::string gzippedZeros(std::size_t size);

 private:
  void acceptLoop();
  void answer(int connection);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> streamsEnded_{0};
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::set<int> open_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace testsupport
