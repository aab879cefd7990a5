#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varsk {

// Reads the pages of an SQLite file by the file format alone, so that what a damaged page held
// costs no other page: the children of a table's interior pages, the rows of its leaves, the
// pages of the free list. Nothing is used before it is checked: a cell lies within its page; a
// payload is at most maxPayload long, and its overflow chain is exactly as long as the payload
// needs, through pages that no chain took before (so never round in a cycle); a record has at
// most kMaxColumns fields, each within the record. What fails a check is counted as a failure
// and passed over; past maxFailures of them nothing more is read. A walk never takes a page
// twice, nor does a chain: whatever the file says, the pages read are at most three times the
// file's pages.
class PageReader {
 public:
  // Fills `into` (a page long) with the page numbered `number`; false when it does not read.
  using Source = std::function<bool(std::uint32_t number, std::span<std::uint8_t> into)>;

  struct Value {
    enum class Type : std::uint8_t { Null, Integer, Real, Text, Blob };
    Type type = Type::Null;
    std::int64_t integer = 0;
    double real = 0;
    // A text (in the file's encoding) or a blob, within the record it came from.
    std::span<const std::uint8_t> bytes;
  };
  using Record = std::vector<Value>;

  // As many columns as a table may have.
  static constexpr std::size_t kMaxColumns = 2000;
  // The file's header, before page 1's own.
  static constexpr std::size_t kFileHeader = 100;

  // `pageSize` (512 to 65536) and `usableSize` as the file's header gives them (the usable size
  // leaves out the bytes reserved at each page's end); pages 1 to `pageCount` are asked of
  // `source`.
  PageReader(Source source, std::uint32_t pageSize, std::uint32_t usableSize,
             std::uint32_t pageCount, std::size_t maxPayload, long long maxFailures);

  std::uint32_t pageSize() const { return pageSize_; }
  std::uint32_t pageCount() const { return pageCount_; }
  long long failures() const { return failures_; }
  // Nothing more is read: past maxFailures, or when told to stop.
  bool stopped() const { return stopped_; }
  void stop() { stopped_ = true; }
  // Whether a walk or a chain took the page.
  bool taken(std::uint32_t number) const { return number < taken_.size() && taken_[number]; }

  // Reads page `number` into `into`, sized to a page; false when it does not read.
  bool read(std::uint32_t number, std::vector<std::uint8_t>& into);
  // Whether the page reads as a leaf of a table's b-tree.
  static bool isTableLeaf(std::uint32_t number, std::span<const std::uint8_t> page);

  // Calls `leaf` with each leaf of the table whose root page is `root` (its number and bytes),
  // through the interior pages that read, in key order. A child that is no page of a table, or
  // that a walk took before, is a failure.
  using Leaf = std::function<void(std::uint32_t number, std::span<const std::uint8_t> page)>;
  void walk(std::uint32_t root, const Leaf& leaf);
  // The pages of the free list from its first trunk page, as far as it reads; none a walk took.
  std::vector<std::uint32_t> freePages(std::uint32_t firstTrunk);
  // Each cell of the table leaf `page` (page `number`, as `read` gave it) that reads, with its
  // rowid and record. The record lives until the next call.
  void rows(std::uint32_t number, std::span<const std::uint8_t> page,
            const std::function<void(std::int64_t rowid, const Record& record)>& each);

  // The unsigned big-endian integer of `count` bytes at `at`.
  static std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at,
                                 std::size_t count);
  // A variable-length integer at the start of `bytes`, and how many bytes it took.
  static std::optional<std::pair<std::uint64_t, std::size_t>> varint(
      std::span<const std::uint8_t> bytes);
  // The fields of a record; false when it does not decode whole.
  static bool record(std::span<const std::uint8_t> payload, Record& fields);

 private:
  void fail();
  // The payload of the leaf cell at the start of `cell` (what is left of its page) into
  // payload_, with its rowid.
  bool payloadOf(std::span<const std::uint8_t> cell, std::int64_t& rowid);

  Source source_;
  std::uint32_t pageSize_;
  std::uint32_t usable_;
  std::uint32_t pageCount_;
  std::size_t maxPayload_;
  long long maxFailures_;
  long long failures_ = 0;
  bool stopped_ = false;
  // Per page: taken by a walk, taken by a chain.
  std::vector<std::uint8_t> taken_;
  std::vector<std::uint8_t> walked_, overflow_, payload_;
  Record record_;
};

}  // namespace varsk
