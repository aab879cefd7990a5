#include "app/database/SqliteConnection.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <utility>

#include "app/database/StatementCache.h"
#include "platform/foundation/Log.h"

namespace varsk {

namespace {

constexpr std::size_t kLoggedSqlLength = 60;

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
                                                         const Schema& schema,
                                                         std::string owner) {
  std::unique_ptr<SqliteConnection> connection;
  try {
    auto db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                 static_cast<int>(kBusyTimeout.count()));
    connection.reset(new SqliteConnection(std::move(db), path, owner));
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

SqliteConnection::SqliteConnection(std::unique_ptr<SQLite::Database> db,
                                   std::filesystem::path path, std::string owner)
    : path_(std::move(path)),
      owner_(std::move(owner)),
      db_(std::move(db)),
      statements_(std::make_unique<StatementCache>(*db_)) {}

SqliteConnection::~SqliteConnection() = default;

void SqliteConnection::logFailure(const std::string& what, const std::exception& error) const {
  platform::log(owner_ + ": " + what + " failed: " + error.what());
}

bool SqliteConnection::execute(const std::string& sql, const std::vector<Value>& values) {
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
                              const std::function<void(const Row&)>& eachRow,
                              std::size_t maxRows) {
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
  try {
    SQLite::Transaction transaction(*db_);
    if (!work()) return false;  // the transaction rolls back as it goes
    transaction.commit();
    return true;
  } catch (const SQLite::Exception& error) {
    logFailure("a transaction", error);
    return false;
  }
}

}  // namespace varsk
