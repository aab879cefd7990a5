/*
 * Keeps pictures and style sheets fetched by web pages, by address, in one map, with two lists
 * that order evictions: fetched_ in the order entries were stored, drawn_ for decoded pictures,
 * least recently drawn first. Storing replaces any entry for the same address, then drops the
 * oldest stored entries while fetched bytes pass their limit. Decoding a picture puts it in drawn_
 * and drops the oldest decoded pixels while pixel bytes pass theirs. An entry's drawn iterator is
 * valid only while its decoded image is set.
 */
#include "platform/web/PageResources.h"

#include <algorithm>

namespace platform {

namespace {

std::size_t pixelBytesOf(const Image& image) { return image.pixels().data.size(); }

}  // namespace

PageResources& PageResources::shared() {
  static PageResources resources;
  return resources;
}

std::optional<std::string> PageResources::styleSheet(const std::string& url) const {
  auto it = entries_.find(url);
  if (it == entries_.end()) return std::nullopt;
  // An address stored as a picture reads here as an empty style sheet, not as nothing.
  return it->second.text ? *it->second.text : std::string();
}

std::optional<ImagePtr> PageResources::picture(const std::string& url) {
  auto it = entries_.find(url);
  if (it == entries_.end()) return std::nullopt;
  Entry& entry = it->second;
  if (entry.decoded) {
    // Splicing moves the entry to the back of drawn_, marking it most recently drawn, and its
    // iterator stays valid.
    drawn_.splice(drawn_.end(), drawn_, entry.drawn);
    return entry.decoded;
  }
  // A failed picture, or bytes that no longer decode, gives an empty pointer rather than nothing.
  if (entry.bytes.empty()) return ImagePtr();
  auto image = Image::fromData(entry.bytes);
  if (!image || image->isEmpty()) return ImagePtr();
  keepDecoded(url, entry, image);
  return image;
}

std::optional<Size> PageResources::pictureSize(const std::string& url) const {
  auto it = entries_.find(url);
  if (it == entries_.end()) return std::nullopt;
  return it->second.size;
}

void PageResources::storeStyleSheet(const std::string& url, std::string text) {
  Entry e;
  e.text = std::move(text);
  store(url, std::move(e), nullptr);
}

void PageResources::storePicture(const std::string& url, const std::string& bytes) {
  Entry e;
  auto image = Image::fromData(bytes);
  if (image && !image->isEmpty()) {
    e.bytes = bytes;
    e.size = image->size();
  } else {
    image.reset();
  }
  store(url, std::move(e), std::move(image));
}

void PageResources::storePictureSize(const std::string& url, Size size) {
  Entry e;
  e.size = size;
  store(url, std::move(e), nullptr);
}

void PageResources::store(const std::string& url, Entry entry, ImagePtr decoded) {
  // Erasing first keeps both byte totals exact and leaves each address once in fetched_.
  if (auto it = entries_.find(url); it != entries_.end()) erase(it);
  auto [it, added] = entries_.emplace(url, std::move(entry));
  fetched_.push_back(url);
  fetchedBytes_ += it->second.fetchedBytes();
  if (decoded) keepDecoded(url, it->second, std::move(decoded));
  // The new entry is last in fetched_ and is never evicted here: a 70 MiB sheet stored alone drops
  // everything older and stays.
  while (fetchedBytes_ > kFetchedByteLimit && fetched_.size() > 1)
    erase(entries_.find(fetched_.front()));
}

void PageResources::keepDecoded(const std::string& url, Entry& entry, ImagePtr image) {
  pixelBytes_ += pixelBytesOf(*image);
  entry.decoded = std::move(image);
  entry.drawn = drawn_.insert(drawn_.end(), url);
  // The newest stays even alone past the bound: it is being drawn.
  while (pixelBytes_ > kPixelByteLimit && drawn_.size() > 1)
    dropDecoded(entries_.find(drawn_.front())->second);
}

void PageResources::dropDecoded(Entry& entry) {
  if (!entry.decoded) return;
  pixelBytes_ -= pixelBytesOf(*entry.decoded);
  entry.decoded.reset();
  drawn_.erase(entry.drawn);
}

void PageResources::erase(std::map<std::string, Entry>::iterator it) {
  dropDecoded(it->second);
  fetchedBytes_ -= it->second.fetchedBytes();
  // Linear search by address; store keeps it unique.
  fetched_.erase(std::find(fetched_.begin(), fetched_.end(), it->first));
  entries_.erase(it);
}

void PageResources::clear() {
  entries_.clear();
  fetched_.clear();
  drawn_.clear();
  fetchedBytes_ = 0;
  pixelBytes_ = 0;
}

}  // namespace platform
