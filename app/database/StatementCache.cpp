/*
 * Wraps SQLite's C statement interface and caches prepared statements per connection. Statement
 * owns one prepared handle: it binds parameters without copying, steps rows, reads columns by
 * index or by name, and turns every failing return code into SQLite::Exception through fail.
 * StatementCache keys Statements by SQL text in a list ordered most recently used first, with a
 * hash index of iterators into that list. get either moves a hit to the front and resets it, or
 * prepares a new statement and drops the tail once over capacity. Callers hold statements by
 * shared_ptr, so an evicted or cleared statement stays usable until its last holder lets go.
 */
#include "app/database/StatementCache.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace varsk {

Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
  // The SQL is passed with its byte length, so it needs no terminating NUL.
  const int rc =
      sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
  // The throw below skips the destructor, so the handle is finalized and nulled here; finalizing a
  // null handle does nothing.
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    fail(rc);
  }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

void Statement::fail(int rc) const { throw SQLite::Exception(db_, rc); }

void Statement::bind(int index, long long number) {
  if (const int rc = sqlite3_bind_int64(statement_, index, number); rc != SQLITE_OK) fail(rc);
}

void Statement::bindText(int index, std::string_view text) {
  const int rc = sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                   SQLITE_STATIC);
  if (rc != SQLITE_OK) fail(rc);
}

void Statement::bindBlob(int index, const void* bytes, int size) {
  if (const int rc = sqlite3_bind_blob(statement_, index, bytes, size, SQLITE_STATIC);
      rc != SQLITE_OK)
    fail(rc);
}

void Statement::bindNull(int index) {
  if (const int rc = sqlite3_bind_null(statement_, index); rc != SQLITE_OK) fail(rc);
}

void Statement::clearBindings() { sqlite3_clear_bindings(statement_); }

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(statement_); }

void Statement::reset() { sqlite3_reset(statement_); }

// Codes other than ROW or DONE, such as SQLITE_BUSY or a constraint failure, throw through fail
// and never return.
bool Statement::step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(rc);
}

// The count comes from the connection: it is the change count of the most recently completed
// INSERT, UPDATE or DELETE on it.
int Statement::exec() {
  while (step()) {
  }
  return sqlite3_changes(db_);
}

int Statement::column(const char* name) const {
  const int count = sqlite3_column_count(statement_);
  // The name list is rebuilt whenever its size differs from the column count, and the remembered
  // pointers go with it because their indices refer to the old list. On the first call names_ is
  // empty, so a three-column result loads three names.
  if (names_.size() != static_cast<std::size_t>(count)) {
    names_.clear();
    asked_.clear();
    for (int i = 0; i < count; ++i) {
      const char* columnName = sqlite3_column_name(statement_, i);
      names_.emplace_back(columnName ? columnName : "");
    }
  }
  // The same address may hold another name by now: the name is compared all the same.
  for (const auto& [asked, index] : asked_)
    if (asked == name && names_[static_cast<std::size_t>(index)] == name) return index;
  // The first column with the name wins, so with two columns named "id" the lower index is
  // returned; that pointer is remembered for later rows.
  for (int i = 0; i < count; ++i) {
    if (names_[static_cast<std::size_t>(i)] == name) {
      asked_.emplace_back(name, i);
      return i;
    }
  }
  throw SQLite::Exception(std::string("no column ") + name);
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

long long Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

// column_text is called before column_bytes so that the count is of the UTF-8 text. The view
// points into SQLite's memory and lasts only until the next step, reset or finalize.
std::string_view Statement::text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  return text ? std::string_view(text, static_cast<std::size_t>(size)) : std::string_view();
}

const void* Statement::blob(int column, int& size) const {
  // A zero-length blob comes back as a null pointer with size 0.
  const void* bytes = sqlite3_column_blob(statement_, column);
  size = sqlite3_column_bytes(statement_, column);
  return bytes;
}

StatementCache::StatementCache(sqlite3* db, std::size_t capacity)
    : db_(db), capacity_(capacity == 0 ? 1 : capacity) {}

std::shared_ptr<Statement> StatementCache::get(const std::string& sql) {
  if (auto it = index_.find(sql); it != index_.end()) {
    // splice relinks the node without copying, so the iterators stored in index_ stay valid.
    entries_.splice(entries_.begin(), entries_, it->second);
    // Only the cursor is reset; the bindings of the last use remain.
    entries_.front().second->reset();
    return entries_.front().second;
  }
  // If preparing throws, nothing has been inserted and the cache is unchanged.
  auto statement = std::make_shared<Statement>(db_, sql);
  entries_.emplace_front(sql, statement);
  index_[sql] = entries_.begin();
  // With capacity 2 holding B and A, getting C gives C, B, A, and A is dropped from both the index
  // and the list.
  if (entries_.size() > capacity_) {
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
  return statement;
}

void StatementCache::clear() {
  // The index is emptied first, so it never holds iterators into a destroyed list.
  index_.clear();
  entries_.clear();
}

}  // namespace varsk
