#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/HttpFormat.h"

namespace platform {

struct HttpFilePart {
  std::string fieldName;
  std::string fileName;
  std::string mimeType;
  std::string bytes;
};

// What a request fetches, which sets how large a reply body the client takes for it
// (HttpClient::setBodyLimit).
enum class HttpPurpose { ServiceReply, Picture, Page };

struct HttpRequest {
  enum class Method { Get, Post, Multipart };
  Method method = Method::Get;
  HttpPurpose purpose = HttpPurpose::ServiceReply;
  std::string url;
  // Form parameters in order: the query of a GET, the URL-encoded body of a POST, the form
  // fields of a multipart POST. Texts are UTF-8.
  std::vector<std::pair<std::string, std::string>> params;
  FormSpaces formSpaces = FormSpaces::Percent;  // in a GET's query and a POST's body
  std::vector<HttpFilePart> files;              // multipart only
  std::vector<std::pair<std::string, std::string>> headers;
  // Runs on the platform clock (a test's advance() fires it); libcurl holds the same limit in
  // real time. Zero or less: no time-out.
  double timeoutSeconds = 60;
};

struct HttpResponse {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType;  // without parameters, lower case ("application/json")
  std::string charset;      // lower case, empty when not given
  std::string body;
  std::string url;  // final address after redirects

  // The first header of that name, compared without case; empty when there is none.
  std::string header(std::string_view name) const;
};

struct HttpResult {
  std::optional<HttpResponse> response;  // set when a reply arrived, whatever its status
  std::string error;                     // readable description when no reply arrived
  bool ok() const { return response.has_value(); }
};

// HTTP on libcurl's multi socket interface, driven by the main run loop: curl's sockets sit in
// an epoll set of the client's own, which the loop's Asio context watches as one descriptor;
// the context runs curl's timer, and replies are read on the loop's thread.
// The client starts no thread (only a host name, never an address, has libcurl's resolver look
// it up on one of its own). Every callback runs on the main run loop, never inline, exactly once
// per request: with the reply, or with an error when the transfer fails, times out, is
// cancelled, its header or its body grows past its limit, the client goes first, or the phone
// has no network. The limit holds for the body as it is decoded, so a small compressed reply
// cannot inflate past it, and the transfer stops there, holding no more than the limit. Redirects
// are followed (HTTP and HTTPS only); connections are kept and reused, a few per host. Call it from
// the main loop's thread. Requests still running when the main loop itself is thrown away (tests)
// go with it, like its timers and queued tasks: their callbacks are released without running.
class HttpClient {
 public:
  using Callback = std::function<void(const HttpResult&)>;

  // The body limits a client starts with; the app sets its own from its settings.
  static constexpr std::size_t kDefaultServiceReplyLimit = 8u << 20;
  static constexpr std::size_t kDefaultPictureLimit = 16u << 20;
  static constexpr std::size_t kDefaultPageLimit = 5u << 20;
  // The largest header a reply may bring, status line and closing blank line included; each
  // reply of a redirect chain has it to itself.
  static constexpr std::size_t kMaxHeaderBytes = 64u << 10;

  static HttpClient& shared();
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Returns an id that cancel() takes.
  std::uint64_t send(HttpRequest request, Callback callback);
  // A cancelled request still calls back once, with the error "cancelled"; so does every
  // request in flight when the client is destroyed.
  void cancel(std::uint64_t id);
  // Requests whose callback has not run yet.
  std::size_t inFlight() const;

  // The largest decoded body a request of `purpose` may bring, from the next request on.
  void setBodyLimit(HttpPurpose purpose, std::size_t bytes);
  std::size_t bodyLimit(HttpPurpose purpose) const;
  // The error of a request whose body grew past `limit` bytes, and of one whose header grew
  // past kMaxHeaderBytes.
  static std::string bodyTooLargeError(std::size_t limit);
  static std::string headerTooLargeError();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
