#include "app/database/StatementCache.h"

namespace varsk {

StatementCache::StatementCache(SQLite::Database& db, std::size_t capacity)
    : db_(db), capacity_(capacity == 0 ? 1 : capacity) {}

std::shared_ptr<SQLite::Statement> StatementCache::get(const std::string& sql) {
  if (auto it = index_.find(sql); it != index_.end()) {
    entries_.splice(entries_.begin(), entries_, it->second);
    auto& statement = *entries_.front().second;
    statement.tryReset();
    statement.clearBindings();
    return entries_.front().second;
  }
  auto statement = std::make_shared<SQLite::Statement>(db_, sql);
  entries_.emplace_front(sql, statement);
  index_[sql] = entries_.begin();
  if (entries_.size() > capacity_) {
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
  return statement;
}

void StatementCache::clear() {
  index_.clear();
  entries_.clear();
}

}  // namespace varsk
