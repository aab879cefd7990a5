#include "app/database/SqliteConnection.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <system_error>
#include <utility>

#include "app/database/StatementCache.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace varsk {

namespace {

constexpr std::size_t kLoggedSqlLength = 60;

bool isCorruption(const SQLite::Exception& error) {
  const int code = error.getErrorCode() & 0xff;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// An unusable file is kept beside the database with a time suffix, as unreadable user defaults
// are, its journals with it; the service resends what a fresh database lacks.
void moveAside(const std::filesystem::path& path, const std::string& owner,
               const std::string& reason) {
  std::string suffix =
      ".corrupt-" + std::to_string(static_cast<long long>(platform::SystemClock().now()));
  std::error_code ec;
  // Never over one set aside before in the same second.
  for (int n = 2;; ++n) {
    auto taken = path;
    taken += suffix;
    if (!std::filesystem::exists(std::filesystem::symlink_status(taken, ec))) break;
    suffix = ".corrupt-" + std::to_string(static_cast<long long>(platform::SystemClock().now())) +
             "-" + std::to_string(n);
  }
  for (const char* extra : {"", "-journal", "-wal", "-shm"}) {
    auto from = path;
    from += extra;
    auto to = from;
    to += suffix;
    if (std::filesystem::exists(std::filesystem::symlink_status(from, ec)))
      std::filesystem::rename(from, to, ec);
  }
  platform::log(owner + ": unusable database (" + reason + ") moved aside with the suffix " +
                suffix);
}

// Kept as a phone app keeps its database: commits go to the write-ahead log, which is synced
// at checkpoints rather than at every commit. A process that dies keeps every commit; only a
// power cut may take back the last few, and never leaves the file damaged. A file that cannot
// take the log stays in its own mode and still works.
void useWriteAheadLog(SQLite::Database& db, const std::string& owner) {
  try {
    const std::string mode = db.execAndGet("PRAGMA journal_mode = WAL").getString();
    if (mode != "wal") {
      platform::log(owner + ": the database stays in journal mode " + mode);
      return;
    }
    db.exec("PRAGMA synchronous = NORMAL");
  } catch (const SQLite::Exception& error) {
    if (isCorruption(error)) throw;
    platform::log(owner + ": the database stays in its journal mode: " + error.what());
  }
}

// The database at `path`, checked; nothing with the reason when the file is unusable (not a
// file, not a database, damaged), an exception for any other failure.
std::unique_ptr<SQLite::Database> openChecked(const std::filesystem::path& path,
                                              const std::string& owner, std::string& unusable) {
  // Made private before SQLite opens it; its journals take the file's mode.
  if (!platform::createPrivateFile(path)) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)) &&
        !std::filesystem::is_regular_file(path, ec)) {
      unusable = "not a file";
      return nullptr;
    }
  }
  try {
    auto db = std::make_unique<SQLite::Database>(
        path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
        static_cast<int>(SqliteConnection::kBusyTimeout.count()));
    const std::string check = db->execAndGet("PRAGMA quick_check").getString();
    if (check == "ok") {
      useWriteAheadLog(*db, owner);
      return db;
    }
    unusable = check;
  } catch (const SQLite::Exception& error) {
    if (!isCorruption(error)) throw;
    unusable = error.what();
  }
  return nullptr;
}

}  // namespace

SqliteConnection::Value::Value(const std::optional<std::string>& text) {
  if (text) value_ = *text;
}

SqliteConnection::Value::Value(const std::optional<Blob>& bytes) {
  if (bytes) value_ = *bytes;
}

// Texts and blobs are bound without a copy: the values outlive the statement's step.
void SqliteConnection::Value::bindTo(SQLite::Statement& statement, int index) const {
  if (const auto* number = std::get_if<long long>(&value_)) {
    statement.bind(index, static_cast<int64_t>(*number));
  } else if (const auto* text = std::get_if<std::string>(&value_)) {
    statement.bindNoCopy(index, *text);
  } else if (const auto* bytes = std::get_if<Blob>(&value_)) {
    static const std::uint8_t kEmpty = 0;
    statement.bindNoCopy(index, bytes->empty() ? &kEmpty : bytes->data(),
                         static_cast<int>(bytes->size()));
  } else {
    statement.bind(index);
  }
}

