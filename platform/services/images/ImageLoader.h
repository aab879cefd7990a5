#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/services/images/ImageCache.h"
#include "platform/services/images/ImageDownloader.h"
#include "platform/services/images/ImageTarget.h"

namespace platform {

enum class ImageCacheType { None, Disk, Memory };

// Pictures by address through the shared cache: memory, then disk, then the downloader, whose
// picture then goes into both caches. Also puts them into image views, with a placeholder.
class ImageLoader {
 public:
  using Completion = std::function<void(ImagePtr image, const std::string& error,
                                        ImageCacheType cacheType, const std::string& url)>;
  using Token = std::uint64_t;

  // On the shared cache and the shared downloader.
  static ImageLoader& shared();
  ImageLoader(ImageCache& cache, ImageDownloader& downloader);

  // The completion runs later on the main loop, once, unless cancelled.
  Token load(const std::string& url, Completion completion);
  void cancel(Token token);

  // Shows the picture at `url` in the target: at once when it is in memory, else the
  // placeholder until the picture arrives. A later call for the same target replaces this one.
  // The target is held weakly; the completion runs whether or not it is still there.
  void setImage(const std::shared_ptr<ImageTarget>& target, const std::string& url,
                ImagePtr placeholder, Completion completion = {});
  void cancelImageLoad(const ImageTarget* target);

  // Forgets the loads under way and their targets, as a fresh process.
  void reset();

  ImageCache& cache() { return cache_; }
  ImageDownloader& downloader() { return downloader_; }

 private:
  void deliver(Token token, ImagePtr image, const std::string& error, ImageCacheType type,
               const std::string& url);

  ImageCache& cache_;
  ImageDownloader& downloader_;
  std::map<Token, Completion> live_;
  std::map<Token, ImageDownloader::Token> downloads_;
  std::map<const ImageTarget*, Token> targets_;
  Token nextToken_ = 1;
};

}  // namespace platform
