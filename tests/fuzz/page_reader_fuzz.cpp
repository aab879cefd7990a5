// Feeds arbitrary bytes to the page reader as the pages of a file: every walk, chain and record
// must stay inside what it read, each field within the payload bound, and the pages it reads at
// most three times the file's pages however the pages name each other.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "app/database/PageReader.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 256 * 1024) return 0;
  // The first byte picks the page size and the bytes reserved at each page's end.
  const std::uint32_t pageSize = 512u << (data[0] % 4);
  const std::uint32_t usable = pageSize - data[1] % 64;
  const std::vector<std::uint8_t> file(data + 2, data + size);
  const auto pages = static_cast<std::uint32_t>((file.size() + pageSize - 1) / pageSize);
  constexpr std::size_t kMaxPayload = 64 * 1024;
  long long reads = 0;
  varsk::PageReader reader(
      [&](std::uint32_t number, std::span<std::uint8_t> into) {
        ++reads;
        check(number >= 1 && number <= pages && into.size() == pageSize);
        const std::size_t at = std::size_t{number - 1} * pageSize;
        const std::size_t part = std::min<std::size_t>(pageSize, file.size() - at);
        std::fill(into.begin(), into.end(), 0);
        std::memcpy(into.data(), file.data() + at, part);
        return number % 7 != 0;  // now and then a page that does not read
      },
      pageSize, usable, pages, kMaxPayload, 1000);

  auto each = [&](std::int64_t, const varsk::PageReader::Record& record) {
    check(record.size() <= varsk::PageReader::kMaxColumns);
    std::size_t bytes = 0;
    for (const auto& value : record) bytes += value.bytes.size();
    check(bytes <= kMaxPayload);
  };
  // The schema's root, then each page as a root and as a leaf met by the scan.
  auto leaf = [&](std::uint32_t number, std::span<const std::uint8_t> page) {
    reader.rows(number, page, each);
  };
  reader.walk(1, leaf);
  for (std::uint32_t root = 2; root <= pages && root < 16; ++root) reader.walk(root, leaf);
  reader.freePages(data[0]);
  std::vector<std::uint8_t> page;
  for (std::uint32_t number = 1; number <= pages; ++number) {
    if (reader.taken(number) || !reader.read(number, page)) continue;
    if (varsk::PageReader::isTableLeaf(number, page)) reader.rows(number, page, each);
  }
  check(reads <= 3 * static_cast<long long>(pages));
  check(reader.failures() <= 1001);
  return 0;
}
