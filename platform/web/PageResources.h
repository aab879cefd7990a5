#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"

namespace platform {

// What web pages fetched besides themselves, by address: pictures and style sheets, shared by
// every web view, so a page seen again draws at once. The oldest entries go once the cache
// holds more than its byte limit.
class PageResources {
 public:
  static PageResources& shared();

  // Nothing while the address was not fetched; no picture when its bytes were none.
  std::optional<std::string> styleSheet(const std::string& url) const;
  std::optional<ImagePtr> picture(const std::string& url) const;
  void storeStyleSheet(const std::string& url, std::string text);
  // Bytes that decode as no picture are kept as a failed one.
  void storePicture(const std::string& url, const std::string& bytes);
  void clear();

  static constexpr std::size_t kByteLimit = 32u << 20;

 private:
  struct Entry {
    std::optional<std::string> text;
    std::optional<ImagePtr> picture;
    std::size_t bytes = 0;
  };
  void store(const std::string& url, Entry entry);

  std::map<std::string, Entry> entries_;
  std::deque<std::string> order_;  // oldest first
  std::size_t bytes_ = 0;
};

}  // namespace platform
