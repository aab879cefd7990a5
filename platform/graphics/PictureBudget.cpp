/*
 * Keeps decoded pictures, one per owner pointer, within a byte limit, dropping the least recently
 * used first. A list orders entries from most to least recently used, a map from owner to list
 * position finds them, and held_ totals the bytes of their pixel data. Every public method takes
 * the mutex; the helpers ending in Locked expect the caller to hold it.
 */
#include "platform/graphics/PictureBudget.h"

namespace platform {

const std::shared_ptr<PictureBudget>& PictureBudget::shared() {
  // One budget for the process, created on first use.
  static const auto budget = std::make_shared<PictureBudget>();
  return budget;
}

std::size_t PictureBudget::limit() const {
  std::lock_guard lock(mutex_);
  return limit_;
}

void PictureBudget::setLimit(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  limit_ = bytes;
  // Lowering the limit drops pictures at once.
  evictLocked();
}

std::size_t PictureBudget::heldBytes() const {
  std::lock_guard lock(mutex_);
  return held_;
}

std::size_t PictureBudget::heldCount() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::uint64_t PictureBudget::decodeCount() const {
  std::lock_guard lock(mutex_);
  return decodes_;
}

void PictureBudget::clear() {
  std::lock_guard lock(mutex_);
  uses_.clear();
  entries_.clear();
  held_ = 0;
}

std::shared_ptr<const PixelBuffer> PictureBudget::find(const void* owner, int width, int height) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(owner);
  if (it == entries_.end()) return nullptr;
  const auto& pixels = it->second->pixels;
  // A picture kept at another size is a miss and stays kept.
  if (pixels->width != width || pixels->height != height) return nullptr;
  // Moving the entry to the front marks it most recently used without touching the map.
  uses_.splice(uses_.begin(), uses_, it->second);
  return pixels;
}

void PictureBudget::keep(const void* owner, std::shared_ptr<const PixelBuffer> pixels) {
  std::lock_guard lock(mutex_);
  // Replaces any picture the owner already has, so its bytes are not counted twice.
  forgetLocked(owner);
  const std::size_t cost = pixels->data.size();
  uses_.push_front({owner, std::move(pixels), cost});
  entries_[owner] = uses_.begin();
  held_ += cost;
  // Each kept picture counts as one decode.
  ++decodes_;
  evictLocked();
}

void PictureBudget::forget(const void* owner) {
  std::lock_guard lock(mutex_);
  forgetLocked(owner);
}

void PictureBudget::forgetLocked(const void* owner) {
  auto it = entries_.find(owner);
  if (it == entries_.end()) return;
  held_ -= it->second->cost;
  uses_.erase(it->second);
  entries_.erase(it);
}

void PictureBudget::evictLocked() {
  // A picture being drawn holds its pixels until the drawing ends, so dropping them is safe.
  while (held_ > limit_ && uses_.size() > 1) forgetLocked(uses_.back().owner);
}

}  // namespace platform
