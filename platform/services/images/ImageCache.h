#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/graphics/Image.h"

namespace platform {

// The shared picture cache: pictures in memory (least recently used go first once what they
// hold passes the limit) and the downloaded bytes on disk, one file per address under
// Library/Caches/ImageCache of the sandbox. A downloaded picture holds its encoded bytes; the
// pixels it is drawn with count against the PictureBudget.
class ImageCache {
 public:
  static constexpr std::size_t kDefaultMemoryLimit = 64u << 20;  // Image::memoryCost bytes
  static constexpr const char* kFolderName = "ImageCache";

  static ImageCache& shared();
  // Without a folder, the cache uses the current sandbox's.
  explicit ImageCache(std::optional<std::filesystem::path> folder = std::nullopt,
                      std::size_t memoryLimit = kDefaultMemoryLimit);

  ImagePtr imageFromMemory(const std::string& key);
  // Reads and decodes the file; the picture then stays in memory too. A file that no longer
  // decodes is removed.
  ImagePtr imageFromDisk(const std::string& key);
  // `data`, the downloaded bytes, goes to disk when it is not empty.
  void store(const std::string& key, const ImagePtr& image, const std::string& data);
  void remove(const std::string& key);

  void clearMemory();
  void clearDisk();
  std::uint64_t diskSize() const;
  std::size_t diskFileCount() const;
  std::size_t memoryCount() const { return memory_.size(); }

  std::filesystem::path diskFolder() const;
  std::filesystem::path pathForKey(const std::string& key) const;
  // Pictures named "...@2x.png" or "...@3x.jpg" have 2 or 3 pixels per point.
  static double scaleForKey(const std::string& key);

 private:
  struct Entry {
    ImagePtr image;
    std::size_t cost;
    std::list<std::string>::iterator use;
  };
  void storeInMemory(const std::string& key, const ImagePtr& image);
  void evict();

  std::optional<std::filesystem::path> folder_;
  std::size_t memoryLimit_;
  std::unordered_map<std::string, Entry> memory_;
  std::list<std::string> uses_;  // most recent first
  std::size_t memoryCost_ = 0;
};

}  // namespace platform
