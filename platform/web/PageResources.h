#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"

namespace platform {

// What web pages fetched besides themselves, by address: pictures and style sheets, shared by
// every web view, so a page seen again draws at once. Two bounds hold it: the bytes fetched
// (the oldest go first) and the pixels of decoded pictures (the least recently drawn go
// first); a picture whose pixels went is decoded again from its bytes when it is drawn.
class PageResources {
 public:
  static PageResources& shared();

  // Nothing while the address was not fetched (or was let go); no picture when its bytes were
  // none.
  std::optional<std::string> styleSheet(const std::string& url) const;
  std::optional<ImagePtr> picture(const std::string& url);
  // A picture's size without decoding it again: nothing as above, an empty size for a failed
  // one.
  std::optional<Size> pictureSize(const std::string& url) const;
  void storeStyleSheet(const std::string& url, std::string text);
  // Bytes that decode as no picture are kept as a failed one.
  void storePicture(const std::string& url, const std::string& bytes);
  // A picture known by its size alone, as a page process knows it: it lays pages out without
  // their pixels. An empty size is a failed one.
  void storePictureSize(const std::string& url, Size size);
  void clear();

  static constexpr std::size_t kPixelByteLimit = 32u << 20;
  static constexpr std::size_t kFetchedByteLimit = 64u << 20;

 private:
  struct Entry {
    std::optional<std::string> text;  // a style sheet
    std::string bytes;                // a picture as fetched; empty for a failed one
    Size size;
    ImagePtr decoded;
    std::list<std::string>::iterator drawn;  // in drawn_ while decoded
    std::size_t fetchedBytes() const { return text ? text->size() : bytes.size(); }
  };
  void store(const std::string& url, Entry entry, ImagePtr decoded);
  void keepDecoded(const std::string& url, Entry& entry, ImagePtr image);
  void dropDecoded(Entry& entry);
  void erase(std::map<std::string, Entry>::iterator it);

  std::map<std::string, Entry> entries_;
  std::list<std::string> fetched_;  // oldest first
  std::list<std::string> drawn_;    // least recently drawn first
  std::size_t fetchedBytes_ = 0;
  std::size_t pixelBytes_ = 0;
};

}  // namespace platform
