#include "platform/services/images/ImageCache.h"

#include <openssl/evp.h>

#include <system_error>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
// Addresses are outside input: a file is named by a digest of the address, never by the
// address itself.
std::string digestName(const std::string& key) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr);
  return hexString(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::size_t costOf(const ImagePtr& image) { return image ? image->memoryCost() : 0; }
}  // namespace

ImageCache& ImageCache::shared() {
  static ImageCache cache;
  return cache;
}

ImageCache::ImageCache(std::optional<fs::path> folder, std::size_t memoryLimit)
    : folder_(std::move(folder)), memoryLimit_(memoryLimit) {}

fs::path ImageCache::diskFolder() const {
  return folder_ ? *folder_ : Sandbox::caches() / kFolderName;
}

fs::path ImageCache::pathForKey(const std::string& key) const {
  return diskFolder() / digestName(key);
}

double ImageCache::scaleForKey(const std::string& key) {
  auto path = key.substr(0, key.find_first_of("?#"));
  auto slash = path.rfind('/');
  auto name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (contains(name, "@3x.")) return 3;
  if (contains(name, "@2x.")) return 2;
  return 1;
}

ImagePtr ImageCache::imageFromMemory(const std::string& key) {
  auto it = memory_.find(key);
  if (it == memory_.end()) return nullptr;
  uses_.splice(uses_.begin(), uses_, it->second.use);
  return it->second.image;
}

ImagePtr ImageCache::imageFromDisk(const std::string& key) {
  auto file = pathForKey(key);
  auto bytes = readFile(file);
  if (!bytes) return nullptr;
  auto image = Image::fromDataOnUse(std::move(*bytes), scaleForKey(key));
  if (!image) {
    std::error_code ec;
    fs::remove(file, ec);
    return nullptr;
  }
  storeInMemory(key, image);
  return image;
}

void ImageCache::store(const std::string& key, const ImagePtr& image, const std::string& data) {
  if (image) storeInMemory(key, image);
  if (data.empty()) return;
  if (!writeFileAtomically(pathForKey(key), data)) log("image cache: cannot write a file");
}

void ImageCache::remove(const std::string& key) {
  if (auto it = memory_.find(key); it != memory_.end()) {
    memoryCost_ -= it->second.cost;
    uses_.erase(it->second.use);
    memory_.erase(it);
  }
  std::error_code ec;
  fs::remove(pathForKey(key), ec);
}

void ImageCache::storeInMemory(const std::string& key, const ImagePtr& image) {
  if (auto it = memory_.find(key); it != memory_.end()) {
    memoryCost_ -= it->second.cost;
    uses_.erase(it->second.use);
    memory_.erase(it);
  }
  uses_.push_front(key);
  std::size_t cost = costOf(image);
  memory_[key] = {image, cost, uses_.begin()};
  memoryCost_ += cost;
  evict();
}

void ImageCache::evict() {
  // The newest picture stays even when it alone passes the limit.
  while (memoryCost_ > memoryLimit_ && uses_.size() > 1) {
    auto it = memory_.find(uses_.back());
    memoryCost_ -= it->second.cost;
    memory_.erase(it);
    uses_.pop_back();
  }
}

void ImageCache::clearMemory() {
  memory_.clear();
  uses_.clear();
  memoryCost_ = 0;
}

void ImageCache::clearDisk() {
  std::error_code ec;
  fs::remove_all(diskFolder(), ec);
  createPrivateFolders(diskFolder());
}

std::uint64_t ImageCache::diskSize() const {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(diskFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) {
      auto size = it->file_size(sizeError);
      if (!sizeError) total += size;
    }
  }
  return total;
}

std::size_t ImageCache::diskFileCount() const {
  std::size_t count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(diskFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) ++count;
  }
  return count;
}

}  // namespace platform
