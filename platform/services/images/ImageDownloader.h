#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform {

// Downloads pictures by address and decodes them. Requests for one address share one transfer.
// Every completion runs later on the main loop, exactly once, unless cancelled; it gets the
// picture (or nothing), the downloaded bytes, an error text when there is no picture, and the
// finished flag (always set: the transfer is not shown progressively).
class ImageDownloader {
 public:
  static constexpr double kTimeoutSeconds = 15;

  struct FetchResult {
    bool ok = false;
    std::string body;
    std::string error;
  };
  using FetchDone = std::function<void(const FetchResult&)>;
  // Fetches an address's bytes: the HTTP client for the shared downloader, anything for tests.
  using Fetch = std::function<void(const std::string& url, FetchDone done)>;
  using Completion = std::function<void(ImagePtr image, const std::string& data,
                                        const std::string& error, bool finished)>;
  using Token = std::uint64_t;

  // The downloader of the image cache, on the process's HTTP client.
  static ImageDownloader& shared();
  static Fetch httpFetch();
  explicit ImageDownloader(Fetch fetch);

  Token download(const std::string& url, Completion completion);
  // The completion of a cancelled download never runs.
  void cancel(Token token);

  // Forgets the downloads under way and the count, as a fresh process: a transfer whose run
  // loop was thrown away never finishes, and its address would wait behind it for ever.
  void reset();

  // Transfers started, for tests and the console.
  std::size_t fetchCount() const { return fetchCount_; }
  // Whether the text can be fetched at all: an http or https address of URL characters only.
  static bool isValidURL(const std::string& url);

 private:
  void finished(const std::string& url, const FetchResult& result);

  Fetch fetch_;
  std::map<std::string, std::vector<std::pair<Token, Completion>>> waiting_;
  Token nextToken_ = 1;
  std::size_t fetchCount_ = 0;
};

}  // namespace platform