bool SqliteConnection::Row::isNull(const char* column) const {
  return statement_.getColumn(column).isNull();
}

long long SqliteConnection::Row::integer(const char* column) const {
  return statement_.getColumn(column).getInt64();
}

std::string SqliteConnection::Row::text(const char* column) const {
  return optionalText(column).value_or(std::string());
}

std::optional<std::string> SqliteConnection::Row::optionalText(const char* column) const {
  SQLite::Column value = statement_.getColumn(column);
  if (value.isNull()) return std::nullopt;
  return value.getString();
}

std::optional<SqliteConnection::Blob> SqliteConnection::Row::blob(const char* column) const {
  SQLite::Column value = statement_.getColumn(column);
  if (value.isNull()) return std::nullopt;
  const auto* data = static_cast<const std::uint8_t*>(value.getBlob());
  const int size = value.getBytes();
  if (data == nullptr || size <= 0) return Blob();
  return Blob(data, data + size);
}

// A statement taken for one call, bound with its values; left reset and unbound however the
// call ends, so that no read stays open on the file.
class SqliteConnection::Use {
 public:
  Use(SqliteConnection& connection, const std::string& sql, const std::vector<Value>& values)
      : connection_(connection) {
    if (connection.inUse_.insert(sql).second) {
      sql_ = sql;
      statement_ = connection.statements_->get(sql);
    } else {
      statement_ = std::make_shared<SQLite::Statement>(*connection.db_, sql);
    }
    int index = 1;
    for (const Value& value : values) value.bindTo(*statement_, index++);
  }
  ~Use() {
    if (statement_) {
      statement_->tryReset();
      try {
        statement_->clearBindings();
      } catch (const SQLite::Exception&) {
      }
    }
    if (sql_) connection_.inUse_.erase(*sql_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  SQLite::Statement& operator*() { return *statement_; }
  SQLite::Statement* operator->() { return statement_.get(); }

 private:
  SqliteConnection& connection_;
  std::optional<std::string> sql_;  // set when the statement is the cached one
  std::shared_ptr<SQLite::Statement> statement_;
};

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::filesystem::path& path,
                                                         const Schema& schema, std::string owner) {
  std::unique_ptr<SqliteConnection> connection;
  try {
    std::string unusable;
    auto db = openChecked(path, owner, unusable);
    if (!db) {
      moveAside(path, owner, unusable);
      db = openChecked(path, owner, unusable);
    }
    if (!db) {
      platform::log(owner + ": opening the database failed: " + unusable);
      return nullptr;
    }
    connection.reset(new SqliteConnection(std::move(db), path, owner, schema));
  } catch (const SQLite::Exception& error) {
    platform::log(owner + ": opening the database failed: " + error.what());
    return nullptr;
  }
  if (schema && !schema(*connection)) {
    platform::log(owner + ": the database's tables could not be made");
    return nullptr;
  }
  return connection;
}

SqliteConnection::SqliteConnection(std::unique_ptr<SQLite::Database> db, std::filesystem::path path,
                                   std::string owner, Schema schema)
    : schema_(std::move(schema)),
      path_(std::move(path)),
      owner_(std::move(owner)),
      db_(std::move(db)),
      statements_(std::make_unique<StatementCache>(*db_)) {
  rememberFile();
}

SqliteConnection::~SqliteConnection() = default;

void SqliteConnection::logFailure(const std::string& what, const std::exception& error) {
  if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error);
      sqlite && isCorruption(*sqlite))
    damaged_ = true;
  platform::log(owner_ + ": " + what + " failed: " + error.what());
}

