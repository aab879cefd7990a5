#pragma once

// What the fuzz targets of a page process's answer share: the input in a block of its own size,
// and the check that what the decoder reads encodes back to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/web/PageWire.h"

namespace fuzzwire {

inline void check(bool ok) {
  if (!ok) std::abort();
}

// The fuzzer's bytes copied to a block of exactly their size, so that any read past them is
// caught.
class ExactCopy {
 public:
  ExactCopy(const std::uint8_t* data, std::size_t size)
      : bytes_(static_cast<char*>(std::malloc(size == 0 ? 1 : size))), size_(size) {
    if (size > 0) std::memcpy(bytes_, data, size);
  }
  ~ExactCopy() { std::free(bytes_); }
  ExactCopy(const ExactCopy&) = delete;
  ExactCopy& operator=(const ExactCopy&) = delete;
  std::string_view view() const { return {bytes_, size_}; }

 private:
  char* bytes_;
  std::size_t size_;
};

template <class T>
std::string encoded(const T& value) {
  platform::WireWriter out;
  value.encode(out);
  return out.frame().substr(4);
}

// Whether `bytes` read as a T within `allowance`. What reads holds no more than the allowance
// and encodes back to bytes that read as the same T.
template <class T>
bool readsBack(T& value, std::string_view bytes, std::size_t allowance) {
  platform::WireReader in(bytes, allowance);
  if (!value.decode(in)) return false;
  check(in.held() <= allowance);
  const std::string once = encoded(value);
  T again;
  platform::WireReader second(once, allowance);
  check(again.decode(second));
  check(encoded(again) == once);
  return true;
}

}  // namespace fuzzwire
