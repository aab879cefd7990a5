#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/HttpClient.h"

namespace platform {

// A web view's request for a page.
struct URLRequest {
  enum class CachePolicy {
    UseProtocolCachePolicy,
    ReloadIgnoringLocalCacheData,
    ReturnCacheDataElseLoad
  };

  std::string url;
  // "GET" or "POST"; a POST sends the form fields URL-encoded as its body.
  std::string httpMethod = "GET";
  std::vector<std::pair<std::string, std::string>> formFields;
  double timeoutSeconds = 60;
  CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy;
  std::vector<std::pair<std::string, std::string>> headers;
  HttpPurpose purpose = HttpPurpose::Page;
};

// Fetches the pages of web views. The shared loader fetches them over HTTP with the platform's
// HTTP client; tests may set another.
class WebPageLoader {
 public:
  struct Result {
    bool ok = false;  // a reply arrived (whatever its status)
    long status = 0;
    std::string contentType;  // as the header gives it, with its charset
    std::string body;
    std::string url;    // after redirects
    std::string error;  // when no reply arrived
  };
  using Callback = std::function<void(const Result&)>;

  virtual ~WebPageLoader() = default;
  // Calls back exactly once, on the main loop and never inline. Returns an id for cancel().
  virtual std::uint64_t load(const URLRequest& request, Callback callback) = 0;
  // A cancelled load still calls back, with an error.
  virtual void cancel(std::uint64_t id) = 0;

  static std::shared_ptr<WebPageLoader> shared();
  static void setShared(std::shared_ptr<WebPageLoader> loader);
};

}  // namespace platform