void SqliteConnection::rememberFile() {
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
}

bool SqliteConnection::fileReplaced() const {
  struct stat st {};
  return ::stat(path_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_;
}

bool SqliteConnection::ready() {
  if (!inUse_.empty() || transactions_ > 0) return db_ != nullptr;
  const bool replaced = fileReplaced();
  if (!damaged_ && !replaced && db_) return true;
  statements_.reset();
  db_.reset();
  try {
    std::string unusable = "a statement found it damaged";
    if (damaged_ && !replaced) moveAside(path_, owner_, unusable);
    db_ = openChecked(path_, owner_, unusable);
    if (!db_) {
      moveAside(path_, owner_, unusable);
      db_ = openChecked(path_, owner_, unusable);
    }
    if (!db_) {
      platform::log(owner_ + ": opening the database failed: " + unusable);
      return false;
    }
  } catch (const SQLite::Exception& error) {
    platform::log(owner_ + ": opening the database failed: " + error.what());
    return false;
  }
  statements_ = std::make_unique<StatementCache>(*db_);
  damaged_ = false;
  rememberFile();
  if (schema_ && !schema_(*this))
    platform::log(owner_ + ": the database's tables could not be made");
  return true;
}

bool SqliteConnection::execute(const std::string& sql, const std::vector<Value>& values) {
  if (!ready()) return false;
  try {
    Use statement(*this, sql, values);
    statement->exec();
    return true;
  } catch (const SQLite::Exception& error) {
    logFailure(sql.substr(0, kLoggedSqlLength), error);
    return false;
  }
}

bool SqliteConnection::select(const std::string& sql, const std::vector<Value>& values,
                              const std::function<void(const Row&)>& eachRow, std::size_t maxRows) {
  if (!ready()) return false;
  try {
    Use statement(*this, sql, values);
    const Row row(*statement);
    for (std::size_t rows = 0; rows < maxRows && statement->executeStep(); ++rows) eachRow(row);
    return true;
  } catch (const SQLite::Exception& error) {
    logFailure(sql.substr(0, kLoggedSqlLength), error);
    return false;
  }
}

std::optional<long long> SqliteConnection::selectInteger(const std::string& sql,
                                                         const std::vector<Value>& values) {
  std::optional<long long> result;
  if (!ready()) return result;
  try {
    Use statement(*this, sql, values);
    if (statement->executeStep()) result = statement->getColumn(0).getInt64();
  } catch (const SQLite::Exception& error) {
    logFailure(sql.substr(0, kLoggedSqlLength), error);
  }
  return result;
}

bool SqliteConnection::tableExists(const std::string& name) {
  return selectInteger("select count(*) from sqlite_master where type = 'table' and name = ?",
                       {name})
             .value_or(0) > 0;
}

bool SqliteConnection::transaction(const std::function<bool()>& work) {
  if (!ready()) return false;
  const int depth = ++transactions_;
  // Inside another transaction the work is a savepoint of it: undone alone when it fails,
  // written with the outer one.
  const std::string savepoint = "nested" + std::to_string(depth);
  // Rolls back however the work ends unless it was written.
  struct Open {
    SqliteConnection& connection;
    std::string rollback;
    ~Open() {
      --connection.transactions_;
      if (rollback.empty()) return;
      try {
        connection.db_->exec(rollback);
      } catch (const SQLite::Exception& error) {
        connection.logFailure("rolling back a transaction", error);
      }
    }
  } open{*this, {}};
  try {
    db_->exec(depth == 1 ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT " + savepoint);
    open.rollback = depth == 1 ? std::string("ROLLBACK")
                               : "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint;
    if (!work()) return false;
    db_->exec(depth == 1 ? std::string("COMMIT") : "RELEASE " + savepoint);
    open.rollback.clear();
    return true;
  } catch (const SQLite::Exception& error) {
    logFailure("a transaction", error);
    return false;
  }
}

}  // namespace varsk
