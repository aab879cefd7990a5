#pragma once

#include <cstdint>

#include "platform/ui/WebPageLoader.h"

namespace platform {

class HttpClient;

// The shared loader: GET (or a form's POST) over an HTTP client (the platform's shared one unless given; a given
// client must outlive the loader).
class HttpPageLoader : public WebPageLoader {
 public:
  HttpPageLoader();
  explicit HttpPageLoader(HttpClient& client) : client_(&client) {}
  std::uint64_t load(const URLRequest& request, Callback callback) override;
  void cancel(std::uint64_t id) override;

 private:
  HttpClient* client_;
};

}  // namespace platform
