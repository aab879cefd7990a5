#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace varsk {

// One prepared statement on SQLite's C interface: values bound where they lie, columns read in
// place. Failures throw SQLite::Exception with the connection's error, as SQLiteCpp's do.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void bind(int index, long long number);
  // The text and the bytes are not copied: they must outlive the statement's use.
  void bindText(int index, std::string_view text);
  void bindBlob(int index, const void* bytes, int size);
  void bindNull(int index);
  void clearBindings();
  int parameterCount() const;
  // Back to its first row; what a failed step reported is not thrown again.
  void reset();

  // The next row: true with one, false when there are no more.
  bool step();
  // Steps to the end; the rows it changed.
  int exec();

  // The column of that name; throws when there is none.
  int column(const char* name) const;
  bool isNull(int column) const;
  long long integer(int column) const;
  std::string_view text(int column) const;
  // The bytes, or null for a NULL or empty value.
  const void* blob(int column, int& size) const;

 private:
  [[noreturn]] void fail(int rc) const;
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
  // Column names in order, looked up by callers that name their columns; and the names
  // already asked for, by address, as callers ask with the same literals row after row.
  mutable std::vector<std::string> names_;
  mutable std::vector<std::pair<const char*, int>> asked_;
};

// Prepared statements of one connection kept by their SQL text for reuse, the least recently
// used dropped beyond `capacity` (bulk inserts make one text per row count). Statements must
// go before their connection: destroy or clear the cache first.
class StatementCache {
 public:
  explicit StatementCache(sqlite3* db, std::size_t capacity = 96);
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The statement for `sql`, reset, with whatever its last use bound: the caller binds every
  // parameter or clears them. Throws SQLite::Exception when the text does not prepare. The
  // caller resets it when done so that no read stays open.
  std::shared_ptr<Statement> get(const std::string& sql);
  void clear();
  std::size_t size() const { return entries_.size(); }

 private:
  using Entry = std::pair<std::string, std::shared_ptr<Statement>>;

  sqlite3* db_;
  std::size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace varsk
