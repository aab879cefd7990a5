// The page reader at each of its bounds, on pages laid out by hand: what lies at a bound reads,
// what lies one past it is a failure and costs nothing else.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/database/PageReader.h"

namespace pagereadertest {
namespace {

using varsk::PageReader;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPageSize = 512;
// With 512 usable bytes a payload of 1055 keeps 39 bytes in its leaf and fills two overflow
// pages of 508.
constexpr std::size_t kTwoPagesLong = 1055;
constexpr std::size_t kLocalOfTwoPagesLong = 39;

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

Bytes varint(std::uint64_t value) {
  Bytes out;
  do {
    out.insert(out.begin(), static_cast<std::uint8_t>((value & 0x7f) | (out.empty() ? 0 : 0x80)));
    value >>= 7;
  } while (value != 0);
  return out;
}

void putBigEndian(Bytes& bytes, std::size_t at, std::uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i, value >>= 8) bytes[at + i] = value & 0xff;
}

// A record of blobs of the given lengths, each byte its field's number.
Bytes blobs(const std::vector<std::size_t>& lengths) {
  Bytes types, body;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    append(types, varint(12 + 2 * lengths[i]));
    body.insert(body.end(), lengths[i], static_cast<std::uint8_t>(i));
  }
  // The header's length counts itself: one byte while it stays under 128.
  Bytes record = varint(types.size() + 1);
  if (types.size() + 1 >= 128) record = varint(types.size() + 2);
  append(record, types);
  append(record, body);
  return record;
}

// A leaf cell: its payload's length and rowid, what of the payload lies in the leaf, and where
// the rest goes on.
Bytes cell(std::int64_t rowid, const Bytes& payload, std::size_t local, std::uint32_t overflow) {
  Bytes out = varint(payload.size());
  append(out, varint(static_cast<std::uint64_t>(rowid)));
  out.insert(out.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(local));
  if (local < payload.size()) {
    out.resize(out.size() + 4);
    putBigEndian(out, out.size() - 4, overflow, 4);
  }
  return out;
}

// A table leaf (not page 1) holding the cells, packed at its end unless `at` says where.
Bytes leaf(const std::vector<Bytes>& cells, std::vector<std::size_t> at = {}) {
  Bytes page(kPageSize, 0);
  page[0] = 0x0d;
  putBigEndian(page, 3, static_cast<std::uint32_t>(cells.size()), 2);
  std::size_t end = kPageSize;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (at.size() <= i) at.push_back(end - cells[i].size());
    end = std::min(end, at[i]);
    // What lies past the page's end is cut; the pointer is written over the cell it points to.
    const std::size_t fits =
        std::min(cells[i].size(), kPageSize - std::min<std::size_t>(at[i], kPageSize));
    std::copy_n(cells[i].begin(), fits, page.begin() + static_cast<std::ptrdiff_t>(at[i]));
    putBigEndian(page, 8 + 2 * i, static_cast<std::uint32_t>(at[i]), 2);
  }
  putBigEndian(page, 5, static_cast<std::uint32_t>(end), 2);
  return page;
}

Bytes interior(const std::vector<std::uint32_t>& children) {
  Bytes page(kPageSize, 0);
  page[0] = 0x05;
  const std::size_t cells = children.size() - 1;
  putBigEndian(page, 3, static_cast<std::uint32_t>(cells), 2);
  putBigEndian(page, 8, children.back(), 4);
  for (std::size_t i = 0; i < cells; ++i) {
    const std::size_t at = kPageSize - 8 * (i + 1);
    putBigEndian(page, at, children[i], 4);
    page[at + 4] = static_cast<std::uint8_t>(i + 1);  // the key
    putBigEndian(page, 12 + 2 * i, static_cast<std::uint32_t>(at), 2);
  }
  return page;
}

