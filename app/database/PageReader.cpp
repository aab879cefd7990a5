/*
 * Reads the b-tree pages of an SQLite database file through a caller's page source and gives back
 * table rows. walk follows a table tree from its root and hands each leaf page to a callback,
 * freePages collects the pages of the freelist, and rows decodes a leaf's cells into records,
 * following overflow chains through payloadOf. Each page's marks in taken_ keep it from being
 * walked twice or chained twice. Every malformed page or cell counts as a failure, and once more
 * than maxFailures_ have happened, all further reads refuse.
 */
#include "app/database/PageReader.h"

#include <algorithm>
#include <bit>

namespace varsk {

namespace {

constexpr std::uint8_t kTableInterior = 0x05;
constexpr std::uint8_t kTableLeaf = 0x0d;
constexpr std::size_t kLeafHeader = 8;
constexpr std::size_t kInteriorHeader = 12;
constexpr std::uint8_t kWalked = 1;
constexpr std::uint8_t kChained = 2;
constexpr std::uint32_t kLeastUsable = 480;

// Page 1 begins with the file header, so its b-tree header starts after it.
std::size_t headerOffset(std::uint32_t number) { return number == 1 ? PageReader::kFileHeader : 0; }

// How much of a table leaf's payload of `size` bytes lies in its page; the rest overflows.
std::uint64_t localSize(std::uint64_t size, std::uint64_t usable) {
  // The SQLite formula for a table leaf's local size. For example, with usable 4096, most is 4061
  // and least is 489. A 5000-byte payload then keeps 489 + 4511 % 4092 = 908 bytes in the page.
  const std::uint64_t most = usable - 35;
  if (size <= most) return size;
  const std::uint64_t least = (usable - 12) * 32 / 255 - 23;
  const std::uint64_t local = least + (size - least) % (usable - 4);
  return local <= most ? local : least;
}

// The bytes a field of serial type `type` takes in the body; nothing for a type that cannot be.
std::optional<std::uint64_t> fieldSize(std::uint64_t type) {
  // Serial types 0 to 9 have fixed sizes, and 10 and 11 are reserved. From 12 up, the size is
  // (type - 12) / 2: type 19 is 3 bytes of text.
  static constexpr std::uint64_t kFixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
  if (type < 10) return kFixed[type];
  if (type < 12) return std::nullopt;
  return (type - 12) / 2;
}

}  // namespace

PageReader::PageReader(Source source, std::uint32_t pageSize, std::uint32_t usableSize,
                       std::uint32_t pageCount, std::size_t maxPayload, long long maxFailures)
    : source_(std::move(source)),
      pageSize_(pageSize),
      // The format never leaves less than this of a page usable; the payload sizes need it.
      usable_(std::clamp(usableSize, kLeastUsable, pageSize)),
      pageCount_(pageCount),
      maxPayload_(maxPayload),
      maxFailures_(maxFailures),
      taken_(static_cast<std::size_t>(pageCount) + 1, 0) {}

bool PageReader::read(std::uint32_t number, std::vector<std::uint8_t>& into) {
  into.resize(pageSize_);
  // The buffer is always resized to a whole page before the source fills it. Once the reader is
  // stopped, no page is read.
  return !stopped_ && number >= 1 && number <= pageCount_ && source_(number, into);
}

bool PageReader::isTableLeaf(std::uint32_t number, std::span<const std::uint8_t> page) {
  const std::size_t head = headerOffset(number);
  return page.size() >= head + kLeafHeader && page[head] == kTableLeaf;
}

void PageReader::fail() {
  // With maxFailures 0, the first failure stops the reader.
  if (!stopped_ && ++failures_ > maxFailures_) stopped_ = true;
}

void PageReader::walk(std::uint32_t root, const Leaf& leaf) {
  std::vector<std::uint32_t> pending;
  // Each page is taken when it is first named, so that it waits at most once.
  auto take = [this, &pending](std::uint32_t number) {
    // A page out of range, or named a second time, counts as a failure. This is what keeps a
    // cyclic tree from looping.
    if (number < 1 || number > pageCount_ || (taken_[number] & kWalked)) return fail();
    taken_[number] |= kWalked;
    pending.push_back(number);
  };
  take(root);
  while (!pending.empty() && !stopped_) {
    const std::uint32_t number = pending.back();
    pending.pop_back();
    // walked_ is reused for every page, so a leaf callback must finish with the page before it
    // returns.
    if (!read(number, walked_)) {
      fail();
      continue;
    }
    const std::span<const std::uint8_t> page(walked_.data(), usable_);
    const std::size_t head = headerOffset(number);
    if (page[head] == kTableLeaf) {
      leaf(number, walked_);
      continue;
    }
    const std::size_t cells = bigEndian(page, head + 3, 2);
    const std::size_t pointers = head + kInteriorHeader;
    if (page[head] != kTableInterior || pointers + 2 * cells > page.size()) {
      fail();
      continue;
    }
    // Taken last to first, so that the first child is read first.
    take(bigEndian(page, head + 8, 4));
    // The right-most child is pushed first and cell 0 last. The stack therefore pops the children
    // in key order.
    for (std::size_t i = cells; i-- > 0;) {
      const std::size_t at = bigEndian(page, pointers + 2 * i, 2);
      // A cell must lie past the pointer array, and its 4-byte child number must fit in the page.
      if (at < pointers + 2 * cells || at + 4 > page.size()) {
        fail();
        continue;
      }
      take(bigEndian(page, at, 4));
    }
  }
}

std::vector<std::uint32_t> PageReader::freePages(std::uint32_t trunk) {
  std::vector<std::uint32_t> free;
  auto take = [this, &free](std::uint32_t number) {
    // A trunk or leaf page already taken in any role ends the chain. A trunk number of 0 also ends
    // it.
    if (number < 2 || number > pageCount_ || taken_[number]) return false;
    // Free pages are marked as walked, so a tree that names one of them later counts a failure.
    taken_[number] |= kWalked;
    free.push_back(number);
    return true;
  };
  while (take(trunk) && read(trunk, walked_)) {
    const std::span<const std::uint8_t> page(walked_.data(), usable_);
    const std::size_t leaves = bigEndian(page, 4, 4);
    // A trunk holds its next-trunk number and its leaf count ahead of the leaf numbers, which
    // leaves room for page.size()/4 - 2 numbers.
    if (leaves > page.size() / 4 - 2) break;
    for (std::size_t i = 0; i < leaves; ++i) take(bigEndian(page, 8 + 4 * i, 4));
    trunk = bigEndian(page, 0, 4);
  }
  return free;
}

void PageReader::rows(std::uint32_t number, std::span<const std::uint8_t> page,
                      const std::function<void(std::int64_t, const Record&)>& each) {
  if (!isTableLeaf(number, page) || page.size() < usable_) return;
  page = page.first(usable_);
  const std::size_t head = headerOffset(number);
  const std::size_t cells = bigEndian(page, head + 3, 2);
  const std::size_t content = head + kLeafHeader + 2 * cells;
  if (content > page.size()) return fail();
  for (std::size_t i = 0; i < cells && !stopped_; ++i) {
    const std::size_t at = bigEndian(page, head + kLeafHeader + 2 * i, 2);
    std::int64_t rowid = 0;
    // record_ is reused, and its text and blob fields view payload_. A record is valid only during
    // its own call of each.
    if (at < content || at >= page.size() || !payloadOf(page.subspan(at), rowid) ||
        !record(payload_, record_)) {
      fail();
      continue;
    }
    each(rowid, record_);
  }
}

bool PageReader::payloadOf(std::span<const std::uint8_t> cell, std::int64_t& rowid) {
  const auto size = varint(cell);
  // The cell starts with the payload size, then the rowid, both as varints.
  if (!size || size->first > maxPayload_) return false;
  const auto key = varint(cell.subspan(size->second));
  if (!key) return false;
  rowid = static_cast<std::int64_t>(key->first);
  const std::size_t start = size->second + key->second;
  const std::size_t total = static_cast<std::size_t>(size->first);
  const std::size_t local = static_cast<std::size_t>(localSize(total, usable_));
  const bool overflows = local < total;
  // The local part must fit in the cell. When the payload overflows, the 4-byte number of the
  // first overflow page must fit after it.
  if (cell.size() - start < local + (overflows ? 4 : 0)) return false;
  payload_.assign(cell.begin() + static_cast<std::ptrdiff_t>(start),
                  cell.begin() + static_cast<std::ptrdiff_t>(start + local));
  if (!overflows) return true;
  std::uint32_t next = bigEndian(cell, start + local, 4);
  for (std::size_t left = total - local; left > 0;) {
    // A page another chain took, or this one before it, would be read again: never.
    if (next < 2 || next > pageCount_ || (taken_[next] & kChained)) return false;
    taken_[next] |= kChained;
    if (!read(next, overflow_)) return false;
    // Each overflow page begins with the next page's number and carries up to usable - 4 bytes of
    // payload.
    const std::size_t part = std::min<std::size_t>(left, usable_ - 4);
    payload_.insert(payload_.end(), overflow_.begin() + 4,
                    overflow_.begin() + 4 + static_cast<std::ptrdiff_t>(part));
    left -= part;
    next = bigEndian(overflow_, 0, 4);
  }
  return true;
}

std::uint32_t PageReader::bigEndian(std::span<const std::uint8_t> bytes, std::size_t at,
                                    std::size_t count) {
  std::uint32_t value = 0;
  // The count bytes are read most significant first, so 0x01 0x02 gives 258. The callers check the
  // bounds.
  for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

std::optional<std::pair<std::uint64_t, std::size_t>> PageReader::varint(
    std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 9 && i < bytes.size(); ++i) {
    // The ninth byte contributes all 8 of its bits. The first eight each give 7 bits, and a set
    // high bit means another byte follows. For example, 0x81 0x00 is 128 in 2 bytes. Running out
    // of bytes first gives nothing.
    if (i == 8) return std::pair(value << 8 | bytes[i], std::size_t{9});
    value = value << 7 | (bytes[i] & 0x7f);
    if (!(bytes[i] & 0x80)) return std::pair(value, i + 1);
  }
  return std::nullopt;
}

bool PageReader::record(std::span<const std::uint8_t> payload, Record& fields) {
  fields.clear();
  const auto header = varint(payload);
  // The header size counts its own varint, so it can be no less than that varint's length and no
  // more than the payload.
  if (!header || header->first < header->second || header->first > payload.size()) return false;
  const std::size_t end = static_cast<std::size_t>(header->first);
  std::size_t at = header->second, body = end;
  while (at < end) {
    const auto type = varint(payload.subspan(at, end - at));
    if (!type || fields.size() == kMaxColumns) return false;
    at += type->second;
    const auto size = fieldSize(type->first);
    if (!size || *size > payload.size() - body) return false;
    const auto bytes = payload.subspan(body, static_cast<std::size_t>(*size));
    Value value;
    if (type->first >= 1 && type->first <= 6) {
      // Two's complement, big-endian, sign-extended from its first byte.
      std::uint64_t bits = bytes[0] & 0x80 ? ~std::uint64_t{0} : 0;
      for (std::uint8_t byte : bytes) bits = bits << 8 | byte;
      value.type = Value::Type::Integer;
      value.integer = static_cast<std::int64_t>(bits);
    } else if (type->first == 7) {
      std::uint64_t bits = 0;
      for (std::uint8_t byte : bytes) bits = bits << 8 | byte;
      value.type = Value::Type::Real;
      value.real = std::bit_cast<double>(bits);
    } else if (type->first == 8 || type->first == 9) {
      value.type = Value::Type::Integer;
      // Types 8 and 9 are the constants 0 and 1, with no body bytes. Type 0 is left as the default
      // Value.
      value.integer = type->first == 9;
    } else if (type->first >= 12) {
      // Odd types from 13 up are text and even ones are blobs. Either way the value views the
      // payload's bytes.
      value.type = type->first % 2 ? Value::Type::Text : Value::Type::Blob;
      value.bytes = bytes;
    }
    body += bytes.size();
    fields.push_back(value);
  }
  // The record is whole only when its fields take up exactly the rest of the payload.
  return body == payload.size();
}

}  // namespace varsk
