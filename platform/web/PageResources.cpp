#include "platform/web/PageResources.h"

#include <algorithm>

namespace platform {

PageResources& PageResources::shared() {
  static PageResources resources;
  return resources;
}

std::optional<std::string> PageResources::styleSheet(const std::string& url) const {
  auto it = entries_.find(url);
  if (it == entries_.end()) return std::nullopt;
  return it->second.text ? *it->second.text : std::string();
}

std::optional<ImagePtr> PageResources::picture(const std::string& url) const {
  auto it = entries_.find(url);
  if (it == entries_.end()) return std::nullopt;
  return it->second.picture ? *it->second.picture : ImagePtr();
}

void PageResources::storeStyleSheet(const std::string& url, std::string text) {
  Entry e;
  e.bytes = text.size();
  e.text = std::move(text);
  store(url, std::move(e));
}

void PageResources::storePicture(const std::string& url, const std::string& bytes) {
  Entry e;
  auto image = Image::fromData(bytes);
  if (image && !image->isEmpty()) {
    e.bytes = image->pixels().data.size();
    e.picture = std::move(image);
  }
  store(url, std::move(e));
}

void PageResources::store(const std::string& url, Entry entry) {
  if (auto it = entries_.find(url); it != entries_.end()) {
    bytes_ -= it->second.bytes;
    order_.erase(std::find(order_.begin(), order_.end(), url));
    entries_.erase(it);
  }
  bytes_ += entry.bytes;
  entries_.emplace(url, std::move(entry));
  order_.push_back(url);
  while (bytes_ > kByteLimit && order_.size() > 1) {
    auto oldest = entries_.find(order_.front());
    bytes_ -= oldest->second.bytes;
    entries_.erase(oldest);
    order_.pop_front();
  }
}

void PageResources::clear() {
  entries_.clear();
  order_.clear();
  bytes_ = 0;
}

}  // namespace platform
