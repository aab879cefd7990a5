#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/graphics/Image.h"

namespace platform {

// The one budget for the pixels of pictures decoded on use (pictures by name, downloaded ones):
// whichever view draws them, their decoded pixels count here. Past the limit the pictures drawn
// longest ago drop their pixels, and decode again when next drawn; the newest stays even when it
// alone passes the limit. Pictures made from pixels are not counted: their pixels are all they
// have. Any thread.
class PictureBudget {
 public:
  static constexpr std::size_t kDefaultLimit = 64u << 20;  // bytes of pixels

  // The process's budget. Every picture decoded on use holds it too, so it outlives them all,
  // however late at exit a picture goes.
  static const std::shared_ptr<PictureBudget>& shared();

  std::size_t limit() const;
  // Drops at once what no longer fits.
  void setLimit(std::size_t bytes);
  std::size_t heldBytes() const;
  std::size_t heldCount() const;
  // Decodes kept so far, for tests and benchmarks.
  std::uint64_t decodeCount() const;
  void clear();

  // For pictures: what `owner` keeps now, when it is `width` x `height` pixels (a use, which
  // makes it the newest); nothing otherwise.
  std::shared_ptr<const PixelBuffer> find(const void* owner, int width, int height);
  // Replaces what `owner` keeps.
  void keep(const void* owner, std::shared_ptr<const PixelBuffer> pixels);
  void forget(const void* owner);

 private:
  struct Entry {
    const void* owner;
    std::shared_ptr<const PixelBuffer> pixels;
    std::size_t cost;
  };
  void forgetLocked(const void* owner);
  void evictLocked();

  mutable std::mutex mutex_;
  std::list<Entry> uses_;  // most recent first
  std::unordered_map<const void*, std::list<Entry>::iterator> entries_;
  std::size_t limit_ = kDefaultLimit;
  std::size_t held_ = 0;
  std::uint64_t decodes_ = 0;
};

}  // namespace platform
