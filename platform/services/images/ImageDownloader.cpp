#include "platform/services/images/ImageDownloader.h"

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/services/images/ImageCache.h"

namespace platform {

ImageDownloader::ImageDownloader(Fetch fetch) : fetch_(std::move(fetch)) {}

bool ImageDownloader::isValidURL(const std::string& url) {
  if (!startsWith(url, "http://") && !startsWith(url, "https://")) return false;
  static constexpr std::string_view kAllowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
  return url.find_first_not_of(kAllowed) == std::string::npos;
}

ImageDownloader::Token ImageDownloader::download(const std::string& url, Completion completion) {
  Token token = nextToken_++;
  if (!isValidURL(url)) {
    auto error = url.empty() ? "no address" : "not a valid picture address: " + url;
    waiting_[url].emplace_back(token, std::move(completion));
    dispatchMain([this, url, error] { finished(url, {false, "", error}); });
    return token;
  }
  auto& waiting = waiting_[url];
  bool started = !waiting.empty();
  waiting.emplace_back(token, std::move(completion));
  if (started) return token;
  ++fetchCount_;
  // The fetch may answer inline; completions still run on a later turn.
  fetch_(url, [this, url](const FetchResult& result) {
    dispatchMain([this, url, result] { finished(url, result); });
  });
  return token;
}

void ImageDownloader::reset() {
  waiting_.clear();
  fetchCount_ = 0;
}

void ImageDownloader::cancel(Token token) {
  for (auto& [url, waiting] : waiting_) {
    for (auto& [waitingToken, completion] : waiting)
      if (waitingToken == token) completion = nullptr;
  }
}

void ImageDownloader::finished(const std::string& url, const FetchResult& result) {
  auto it = waiting_.find(url);
  if (it == waiting_.end()) return;
  auto waiting = std::move(it->second);
  waiting_.erase(it);

  ImagePtr image;
  std::string error = result.error;
  if (result.ok) {
    // Decoded when drawn, at the size drawn: a picture costs what it shows, not what it is.
    image = Image::fromDataOnUse(result.body, ImageCache::scaleForKey(url));
    if (!image) error = "the downloaded data is not a picture";
  } else if (error.empty()) {
    error = "download failed";
  }
  const std::string& data = image ? result.body : std::string();
  for (auto& [token, completion] : waiting) {
    if (completion) completion(image, data, image ? std::string() : error, true);
  }
}

}  // namespace platform
