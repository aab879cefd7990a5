#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace varsk {

// Prepared statements of one connection kept by their SQL text for reuse, the least recently
// used dropped beyond `capacity` (bulk inserts make one text per row count). Statements must
// go before their connection: destroy or clear the cache first.
class StatementCache {
 public:
  explicit StatementCache(SQLite::Database& db, std::size_t capacity = 96);
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The statement for `sql`, reset and without bindings. Throws SQLite::Exception when the
  // text does not prepare. The caller resets it when done so that no read stays open.
  std::shared_ptr<SQLite::Statement> get(const std::string& sql);
  void clear();
  std::size_t size() const { return entries_.size(); }

 private:
  using Entry = std::pair<std::string, std::shared_ptr<SQLite::Statement>>;

  SQLite::Database& db_;
  std::size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace varsk
