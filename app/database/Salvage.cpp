#include "app/database/Salvage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "app/database/IntegrityCheck.h"
#include "platform/foundation/BackgroundQueue.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/OwnedFd.h"

namespace varsk {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeaderSize = 100;
constexpr char kMagic[16] = "SQLite format 3";
// Smaller than this, a file holds no page.
constexpr std::uintmax_t kSmallestPage = 512;
constexpr std::size_t kCopyChunk = 1 << 20;
// A create statement longer than this is no table the app made.
constexpr std::size_t kMaxCreateLength = 64 * 1024;
constexpr int kMaxTables = 1000;

std::uint32_t bigEndian(const std::uint8_t* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

void putBigEndian(std::uint8_t* bytes, int count, std::uint32_t value) {
  for (int i = count - 1; i >= 0; --i, value >>= 8) bytes[i] = static_cast<std::uint8_t>(value);
}

bool syncFile(const fs::path& path) {
  platform::OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

// Copies at most `budget` bytes of the regular file at `from` (a FIFO or a device is never
// waited on); what the budget leaves out is as lost as a cut tail. Nothing when `from` is
// missing or no regular file.
std::optional<std::uintmax_t> copyBounded(const fs::path& from, const fs::path& to,
                                          std::uintmax_t& budget, platform::BackgroundWork* line) {
  platform::OwnedFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (!platform::createPrivateFile(to)) return std::nullopt;
  platform::OwnedFd out(::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
  if (out.get() < 0) return std::nullopt;
  std::vector<char> buffer(kCopyChunk);
  std::uintmax_t copied = 0;
  while (budget > 0) {
    if (line && line->interrupted()) return std::nullopt;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uintmax_t>(buffer.size(), budget));
    const ssize_t n = ::read(in.get(), buffer.data(), want);
    if (n < 0 && errno == EINTR) continue;
    // A read error ends the copy where it stands: what came before it still counts.
    if (n <= 0) break;
    if (!platform::writeAll(out.get(), {buffer.data(), static_cast<std::size_t>(n)}))
      return std::nullopt;
    copied += static_cast<std::uintmax_t>(n);
    budget -= static_cast<std::uintmax_t>(n);
  }
  return copied;
}

bool validPageSize(std::uint32_t size) {
  return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// The smallest page size under which the first page's b-tree header, just after the file
// header, and its cell pointers fit: cells are packed from the page's end, so a smaller size
// leaves some pointer outside the page. The default when the page tells nothing.
std::uint32_t guessPageSize(int fd) {
  constexpr std::uint32_t kDefault = 4096;
  std::array<std::uint8_t, 65536> page{};
  const ssize_t n = ::pread(fd, page.data(), page.size(), 0);
  if (n < static_cast<ssize_t>(kHeaderSize + 8)) return kDefault;
  const std::uint8_t* btree = page.data() + kHeaderSize;
  if (btree[0] != 0x05 && btree[0] != 0x0d) return kDefault;
  const std::uint32_t cells = bigEndian(btree + 3, 2);
  const std::uint32_t contentStart = bigEndian(btree + 5, 2);
  const std::size_t pointers = kHeaderSize + (btree[0] == 0x05 ? 12 : 8);
  if (cells == 0 || pointers + 2 * cells > static_cast<std::size_t>(n)) return kDefault;
  std::uint32_t highest = contentStart == 0 ? 65535 : contentStart;
  for (std::uint32_t i = 0; i < cells; ++i)
    highest = std::max(highest, bigEndian(page.data() + pointers + 2 * i, 2));
  for (std::uint32_t size = 512; size <= 65536; size *= 2)
    if (highest < size) return size;
  return kDefault;
}

// Sets right, in the copy, what SQLite checks in the header before it reads a page. Where the
// magic text is gone the header is taken for lost and rebuilt from what a file of this app
// holds; otherwise only a page size that cannot be is found again. The page count is cleared
// either way. False when the copy holds no page.
bool repairHeader(const fs::path& copy, bool withLog) {
  platform::OwnedFd fd(::open(copy.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return false;
  if (static_cast<std::uintmax_t>(st.st_size) < kSmallestPage) return false;
  std::array<std::uint8_t, kHeaderSize> header{};
  if (::pread(fd.get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
    return false;
  const bool lost = std::memcmp(header.data(), kMagic, sizeof kMagic) != 0;
  std::uint32_t pageSize = bigEndian(&header[16], 2);
  if (pageSize == 1) pageSize = 65536;
  if (lost || !validPageSize(pageSize)) pageSize = guessPageSize(fd.get());
  if (lost) {
    std::memcpy(header.data(), kMagic, sizeof kMagic);
    header[18] = header[19] = withLog ? 2 : 1;  // versions: write-ahead log or rollback journal
    header[20] = 0;                             // reserved bytes at each page's end
    header[32] = header[33] = header[34] = header[35] = 0;  // no free-list
    header[36] = header[37] = header[38] = header[39] = 0;
    putBigEndian(&header[44], 4, 4);  // schema format
    putBigEndian(&header[52], 4, 0);  // no auto-vacuum
    putBigEndian(&header[56], 4, SQLITE_UTF8);
    putBigEndian(&header[64], 4, 0);
  }
  if (header[18] > 2 || header[19] > 2 || header[18] == 0 || header[19] == 0)
    header[18] = header[19] = withLog ? 2 : 1;
  putBigEndian(&header[16], 2, pageSize == 65536 ? 1 : pageSize);
  header[21] = 64;
  header[22] = 32;
  header[23] = 32;
  putBigEndian(&header[28], 4, 0);
  return ::pwrite(fd.get(), header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
}

class Connection {
 public:
  Connection() = default;
  ~Connection() { sqlite3_close_v2(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool open(const fs::path& path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) return false;
    // Whatever the file's schema says, it calls no function that is not harmless.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return true;
  }
  sqlite3* get() const { return db_; }
  bool close() {
    const bool closed = sqlite3_close(db_) == SQLITE_OK;
    if (closed) db_ = nullptr;
    return closed;
  }
  bool exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr) !=
        SQLITE_OK) {
      sqlite3_finalize(statement_);
      statement_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return statement_ != nullptr; }
  sqlite3_stmt* get() const { return statement_; }
  int step() { return sqlite3_step(statement_); }
  void reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

std::string identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool damaged(int rc) {
  const int code = rc & 0xff;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_ERROR ||
         code == SQLITE_MISMATCH || code == SQLITE_RANGE || code == SQLITE_TOOBIG;
}

struct Budget {
  long long left;
  long long used = 0;
  // One more failed read; false once there is none left to spend.
  bool spend() {
    ++used;
    return --left >= 0;
  }
};

// A create statement from the damaged file may create its own table and what SQLite makes
// with it (the index of a unique column, the autoincrement counters), and nothing else.
struct CreateGuard {
  std::string table;
  static int authorize(void* self, int action, const char* first, const char* second, const char*,
                       const char*) {
    const auto& guard = *static_cast<CreateGuard*>(self);
    const std::string_view a = first ? first : "", b = second ? second : "";
    switch (action) {
      case SQLITE_CREATE_TABLE:
        return a == guard.table || a == "sqlite_sequence" ? SQLITE_OK : SQLITE_DENY;
      case SQLITE_CREATE_INDEX:
        return b == guard.table && a.rfind("sqlite_autoindex_", 0) == 0 ? SQLITE_OK : SQLITE_DENY;
      case SQLITE_INSERT:
      case SQLITE_UPDATE:
      case SQLITE_READ:
        return a == "sqlite_master" || a == "sqlite_sequence" || a == guard.table ? SQLITE_OK
                                                                                  : SQLITE_DENY;
      default:
        return SQLITE_DENY;
    }
  }
};

bool createTable(sqlite3* made, const std::string& name, const std::string& sql) {
  CreateGuard guard{name};
  sqlite3_set_authorizer(made, &CreateGuard::authorize, &guard);
  Statement create(made, sql);
  const bool created = create && create.step() == SQLITE_DONE;
  sqlite3_set_authorizer(made, nullptr, nullptr);
  return created;
}

// The columns a row is written with, as the new table has them (computed ones are left out).
std::vector<std::string> columnsOf(sqlite3* db, const std::string& table) {
  std::vector<std::string> columns;
  Statement info(db, "select name, hidden from pragma_table_xinfo(?1)");
  if (!info) return columns;
  sqlite3_bind_text(info.get(), 1, table.c_str(), static_cast<int>(table.size()), SQLITE_STATIC);
  while (info.step() == SQLITE_ROW) {
    if (sqlite3_column_int(info.get(), 1) != 0) continue;
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
    if (name) columns.emplace_back(name);
  }
  return columns;
}

// Reads one table of the damaged copy in rowid order into the same table of the new file.
class TableCopy {
 public:
  TableCopy(sqlite3* from, sqlite3* to, const std::string& table, Budget& budget)
      : from_(from), to_(to), budget_(budget) {
    columns_ = columnsOf(to, table);
    if (columns_.empty()) return;
    std::string list, marks;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      list += ", " + identifier(columns_[i]);
      marks += ", ?" + std::to_string(i + 2);
    }
    // Read from the table itself: an index would give keys whose rows no longer read.
    const std::string name = identifier(table) + " not indexed";
    rows_.emplace(from,
                  "select rowid" + list + " from " + name + " where rowid > ?1 order by rowid");
    one_.emplace(from, "select rowid" + list + " from " + name + " where rowid = ?1");
    key_.emplace(from, "select rowid from " + name + " where rowid > ?1 order by rowid limit 1");
    insert_.emplace(to, "insert or ignore into " + identifier(table) + " (rowid" + list +
                            ") values (?1" + marks + ")");
  }

  // Rows carried.
  long long run() {
    if (!rows_ || !*rows_ || !*one_ || !*key_ || !*insert_) return 0;
    sqlite3_int64 after = std::numeric_limits<sqlite3_int64>::min();
    for (;;) {
      const int rc = copyFrom(after);
      if (rc == SQLITE_DONE || writeFailed_ || !damaged(rc) || !budget_.spend()) break;
      // The row after `after` does not read: its key alone may, when only its content is
      // damaged; else the page holding it does not, and the copy goes on past that page.
      const auto next = firstKeyAfter(after);
      if (stopped_) break;
      if (next && !*next) break;
      if (next && **next > after) {
        after = **next;
        continue;
      }
      auto past = pastUnreadable(after);
      if (!past) break;
      // The first key a seek past the damage reads from may itself lie beyond it.
      copyOne(*past);
      if (writeFailed_) break;
      after = *past;
    }
    return carried_;
  }

  // The new file refused a row for another reason than the row itself (a full disk).
  bool writeFailed() const { return writeFailed_; }

 private:
  // Copies the rows after `after`, moving it on; SQLITE_DONE at the table's end.
  int copyFrom(sqlite3_int64& after) {
    rows_->reset();
    sqlite3_bind_int64(rows_->get(), 1, after);
    int rc;
    while ((rc = rows_->step()) == SQLITE_ROW) {
      const sqlite3_int64 rowid = sqlite3_column_int64(rows_->get(), 0);
      // Keys out of order in a damaged page: never back.
      if (rowid <= after) continue;
      after = rowid;
      if (!write(*rows_)) break;
    }
    rows_->reset();
    return rc;
  }

  void copyOne(sqlite3_int64 key) {
    one_->reset();
    sqlite3_bind_int64(one_->get(), 1, key);
    if (one_->step() == SQLITE_ROW) write(*one_);
    one_->reset();
  }

  // Writes the row `read` stands on; false when the new file failed.
  bool write(Statement& read) {
    insert_->reset();
    for (int i = 0; i <= static_cast<int>(columns_.size()); ++i)
      sqlite3_bind_value(insert_->get(), i + 1, sqlite3_column_value(read.get(), i));
    const int written = insert_->step();
    insert_->reset();
    // A row the table refuses (a damaged value where one is required) is left out.
    if (written == SQLITE_DONE && sqlite3_changes(to_) > 0) ++carried_;
    if (written != SQLITE_DONE && (written & 0xff) != SQLITE_CONSTRAINT) writeFailed_ = true;
    return !writeFailed_;
  }

  // The first key after `after`: nothing when it does not read, an empty optional at the end.
  // A failure that is no damage (the program ending) stops the copy.
  std::optional<std::optional<sqlite3_int64>> firstKeyAfter(sqlite3_int64 after) {
    key_->reset();
    sqlite3_bind_int64(key_->get(), 1, after);
    const int rc = key_->step();
    std::optional<std::optional<sqlite3_int64>> found;
    if (rc == SQLITE_ROW)
      found = std::optional<sqlite3_int64>(sqlite3_column_int64(key_->get(), 0));
    else if (rc == SQLITE_DONE)
      found = std::optional<sqlite3_int64>();
    key_->reset();
    if (!found && !damaged(rc)) stopped_ = true;
    return found;
  }

  bool reads(sqlite3_int64 after) { return firstKeyAfter(after).has_value(); }

  // Past keys that do not read: seeks further on in doubling steps until one reads, then back
  // in halves to the first key it reads from; keys below zero, which the app never makes, are
  // passed over at once. Every failed seek is spent from the budget.
  std::optional<sqlite3_int64> pastUnreadable(sqlite3_int64 after) {
    using Unsigned = std::uint64_t;
    constexpr sqlite3_int64 kLast = std::numeric_limits<sqlite3_int64>::max();
    auto plus = [](sqlite3_int64 from, Unsigned step) {
      return static_cast<sqlite3_int64>(static_cast<Unsigned>(from) + step);
    };
    auto distance = [](sqlite3_int64 from, sqlite3_int64 to) {
      return static_cast<Unsigned>(to) - static_cast<Unsigned>(from);
    };
    sqlite3_int64 bad = after, good = 0;
    bool found = false;
    if (bad < -1) {
      if (reads(-1)) {
        good = -1;
        found = true;
      } else if (stopped_ || !budget_.spend()) {
        return std::nullopt;
      } else {
        bad = -1;
      }
    }
    for (Unsigned step = 1; !found; step *= 2) {
      if (distance(bad, kLast) <= step) return std::nullopt;
      const sqlite3_int64 probe = plus(bad, step);
      if (reads(probe)) {
        good = probe;
        found = true;
      } else if (stopped_ || !budget_.spend()) {
        return std::nullopt;
      } else {
        bad = probe;
      }
    }
    while (distance(bad, good) > 1) {
      const sqlite3_int64 middle = plus(bad, distance(bad, good) / 2);
      if (reads(middle)) {
        good = middle;
      } else if (stopped_ || !budget_.spend()) {
        return std::nullopt;
      } else {
        bad = middle;
      }
    }
    return good;
  }

  sqlite3* from_;
  sqlite3* to_;
  Budget& budget_;
  std::vector<std::string> columns_;
  std::optional<Statement> rows_, one_, key_, insert_;
  long long carried_ = 0;
  bool stopped_ = false;
  bool writeFailed_ = false;
};

struct TableSource {
  std::string name, sql;
};

// The tables the damaged file's schema names, as far as it reads.
std::vector<TableSource> tablesOf(sqlite3* from) {
  std::vector<TableSource> tables;
  Statement schema(from,
                   "select name, sql from sqlite_master where type = 'table' and name not like "
                   "'sqlite\\_%' escape '\\'");
  if (!schema) return tables;
  while (schema.step() == SQLITE_ROW && static_cast<int>(tables.size()) < kMaxTables) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 0));
    const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 1));
    const int sqlLength = sqlite3_column_bytes(schema.get(), 1);
    if (!name || !sql || static_cast<std::size_t>(sqlLength) > kMaxCreateLength) continue;
    if (std::string_view(name) == IntegrityCheck::kRecordTable) continue;
    tables.push_back({name, std::string(sql, static_cast<std::size_t>(sqlLength))});
  }
  return tables;
}

// New rows never take the id of a row that was in the damaged file, read or not.
void carryCounters(sqlite3* from, sqlite3* to) {
  Statement counters(from, "select name, seq from sqlite_sequence");
  Statement raise(to, "update sqlite_sequence set seq = ?2 where name = ?1 and seq < ?2");
  Statement add(to,
                "insert into sqlite_sequence (name, seq) select ?1, ?2 where exists (select 1 "
                "from sqlite_master where type = 'table' and name = ?1) and not exists (select "
                "1 from sqlite_sequence where name = ?1)");
  if (!counters || !raise || !add) return;
  while (counters.step() == SQLITE_ROW) {
    for (Statement* write : {&raise, &add}) {
      write->reset();
      sqlite3_bind_value(write->get(), 1, sqlite3_column_value(counters.get(), 0));
      sqlite3_bind_int64(write->get(), 2, sqlite3_column_int64(counters.get(), 1));
      write->step();
    }
  }
}

}  // namespace

SalvageReport Salvage::run(const fs::path& damaged, const fs::path& made, const Limits& limits,
                           platform::BackgroundWork* line) {
  SalvageReport report;
  auto copy = made;
  copy += kCopySuffix;
  Salvage::discard(copy);
  Salvage::discard(made);
  // The copy goes however this ends; the new file too unless it was made.
  struct Cleanup {
    const fs::path& copy;
    const fs::path& made;
    const SalvageReport& report;
    ~Cleanup() {
      Salvage::discard(copy);
      if (!report.made) Salvage::discard(made);
    }
  } cleanup{copy, made, report};

  std::uintmax_t budget = limits.maxBytes;
  if (!copyBounded(damaged, copy, budget, line)) return report;
  auto log = damaged;
  log += "-wal";
  auto copyLog = copy;
  copyLog += "-wal";
  const bool withLog = copyBounded(log, copyLog, budget, line).value_or(0) > 0;
  if (line && line->interrupted()) return report;

  Connection to;
  if (!platform::createPrivateFile(made) ||
      !to.open(made, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
    return report;
  // A scratch file until it is synced and put in place: no journal.
  to.exec("PRAGMA journal_mode = OFF");
  to.exec("PRAGMA synchronous = OFF");
  bool written = to.exec("BEGIN");
  Connection from;
  if (written && repairHeader(copy, withLog) && from.open(copy, SQLITE_OPEN_READWRITE)) {
    // Schema entries that no longer parse are passed over rather than failing every read.
    from.exec("PRAGMA writable_schema = ON");
    if (line)
      line->setInterrupt([&from, &to] {
        sqlite3_interrupt(from.get());
        sqlite3_interrupt(to.get());
      });
    Budget failures{limits.maxFailures};
    for (const auto& table : tablesOf(from.get())) {
      if (line && line->interrupted()) break;
      if (!createTable(to.get(), table.name, table.sql)) continue;
      TableCopy rows(from.get(), to.get(), table.name, failures);
      report.rows[table.name] = rows.run();
      if (rows.writeFailed()) written = false;
      if (!written || failures.left < 0) break;
    }
    carryCounters(from.get(), to.get());
    report.failures = failures.used;
    if (line) line->setInterrupt({});
  }
  written = written && to.exec("COMMIT") && to.close() && syncFile(made);
  report.made = written && !(line && line->interrupted());
  if (!report.made) report.rows.clear();
  return report;
}

void Salvage::discard(const fs::path& file) {
  std::error_code ec;
  for (const char* extra : {"", "-journal", "-wal", "-shm"}) {
    auto with = file;
    with += extra;
    fs::remove(with, ec);
  }
}

}  // namespace varsk
