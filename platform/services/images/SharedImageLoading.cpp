// The shared downloader and loader are the only pieces bound to the process's HTTP client; they
// live apart so that a downloader with another fetch links without it.
#include "platform/net/HttpClient.h"
#include "platform/services/images/ImageDownloader.h"
#include "platform/services/images/ImageLoader.h"

namespace platform {

ImageDownloader::Fetch ImageDownloader::httpFetch() {
  return [](const std::string& url, FetchDone done) {
    HttpRequest request;
    request.url = url;
    request.purpose = HttpPurpose::Picture;
    request.timeoutSeconds = kTimeoutSeconds;
    HttpClient::shared().send(std::move(request), [done](const HttpResult& result) {
      FetchResult fetched;
      if (!result.ok()) {
        fetched.error = result.error;
      } else if (result.response->status < 200 || result.response->status >= 300) {
        fetched.error = "HTTP status " + std::to_string(result.response->status);
      } else {
        fetched.ok = true;
        fetched.body = result.response->body;
      }
      done(fetched);
    });
  };
}

ImageDownloader& ImageDownloader::shared() {
  static ImageDownloader downloader(httpFetch());
  return downloader;
}

ImageLoader& ImageLoader::shared() {
  static ImageLoader loader(ImageCache::shared(), ImageDownloader::shared());
  return loader;
}

}  // namespace platform