Bytes overflowPage(std::uint32_t next, const Bytes& payload, std::size_t from) {
  Bytes page(kPageSize, 0);
  putBigEndian(page, 0, next, 4);
  const std::size_t part = std::min<std::size_t>(kPageSize - 4, payload.size() - from);
  std::copy(payload.begin() + static_cast<std::ptrdiff_t>(from),
            payload.begin() + static_cast<std::ptrdiff_t>(from + part), page.begin() + 4);
  return page;
}

// A file of pages, page 1 first (left blank where a test needs no schema).
struct File {
  std::vector<Bytes> pages{Bytes(kPageSize, 0)};

  std::uint32_t add(Bytes page) {
    pages.push_back(std::move(page));
    return static_cast<std::uint32_t>(pages.size());
  }
  PageReader reader(std::size_t maxPayload = 1 << 20, long long maxFailures = 1000) const {
    return PageReader(
        [this](std::uint32_t number, std::span<std::uint8_t> into) {
          std::copy(pages[number - 1].begin(), pages[number - 1].end(), into.begin());
          return true;
        },
        kPageSize, kPageSize, static_cast<std::uint32_t>(pages.size()), maxPayload, maxFailures);
  }
};

struct Read {
  std::vector<std::int64_t> rowids;
  std::vector<Bytes> payloads;  // each record's fields, one after the other
  long long failures = 0;
};

// Every row of the leaves the walk from `root` reaches.
Read readTable(const File& file, std::uint32_t root, std::size_t maxPayload = 1 << 20) {
  auto reader = file.reader(maxPayload);
  Read read;
  reader.walk(root, [&](std::uint32_t number, std::span<const std::uint8_t> page) {
    reader.rows(number, page, [&](std::int64_t rowid, const PageReader::Record& record) {
      read.rowids.push_back(rowid);
      Bytes fields;
      for (const auto& value : record)
        fields.insert(fields.end(), value.bytes.begin(), value.bytes.end());
      read.payloads.push_back(fields);
    });
  });
  read.failures = reader.failures();
  return read;
}

TEST(PageReaderTest, ACellReadsAnywhereWithinItsPageAndNowhereElse) {
  // Nine bytes long: placed over its own pointer (9), the cell would still start with 9.
  const Bytes record = blobs({7});
  ASSERT_EQ(record.size(), 9u);
  const Bytes one = cell(7, record, record.size(), 0);
  const std::size_t lowest = 8 + 2, highest = kPageSize - one.size();
  struct Case {
    const char* name;
    std::size_t at;
    bool reads;
  };
  for (const Case& c : {Case{"right after the pointers", lowest, true},
                        Case{"over the pointers", lowest - 1, false},
                        Case{"ending at the page's end", highest, true},
                        Case{"a byte past the page's end", highest + 1, false},
                        Case{"starting past the page", kPageSize, false}}) {
    SCOPED_TRACE(c.name);
    File file;
    const auto root = file.add(leaf({one}, {c.at}));
    const Read read = readTable(file, root);
    EXPECT_EQ(read.rowids, c.reads ? std::vector<std::int64_t>{7} : std::vector<std::int64_t>{});
    EXPECT_EQ(read.failures, c.reads ? 0 : 1);
  }
}

TEST(PageReaderTest, APayloadReadsUpToItsBound) {
  const Bytes record = blobs({100});
  File file;
  const auto root = file.add(leaf({cell(1, record, record.size(), 0)}));
  EXPECT_EQ(readTable(file, root, record.size()).rowids.size(), 1u) << "at the bound";
  EXPECT_EQ(readTable(file, root, record.size() - 1).failures, 1) << "one past";
}

