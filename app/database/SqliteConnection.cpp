#include "app/database/SqliteConnection.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <system_error>
#include <tuple>
#include <utility>

#include "app/database/IntegrityCheck.h"
#include "app/database/Salvage.h"
#include "app/database/StatementCache.h"
#include "app/kit/Notifications.h"
#include "platform/foundation/BackgroundQueue.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

namespace varsk {

namespace {

constexpr std::size_t kLoggedSqlLength = 60;
// Salvages of one file in a run, after which a damaged file is only moved aside.
constexpr int kMaxSalvages = 3;

bool isCorruption(const SQLite::Exception& error) {
  const int code = error.getErrorCode() & 0xff;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// A full disk shows as SQLITE_FULL where SQLite writes pages, and as an I/O error with the
// system's ENOSPC where it grows its shared-memory index or opens a file.
bool lacksSpace(const SQLite::Exception& error, sqlite3* db) {
  const int code = error.getErrorCode() & 0xff;
  if (code == SQLITE_FULL) return true;
  if (code != SQLITE_IOERR && code != SQLITE_CANTOPEN) return false;
  const int system = db ? sqlite3_system_errno(db) : 0;
  return system == ENOSPC || system == EDQUOT;
}

bool nonEmptyFile(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return !ec && size > 0;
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
  platform::log(owner + ": unusable database (" + platform::loggable(reason) +
                ") moved aside with the suffix " + suffix);
}

using FileId = std::pair<std::uintmax_t, std::uintmax_t>;  // device, inode

std::optional<FileId> fileAt(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileId(st.st_dev, st.st_ino);
}

// A file being salvaged, by its path.
struct Salvaging {
  FileId damaged;
  std::string owner, reason;
};

// The connections of the program and the salvages going on. Main thread only.
struct Registry {
  ~Registry() { gone = true; }
  std::vector<SqliteConnection*> connections;
  std::map<std::string, Salvaging> salvages;
  // Salvages by path in this run: a file that keeps coming back damaged is only moved aside.
  std::map<std::string, int> salvaged;
  static inline bool gone = false;
};

Registry& files() {
  static Registry instance;
  return instance;
}

std::filesystem::path madePath(const std::filesystem::path& path) {
  auto made = path;
  made += Salvage::kMadeSuffix;
  return made;
}

// Back on the main loop: the damaged file goes aside and the new one takes its place, unless
// the file was replaced or removed meanwhile (the store deleted), which the new one then must
// not bring back.
void finishSalvage(const std::filesystem::path& path, const SalvageReport& report) {
  if (Registry::gone) return;
  auto& state = files();
  const auto it = state.salvages.find(path.string());
  if (it == state.salvages.end()) return;
  const Salvaging salvaging = it->second;
  state.salvages.erase(it);
  if (fileAt(path) != salvaging.damaged) {
    Salvage::discard(madePath(path));
    platform::log(salvaging.owner + ": the damaged database was replaced while it was salvaged");
    return;
  }
  moveAside(path, salvaging.owner, salvaging.reason);
  std::error_code ec;
  if (report.made) std::filesystem::rename(madePath(path), path, ec);
  if (!report.made || ec) {
    Salvage::discard(madePath(path));
    platform::log(salvaging.owner + ": nothing could be salvaged from the damaged database");
  }
  platform::Json rows = platform::Json::object();
  std::string counts;
  if (report.made && !ec) {
    for (const auto& [table, count] : report.rows) {
      rows[table] = count;
      counts +=
          (counts.empty() ? " " : ", ") + platform::loggable(table) + " " + std::to_string(count);
    }
  }
  platform::log(salvaging.owner + ": rows salvaged from the damaged database:" +
                (counts.empty() ? std::string(" none") : counts) + "; " +
                std::to_string(report.failures) + " reads failed");
  platform::NotificationCenter::defaultCenter().post(
      notifications::kStoreSalvaged,
      platform::Json{{"file", path.filename().string()}, {"rows", std::move(rows)}});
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
    // Without room for the log's index nothing can be read either.
    if (isCorruption(error) || lacksSpace(error, db.getHandle())) throw;
    platform::log(owner +
                  ": the database stays in its journal mode: " + platform::loggable(error.what()));
  }
}

}  // namespace

SqliteConnection::Value::Value(const std::optional<std::string>& text) {
  if (text) value_ = *text;
}

SqliteConnection::Value::Value(const std::optional<Blob>& bytes) {
  if (bytes) value_ = *bytes;
}

// Texts and blobs are bound without a copy: the values outlive the statement's step.
void SqliteConnection::Value::bindTo(Binder& binder) const {
  if (const auto* number = std::get_if<long long>(&value_)) {
    binder.integer(*number);
  } else if (const auto* view = std::get_if<const std::string*>(&value_)) {
    binder.text(**view);
  } else if (const auto* text = std::get_if<std::string>(&value_)) {
    binder.text(*text);
  } else if (const auto* bytes = std::get_if<Blob>(&value_)) {
    binder.blob(*bytes);
  } else {
    binder.null();
  }
}

void SqliteConnection::Binder::integer(long long number) { statement_.bind(next_++, number); }

void SqliteConnection::Binder::text(std::string_view text) { statement_.bindText(next_++, text); }

void SqliteConnection::Binder::blob(const Blob& bytes) {
  static const std::uint8_t kEmpty = 0;
  statement_.bindBlob(next_++, bytes.empty() ? &kEmpty : bytes.data(),
                      static_cast<int>(bytes.size()));
}

void SqliteConnection::Binder::null() { statement_.bindNull(next_++); }

bool SqliteConnection::Row::isNull(const char* column) const {
  return statement_.isNull(statement_.column(column));
}

long long SqliteConnection::Row::integer(const char* column) const {
  return statement_.integer(statement_.column(column));
}

std::string SqliteConnection::Row::text(const char* column) const {
  return std::string(statement_.text(statement_.column(column)));
}

std::optional<std::string> SqliteConnection::Row::optionalText(const char* column) const {
  const int index = statement_.column(column);
  if (statement_.isNull(index)) return std::nullopt;
  return std::string(statement_.text(index));
}

std::optional<SqliteConnection::Blob> SqliteConnection::Row::blob(const char* column) const {
  const int index = statement_.column(column);
  if (statement_.isNull(index)) return std::nullopt;
  int size = 0;
  const auto* data = static_cast<const std::uint8_t*>(statement_.blob(index, size));
  if (data == nullptr || size <= 0) return Blob();
  return Blob(data, data + size);
}

// A statement taken for one call, bound with its values; left reset however the call ends, so
// that no read stays open on the file. Every parameter is bound afresh, or the bindings cleared
// first, so that texts bound in place by an earlier call are never read again.
class SqliteConnection::Use {
 public:
  Use(SqliteConnection& connection, const std::string& sql, const std::vector<Value>& values)
      : Use(connection, sql) {
    bindAll([&values](Binder& binder) {
      for (const Value& value : values) value.bindTo(binder);
    });
  }
  Use(SqliteConnection& connection, const std::string& sql,
      const std::function<void(Binder&)>& bind)
      : Use(connection, sql) {
    bindAll(bind);
  }
  ~Use() {
    if (statement_) statement_->reset();
    if (sql_) std::erase(connection_.inUse_, sql_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  Statement& operator*() { return *statement_; }
  Statement* operator->() { return statement_.get(); }

 private:
  // Constructed once this returns: a binding that throws still has the statement put back.
  Use(SqliteConnection& connection, const std::string& sql) : connection_(connection) {
    auto& inUse = connection.inUse_;
    if (std::none_of(inUse.begin(), inUse.end(),
                     [&](const std::string* text) { return *text == sql; })) {
      // Marked in use once it prepared: a text that does not prepare leaves no mark behind.
      statement_ = connection.statements_->get(sql);
      inUse.push_back(&sql);
      sql_ = &sql;
    } else {
      statement_ = std::make_shared<Statement>(connection.db_->getHandle(), sql);
    }
  }
  template <typename Bind>
  void bindAll(const Bind& bind) {
    Binder binder(*statement_);
    bind(binder);
    if (binder.bound() < statement_->parameterCount()) {
      // What the values leave out reads as NULL, not as an earlier call's value.
      statement_->clearBindings();
      Binder again(*statement_);
      bind(again);
    }
  }

  SqliteConnection& connection_;
  const std::string* sql_ = nullptr;  // set when the statement is the cached one
  std::shared_ptr<Statement> statement_;
};

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::filesystem::path& path,
                                                         const Schema& schema, std::string owner,
                                                         bool* lackedSpace) {
  std::unique_ptr<SqliteConnection> connection(
      new SqliteConnection(path, std::move(owner), schema));
  const bool opened = connection->reopen();
  if (lackedSpace) *lackedSpace = !opened && connection->outOfSpace_;
  // A file being salvaged is opened when the salvage ends.
  if (!opened && !connection->salvaging()) return nullptr;
  return connection;
}

SqliteConnection::SqliteConnection(std::filesystem::path path, std::string owner, Schema schema)
    : schema_(std::move(schema)), path_(std::move(path)), owner_(std::move(owner)) {
  static const bool toldOfDamage = [] {
    IntegrityCheck::onDamage(&SqliteConnection::checkFoundDamage);
    return true;
  }();
  (void)toldOfDamage;
  files().connections.push_back(this);
}

void SqliteConnection::checkFoundDamage(const std::filesystem::path& path, std::uintmax_t device,
                                        std::uintmax_t inode) {
  if (Registry::gone) return;
  for (SqliteConnection* connection : files().connections) {
    if (connection->db_ && connection->path_ == path && connection->device_ == device &&
        connection->inode_ == inode && !connection->amidCall()) {
      connection->ready();
      return;
    }
  }
}

SqliteConnection::~SqliteConnection() {
  if (!Registry::gone) std::erase(files().connections, this);
}

void SqliteConnection::logFailure(const std::string& what, const std::exception& error) {
  if (const auto* sqlite = dynamic_cast<const SQLite::Exception*>(&error)) {
    if (isCorruption(*sqlite) && !damage_) damage_ = "a statement found it damaged";
    if (lacksSpace(*sqlite, db_ ? db_->getHandle() : nullptr)) {
      // A full disk fails every write until space returns: once in the log is enough.
      if (outOfSpace_) return;
      outOfSpace_ = true;
    }
  }
  platform::log(owner_ + ": " + what + " failed: " + platform::loggable(error.what()));
}

void SqliteConnection::rememberFile() {
  if (const auto file = fileAt(path_)) std::tie(device_, inode_) = *file;
}

bool SqliteConnection::fileReplaced() const { return fileAt(path_) != FileId(device_, inode_); }

bool SqliteConnection::amidCall() const {
  return !inUse_.empty() || transactions_ > 0 || buildingSchema_;
}

bool SqliteConnection::salvaging() const {
  return !Registry::gone && files().salvages.count(path_.string()) > 0;
}

void SqliteConnection::close() {
  statements_.reset();
  db_.reset();
  damage_.reset();
}

bool SqliteConnection::setAside(const std::string& reason) {
  if (fileAt(path_) && !Registry::gone && files().salvaged[path_.string()] < kMaxSalvages &&
      nonEmptyFile(path_)) {
    startSalvage(reason);
    return true;
  }
  moveAside(path_, owner_, reason);
  return false;
}

// Every connection to the file closes first, so that the last one's close writes its
// write-ahead log into the file before the file is copied, and none writes to it while it is.
void SqliteConnection::startSalvage(const std::string& reason) {
  auto& state = files();
  const auto file = fileAt(path_);
  if (!file) return;
  state.salvages[path_.string()] = Salvaging{*file, owner_, reason};
  ++state.salvaged[path_.string()];
  for (SqliteConnection* connection : state.connections) {
    // One amid a call closes at its next call.
    if (connection->path_ == path_ && !connection->amidCall()) connection->close();
  }
  platform::log(owner_ + ": damaged database (" + platform::loggable(reason) + ") being salvaged");
  const std::filesystem::path path = path_;
  platform::dispatchBackground(
      [path, tables = tablesOfFile()](platform::BackgroundWork& line) {
        return Salvage::run(path, madePath(path), Salvage::Limits(), tables, &line);
      },
      [path](SalvageReport report) { finishSalvage(path, report); });
}

std::vector<SqliteConnection::Table> SqliteConnection::tablesOfFile() const {
  std::vector<Table> tables;
  for (const SqliteConnection* connection : files().connections) {
    if (connection->path_ != path_) continue;
    for (const auto* list : {&connection->schema_.tables, &connection->schema_.others})
      for (const Table& table : *list)
        if (std::none_of(tables.begin(), tables.end(),
                         [&](const Table& known) { return known.name == table.name; }))
          tables.push_back(table);
  }
  return tables;
}

bool SqliteConnection::makeSchema() {
  for (const Table& table : schema_.tables)
    if (!tableExists(table.name) && !execute(table.create)) return false;
  return !schema_.more || schema_.more(*this);
}

bool SqliteConnection::ready() {
  if (amidCall()) return db_ != nullptr;
  if (salvaging()) {
    close();
    return false;
  }
  if (db_ && !damage_) {
    if (auto found = IntegrityCheck::takeDamage(path_, device_, inode_)) {
      damage_ = "a check found it damaged: " + *found;
    } else if (!fileReplaced()) {
      return true;
    }
  }
  return reopen();
}

// The database at the path; nothing with the reason when the file is unusable (not a file, not
// a database, damaged), an exception for any other failure. `fresh`: nothing was in the file.
// `leftBehind`: its journal or write-ahead log was there before the open.
std::unique_ptr<SQLite::Database> SqliteConnection::openFile(std::string& unusable, bool& fresh,
                                                             bool& leftBehind) {
  fresh = !nonEmptyFile(path_);
  leftBehind = false;
  std::error_code ec;
  for (const char* journal : {"-wal", "-journal"}) {
    auto file = path_;
    file += journal;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) leftBehind = true;
  }
  // Made private before SQLite opens it; its journals take the file's mode.
  if (!platform::createPrivateFile(path_)) {
    if (std::filesystem::exists(std::filesystem::symlink_status(path_, ec)) &&
        !std::filesystem::is_regular_file(path_, ec)) {
      unusable = "not a file";
      return nullptr;
    }
  }
  std::unique_ptr<SQLite::Database> db;
  try {
    db = std::make_unique<SQLite::Database>(path_, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                            static_cast<int>(kBusyTimeout.count()));
    useWriteAheadLog(*db, owner_);
    return db;
  } catch (const SQLite::Exception& error) {
    if (isCorruption(error)) {
      unusable = error.what();
      return nullptr;
    }
    if (lacksSpace(error, db ? db->getHandle() : nullptr)) outOfSpace_ = true;
    throw;
  }
}

bool SqliteConnection::reopen() {
  statements_.reset();
  db_.reset();
  if (salvaging()) return false;
  if (damage_ && !fileReplaced()) {
    const std::string reason = *damage_;
    damage_.reset();
    if (setAside(reason)) return false;
  }
  damage_.reset();
  std::string unusable;
  // A second time when the first file proves unusable: then on a fresh one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool fresh = false, leftBehind = false;
    try {
      db_ = openFile(unusable, fresh, leftBehind);
    } catch (const SQLite::Exception& error) {
      platform::log(owner_ + ": opening the database failed: " + platform::loggable(error.what()));
      return false;
    }
    if (db_) {
      statements_ = std::make_unique<StatementCache>(db_->getHandle());
      rememberFile();
      buildingSchema_ = true;
      const bool made = makeSchema();
      buildingSchema_ = false;
      if (made && !damage_) {
        IntegrityCheck::opened(db_->getHandle(), path_, device_, inode_, fresh, leftBehind);
        return true;
      }
      statements_.reset();
      db_.reset();
      if (!damage_) {
        platform::log(owner_ + ": the database's tables could not be made");
        return false;
      }
      // The schema's own reads found damage: the file goes aside for a fresh one.
      unusable = "a statement found it damaged";
      damage_.reset();
    }
    if (attempt == 0 && setAside(unusable)) return false;
  }
  platform::log(owner_ + ": opening the database failed: " + platform::loggable(unusable));
  return false;
}

