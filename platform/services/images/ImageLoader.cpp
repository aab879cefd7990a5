#include "platform/services/images/ImageLoader.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

ImageLoader::ImageLoader(ImageCache& cache, ImageDownloader& downloader)
    : cache_(cache), downloader_(downloader) {}

void ImageLoader::reset() {
  live_.clear();
  downloads_.clear();
  targets_.clear();
}

ImageLoader::Token ImageLoader::load(const std::string& url, Completion completion) {
  Token token = nextToken_++;
  live_[token] = std::move(completion);
  if (!ImageDownloader::isValidURL(url)) {
    auto error = url.empty() ? "no address" : "not a valid picture address: " + url;
    dispatchMain(
        [this, token, error, url] { deliver(token, nullptr, error, ImageCacheType::None, url); });
    return token;
  }
  if (auto image = cache_.imageFromMemory(url)) {
    dispatchMain(
        [this, token, image, url] { deliver(token, image, "", ImageCacheType::Memory, url); });
    return token;
  }
  if (auto image = cache_.imageFromDisk(url)) {
    dispatchMain(
        [this, token, image, url] { deliver(token, image, "", ImageCacheType::Disk, url); });
    return token;
  }
  downloads_[token] = downloader_.download(
      url,
      [this, token, url](ImagePtr image, const std::string& data, const std::string& error, bool) {
        downloads_.erase(token);
        if (image) cache_.store(url, image, data);
        deliver(token, image, error, ImageCacheType::None, url);
      });
  return token;
}

void ImageLoader::cancel(Token token) {
  live_.erase(token);
  if (auto it = downloads_.find(token); it != downloads_.end()) {
    downloader_.cancel(it->second);
    downloads_.erase(it);
  }
}

void ImageLoader::deliver(Token token, ImagePtr image, const std::string& error,
                          ImageCacheType type, const std::string& url) {
  auto it = live_.find(token);
  if (it == live_.end()) return;
  auto completion = std::move(it->second);
  live_.erase(it);
  if (completion) completion(std::move(image), error, type, url);
}

void ImageLoader::setImage(const std::shared_ptr<ImageTarget>& target, const std::string& url,
                           ImagePtr placeholder, Completion completion) {
  if (!target) return;
  cancelImageLoad(target.get());
  const ImageTarget* key = target.get();
  std::weak_ptr<ImageTarget> weak = target;

  ImagePtr cached = ImageDownloader::isValidURL(url) ? cache_.imageFromMemory(url) : nullptr;
  target->setImage(cached ? cached : placeholder);
  if (cached) {
    if (completion) {
      dispatchMain(
          [completion, cached, url] { completion(cached, "", ImageCacheType::Memory, url); });
    }
    return;
  }

  auto token = std::make_shared<Token>(0);
  *token =
      load(url, [this, key, token, weak, completion](ImagePtr image, const std::string& error,
                                                     ImageCacheType type, const std::string& url) {
        if (auto it = targets_.find(key); it != targets_.end() && it->second == *token)
          targets_.erase(it);
        auto target = weak.lock();
        if (target && image) target->setImage(image);
        if (completion) completion(image, error, type, url);
      });
  targets_[key] = *token;
}

void ImageLoader::cancelImageLoad(const ImageTarget* target) {
  auto it = targets_.find(target);
  if (it == targets_.end()) return;
  cancel(it->second);
  targets_.erase(it);
}

}  // namespace platform