// A payload that overflows its leaf: its chain must be as long as the payload needs, through
// pages of the file that no chain took before.
TEST(PageReaderTest, AnOverflowChainReadsWholeOnlyThroughPagesOfItsOwn) {
  Bytes record = blobs({kTwoPagesLong - 3});
  ASSERT_EQ(record.size(), kTwoPagesLong);
  const std::size_t firstPart = kLocalOfTwoPagesLong, secondPart = firstPart + kPageSize - 4;
  struct Case {
    const char* name;
    // The overflow pages' next pages, where the file has pages 3 and 4 for them.
    std::uint32_t first, next;
    bool twoCells;
    std::vector<std::int64_t> read;
  };
  for (const Case& c :
       {Case{"whole", 3, 4, false, {1}}, Case{"cut short", 3, 0, false, {}},
        Case{"round to itself", 3, 3, false, {}}, Case{"past the file", 3, 5, false, {}},
        Case{"through page 1", 1, 4, false, {}}, Case{"taken by two cells", 3, 4, true, {1}}}) {
    SCOPED_TRACE(c.name);
    File file;
    std::vector<Bytes> cells{cell(1, record, firstPart, c.first)};
    if (c.twoCells) cells.push_back(cell(2, record, firstPart, c.first));
    const auto root = file.add(leaf(cells));
    file.add(overflowPage(c.next, record, firstPart));
    file.add(overflowPage(0, record, secondPart));
    const Read read = readTable(file, root);
    EXPECT_EQ(read.rowids, c.read);
    EXPECT_EQ(read.failures, static_cast<long long>(cells.size() - c.read.size()));
    if (!read.payloads.empty()) {
      EXPECT_EQ(read.payloads[0], Bytes(record.end() - (kTwoPagesLong - 3), record.end()));
    }
  }
}

TEST(PageReaderTest, ARecordHoldsAtMostTheColumnsATableMay) {
  for (const std::size_t columns : {PageReader::kMaxColumns, PageReader::kMaxColumns + 1}) {
    PageReader::Record fields;
    const bool reads = PageReader::record(blobs(std::vector<std::size_t>(columns, 0)), fields);
    EXPECT_EQ(reads, columns <= PageReader::kMaxColumns) << columns;
  }
}

// A record's header and body must agree with each other and with the payload's length.
TEST(PageReaderTest, ARecordReadsOnlyWhenItsPartsFitEachOther) {
  struct Case {
    const char* name;
    Bytes payload;
    bool reads;
  };
  const std::vector<Case> cases{
      {"a text of three bytes", {2, 19, 'a', 'b', 'c'}, true},
      {"its body a byte short", {2, 19, 'a', 'b'}, false},
      {"its body a byte long", {2, 19, 'a', 'b', 'c', 'd'}, false},
      {"a header longer than the payload", {9, 19, 'a', 'b', 'c'}, false},
      {"a header shorter than its own length", {0}, false},
      {"a serial type that cannot be", {2, 10}, false},
      {"a varint cut by the header's end", {2, 0x81}, false},
      {"an integer of six bytes, negative", {2, 5, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe}, true},
  };
  for (const auto& c : cases) {
    PageReader::Record fields;
    EXPECT_EQ(PageReader::record(c.payload, fields), c.reads) << c.name;
  }
  PageReader::Record fields;
  ASSERT_TRUE(PageReader::record(cases.back().payload, fields));
  EXPECT_EQ(fields.at(0).integer, -2);
}

// Interior pages lead to their leaves in key order; a child named twice, a page that is no
// table page or lies past the file costs that child alone.
TEST(PageReaderTest, AWalkTakesEachPageOnceAndPassesOverWhatDoesNotRead) {
  File file;
  const Bytes record = blobs({4});
  const auto first = file.add(leaf({cell(1, record, record.size(), 0)}));
  const auto second = file.add(leaf({cell(2, record, record.size(), 0)}));
  const auto notATablePage = file.add(Bytes(kPageSize, 0x0a));
  const auto lower = file.add(interior({first, second, notATablePage, 99}));
  // The root names the lower page's second leaf again, and itself.
  const auto root = static_cast<std::uint32_t>(file.pages.size() + 1);
  file.add(interior({lower, second, root}));
  const Read read = readTable(file, root);
  EXPECT_EQ(read.rowids, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(read.failures, 4) << "the page that is none, the page past the file, two names again";
}

}  // namespace
}  // namespace pagereadertest