bool SqliteConnection::transactionLost() {
  return transactions_ > 0 && db_ && sqlite3_get_autocommit(db_->getHandle()) != 0;
}

bool SqliteConnection::execute(const std::string& sql, const std::vector<Value>& values) {
  return executeBound(sql, [&values](Binder& binder) {
    for (const Value& value : values) value.bindTo(binder);
  });
}

bool SqliteConnection::executeBound(const std::string& sql,
                                    const std::function<void(Binder&)>& bind) {
  if (!ready() || transactionLost()) return false;
  try {
    Use statement(*this, sql, bind);
    // Rows written outside a transaction show that there is room again.
    if (statement->exec() > 0 && transactions_ == 0) outOfSpace_ = false;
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
    for (std::size_t rows = 0; rows < maxRows && statement->step(); ++rows) eachRow(row);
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
    if (statement->step()) result = statement->integer(0);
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
  if (!ready() || transactionLost()) return false;
  const int depth = ++transactions_;
  // Inside another transaction the work is a savepoint of it: undone alone when it fails,
  // written with the outer one.
  const std::string savepoint = "nested" + std::to_string(depth);
  // Rolls back however the work ends unless it was written, or SQLite undid it already.
  struct Open {
    SqliteConnection& connection;
    std::string rollback;
    ~Open() {
      if (!rollback.empty() && !connection.transactionLost()) {
        try {
          connection.db_->exec(rollback);
        } catch (const SQLite::Exception& error) {
          connection.logFailure("rolling back a transaction", error);
        }
      }
      --connection.transactions_;
    }
  } open{*this, {}};
  try {
    // Begun and ended by statements kept prepared, as every other statement is.
    static const std::string kBegin = "BEGIN IMMEDIATE", kCommit = "COMMIT";
    Use(*this, depth == 1 ? kBegin : "SAVEPOINT " + savepoint, std::vector<Value>())->exec();
    open.rollback = depth == 1 ? std::string("ROLLBACK")
                               : "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint;
    if (!work() || transactionLost()) return false;
    Use(*this, depth == 1 ? kCommit : "RELEASE " + savepoint, std::vector<Value>())->exec();
    open.rollback.clear();
    if (depth == 1) outOfSpace_ = false;
    return true;
  } catch (const SQLite::Exception& error) {
    logFailure("a transaction", error);
    return false;
  }
}

}  // namespace varsk
