#include "app/database/Salvage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "app/database/IntegrityCheck.h"
#include "app/database/PageReader.h"
#include "platform/foundation/BackgroundQueue.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/OwnedFd.h"

namespace varsk {

namespace {

namespace fs = std::filesystem;

constexpr auto bigEndian = &PageReader::bigEndian;
using Value = PageReader::Value;
using Record = PageReader::Record;

constexpr std::size_t kHeaderSize = PageReader::kFileHeader;
constexpr char kMagic[16] = "SQLite format 3";
constexpr std::uint32_t kDefaultPageSize = 4096;
constexpr std::size_t kLogHeader = 32;
constexpr std::size_t kFrameHeader = 24;
constexpr std::uint32_t kLogMagic = 0x377f0682;  // checksums of little-endian words; +1 big
// A create statement longer than this is no table the app made.
constexpr std::size_t kMaxCreateLength = 64 * 1024;
constexpr std::size_t kMaxTables = 1000;

bool validPageSize(std::uint32_t size) {
  return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

bool readAt(int fd, std::span<std::uint8_t> into, std::uintmax_t offset) {
  while (!into.empty()) {
    const ssize_t n = ::pread(fd, into.data(), into.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into = into.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uintmax_t>(n);
  }
  return true;
}

bool syncFile(const fs::path& path) {
  platform::OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

// The regular file at `path`, opened to be read (a FIFO or a device is never waited on).
platform::OwnedFd openRegular(const fs::path& path) {
  platform::OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (fd.get() >= 0 && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) fd.reset();
  return fd;
}

// How much of the file `fd` may be read: no more than it holds, nor than is left of `budget`,
// which it takes. What lies past it is as lost as a cut tail.
std::uintmax_t takeBytes(int fd, std::uintmax_t& budget) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return 0;
  const std::uintmax_t bytes = std::min(static_cast<std::uintmax_t>(st.st_size), budget);
  budget -= bytes;
  return bytes;
}

// The smallest page size under which the first page's b-tree header, just after the file
// header, and its cell pointers fit: cells are packed from the page's end, so a smaller size
// leaves some pointer outside the page. Nothing when the page tells nothing.
std::optional<std::uint32_t> guessPageSize(int fd, std::uintmax_t readable) {
  std::vector<std::uint8_t> page(
      static_cast<std::size_t>(std::min<std::uintmax_t>(readable, 65536)));
  if (page.size() < kHeaderSize + 8 || !readAt(fd, page, 0)) return std::nullopt;
  const std::uint8_t kind = page[kHeaderSize];
  if (kind != 0x05 && kind != 0x0d) return std::nullopt;
  const std::size_t cells = bigEndian(page, kHeaderSize + 3, 2);
  const std::uint32_t contentStart = bigEndian(page, kHeaderSize + 5, 2);
  const std::size_t pointers = kHeaderSize + (kind == 0x05 ? 12 : 8);
  if (cells == 0 || pointers + 2 * cells > page.size()) return std::nullopt;
  std::uint32_t highest = contentStart == 0 ? 65535 : contentStart;
  for (std::size_t i = 0; i < cells; ++i)
    highest = std::max(highest, bigEndian(page, pointers + 2 * i, 2));
  for (std::uint32_t size = 512; size <= 65536; size *= 2)
    if (highest < size) return size;
  return std::nullopt;
}

// The write-ahead log's running checksum over `bytes`, in words of the log's byte order.
void logSum(std::span<const std::uint8_t> bytes, bool bigEndianWords, std::uint32_t& s0,
            std::uint32_t& s1) {
  auto word = [&](std::size_t at) {
    return bigEndianWords
               ? bigEndian(bytes, at, 4)
               : static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                            static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  };
  for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    s0 += word(at) + s1;
    s1 += word(at + 4) + s0;
  }
}

// The pages of a damaged file as its last committed transaction left them: from its write-ahead
// log where a committed frame holds the page, else from the file. Of the file, and then of its
// log, at most the budget is read, from their starts; a page or frame it cuts is not read.
class PagedFile {
 public:
  // False when there is no regular file at `path`.
  bool open(const fs::path& path, std::uintmax_t budget) {
    file_ = openRegular(path);
    if (file_.get() < 0) return false;
    fileBytes_ = takeBytes(file_.get(), budget);
    auto logPath = path;
    logPath += "-wal";
    log_ = openRegular(logPath);
    const std::uintmax_t logBytes = takeBytes(log_.get(), budget);

    std::array<std::uint8_t, kHeaderSize> header{};
    const bool intact = fileBytes_ >= kHeaderSize && readAt(file_.get(), header, 0) &&
                        std::memcmp(header.data(), kMagic, sizeof kMagic) == 0;
    std::uint32_t size = intact ? bigEndian(header, 16, 2) : 0;
    if (size == 1) size = 65536;
    std::array<std::uint8_t, kLogHeader> logHeader{};
    const bool logIntact = logBytes >= kLogHeader && readAt(log_.get(), logHeader, 0) &&
                           (bigEndian(logHeader, 0, 4) | 1) == (kLogMagic | 1);
    const std::uint32_t logSize = logIntact ? bigEndian(logHeader, 8, 4) : 0;
    if (!validPageSize(size)) size = validPageSize(logSize) ? logSize : 0;
    if (size == 0) size = guessPageSize(file_.get(), fileBytes_).value_or(kDefaultPageSize);
    pageSize_ = usable_ = size;
    // A file kept in the rollback journal has no log, whatever lies beside it.
    if (logIntact && logSize == size && (!intact || header[18] == 2 || header[19] == 2))
      indexLog(logHeader, logBytes);
    const std::uintmax_t filePages = fileBytes_ / size;
    std::uint32_t last = static_cast<std::uint32_t>(std::min<std::uintmax_t>(filePages, kMaxPage));
    for (const auto& [number, at] : frames_) last = std::max(last, number);
    // A log adds pages at the file's end without a gap, so no page lies past as many as the
    // file and its frames hold; a frame that names one far past them is none of the file's,
    // and what the walks keep per page stays within the bytes read.
    last = static_cast<std::uint32_t>(std::min<std::uintmax_t>(last, filePages + frames_.size()));
    pageCount_ = committedPages_ ? std::min(committedPages_, last) : last;

    // The rest of the header as the last transaction left it, from page 1 wherever it lies.
    std::vector<std::uint8_t> first(size);
    if (read(1, first) && std::memcmp(first.data(), kMagic, sizeof kMagic) == 0) {
      if (size - first[20] >= 480) usable_ = size - first[20];
      const std::uint32_t encoding = bigEndian(first, 56, 4);
      if (encoding >= SQLITE_UTF8 && encoding <= SQLITE_UTF16BE)
        encoding_ = static_cast<int>(encoding);
      freeList_ = bigEndian(first, 32, 4);
    }
    return true;
  }

  std::uint32_t pageSize() const { return pageSize_; }
  std::uint32_t usableSize() const { return usable_; }
  std::uint32_t pageCount() const { return pageCount_; }
  int encoding() const { return encoding_; }
  std::uint32_t freeListTrunk() const { return freeList_; }

  bool read(std::uint32_t number, std::span<std::uint8_t> into) const {
    if (number == 0 || into.size() != pageSize_) return false;
    if (const auto it = frames_.find(number); it != frames_.end())
      return readAt(log_.get(), into, it->second);
    const std::uintmax_t at = std::uintmax_t{number - 1} * pageSize_;
    return at + pageSize_ <= fileBytes_ && readAt(file_.get(), into, at);
  }

 private:
  // Pages past this are none of a file's.
  static constexpr std::uint32_t kMaxPage = 0x7ffffffe;

  // Where each page's last committed frame lies: the frames that carry the log's salt and whose
  // running checksum holds, up to the last that ends a transaction.
  void indexLog(std::span<const std::uint8_t> header, std::uintmax_t logBytes) {
    const bool bigEndianWords = bigEndian(header, 0, 4) & 1;
    std::uint32_t s0 = 0, s1 = 0;
    logSum(header.first(24), bigEndianWords, s0, s1);
    if (s0 != bigEndian(header, 24, 4) || s1 != bigEndian(header, 28, 4)) return;
    std::vector<std::uint8_t> frame(kFrameHeader + pageSize_);
    std::vector<std::pair<std::uint32_t, std::uintmax_t>> uncommitted;
    for (std::uintmax_t at = kLogHeader; at + frame.size() <= logBytes; at += frame.size()) {
      if (!readAt(log_.get(), frame, at)) break;
      const std::span<const std::uint8_t> bytes(frame);
      if (std::memcmp(&frame[8], &header[16], 8) != 0) break;
      logSum(bytes.first(8), bigEndianWords, s0, s1);
      logSum(bytes.subspan(kFrameHeader), bigEndianWords, s0, s1);
      if (s0 != bigEndian(bytes, 16, 4) || s1 != bigEndian(bytes, 20, 4)) break;
      const std::uint32_t number = bigEndian(bytes, 0, 4);
      if (number == 0 || number > kMaxPage) break;
      uncommitted.emplace_back(number, at + kFrameHeader);
      if (const std::uint32_t pages = bigEndian(bytes, 4, 4)) {
        for (const auto& [page, where] : uncommitted) frames_[page] = where;
        uncommitted.clear();
        committedPages_ = pages;
      }
    }
  }

  platform::OwnedFd file_, log_;
  std::uintmax_t fileBytes_ = 0;
  std::uint32_t pageSize_ = 0, usable_ = 0, pageCount_ = 0, freeList_ = 0;
  std::uint32_t committedPages_ = 0;
  int encoding_ = SQLITE_UTF8;
  std::unordered_map<std::uint32_t, std::uintmax_t> frames_;
};

class Connection {
 public:
  Connection() = default;
  ~Connection() { sqlite3_close_v2(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool open(const fs::path& path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) return false;
    // Whatever the damaged file's schema says, it calls no function that is not harmless.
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
  bool exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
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
  std::string text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? std::string(text,
                              static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string();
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

void bindValue(sqlite3_stmt* statement, int index, const Value& value, int encoding) {
  static const std::uint8_t kEmpty = 0;
  const auto* bytes = value.bytes.empty() ? &kEmpty : value.bytes.data();
  switch (value.type) {
    case Value::Type::Null:
      sqlite3_bind_null(statement, index);
      break;
    case Value::Type::Integer:
      sqlite3_bind_int64(statement, index, value.integer);
      break;
    case Value::Type::Real:
      sqlite3_bind_double(statement, index, value.real);
      break;
    case Value::Type::Text:
      sqlite3_bind_text64(statement, index, reinterpret_cast<const char*>(bytes),
                          value.bytes.size(), SQLITE_STATIC, static_cast<unsigned char>(encoding));
      break;
    case Value::Type::Blob:
      sqlite3_bind_blob64(statement, index, bytes, value.bytes.size(), SQLITE_STATIC);
      break;
  }
}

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

// A table's columns as its records hold them, in order; `rowid` the one that stands for the
// row's id, which a record holds as NULL. `types`: per column, the kinds of value (bits of
// Value::Type) that the app writes there.
struct Columns {
  std::vector<std::string> names;
  std::vector<std::uint8_t> types;
  std::optional<std::size_t> rowid;
};

constexpr std::uint8_t bit(Value::Type type) { return std::uint8_t{1} << static_cast<int>(type); }

// By the column's declared type, as SQLite gives it its affinity: a value the app binds comes
// back of the kind the affinity makes of it.
std::uint8_t typesOf(std::string declared, bool notNull) {
  std::transform(declared.begin(), declared.end(), declared.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  auto has = [&](const char* word) { return declared.find(word) != std::string::npos; };
  std::uint8_t types = notNull ? 0 : bit(Value::Type::Null);
  if (has("INT"))
    types |= bit(Value::Type::Integer);
  else if (has("CHAR") || has("CLOB") || has("TEXT"))
    types |= bit(Value::Type::Text);
  else if (has("BLOB") || declared.empty())
    types |= bit(Value::Type::Blob);
  else
    types |= bit(Value::Type::Real) | bit(Value::Type::Integer);
  return types;
}

// Nothing for a table with computed columns, whose records leave some of them out.
std::optional<Columns> columnsOf(sqlite3* db, const std::string& table) {
  Statement info(db, "select name, type, \"notnull\", pk, hidden from pragma_table_xinfo(?1)");
  if (!info) return std::nullopt;
  sqlite3_bind_text(info.get(), 1, table.c_str(), static_cast<int>(table.size()), SQLITE_STATIC);
  Columns columns;
  std::vector<std::pair<std::size_t, std::string>> keys;
  while (info.step() == SQLITE_ROW) {
    if (sqlite3_column_int(info.get(), 4) != 0) return std::nullopt;
    if (sqlite3_column_int(info.get(), 3) != 0)
      keys.emplace_back(columns.names.size(), info.text(1));
    columns.names.push_back(info.text(0));
    columns.types.push_back(typesOf(info.text(1), sqlite3_column_int(info.get(), 2) != 0));
  }
  if (columns.names.empty()) return std::nullopt;
  // The one key column declared INTEGER stands for the row's id.
  if (keys.size() == 1 && sqlite3_stricmp(keys[0].second.c_str(), "INTEGER") == 0) {
    columns.rowid = keys[0].first;
    columns.types[keys[0].first] = bit(Value::Type::Null);
  }
  return columns;
}

// A table of the new file that rows are written to, a record's fields filling its columns in
// order. A row the table already has (by id) stays as it is.
class Target {
 public:
  Target(sqlite3* db, const std::string& table, const Columns& columns) {
    std::string list, marks;
    int parameter = 1;
    for (std::size_t i = 0; i < columns.names.size(); ++i) {
      // The row's id is bound once, as the rowid.
      parameters_.push_back(i == columns.rowid ? 0 : ++parameter);
      if (i == columns.rowid) continue;
      list += ", " + identifier(columns.names[i]);
      marks += ", ?" + std::to_string(parameter);
    }
    insert_.emplace(db, "insert or ignore into " + identifier(table) + " (rowid" + list +
                            ") values (?1" + marks + ")");
  }

  bool usable() const { return static_cast<bool>(*insert_); }

  // False when the new file failed; a row the table refuses (a damaged value where one is
  // required, more fields than columns) is only left out.
  bool write(std::int64_t rowid, const Record& record, int encoding) {
    if (record.size() > parameters_.size()) return true;
    insert_->reset();
    sqlite3_bind_int64(insert_->get(), 1, rowid);
    for (std::size_t i = 0; i < record.size(); ++i)
      if (parameters_[i] != 0) bindValue(insert_->get(), parameters_[i], record[i], encoding);
    const int code = insert_->step() & 0xff;
    insert_->reset();
    return code == SQLITE_DONE || code == SQLITE_CONSTRAINT || code == SQLITE_MISMATCH ||
           code == SQLITE_TOOBIG || code == SQLITE_RANGE;
  }

 private:
  // Per column, the parameter its field is bound to.
  std::vector<int> parameters_;
  std::optional<Statement> insert_;
};

// One of the app's tables, known by the shape of its records: as many fields as it has
// columns, each of a kind the app writes there.
struct Shape {
  Target* target = nullptr;  // none: a table that is not carried
  Columns columns;
  std::optional<std::int64_t> onlyRowid;

  bool fits(std::int64_t rowid, const Record& record) const {
    if (record.size() != columns.types.size() || (onlyRowid && rowid != *onlyRowid)) return false;
    for (std::size_t i = 0; i < record.size(); ++i)
      if (!(columns.types[i] & bit(record[i].type))) return false;
    return true;
  }
};

// The counters of autoincrement tables, as sqlite_sequence holds them: a name and a number.
bool isCounter(const Record& record) {
  return record.size() == 2 && record[0].type == Value::Type::Text &&
         record[1].type == Value::Type::Integer;
}

// What the salvage carries from the damaged file's pages into the new file.
class Carry {
 public:
  Carry(sqlite3* made, const PagedFile& file, const Salvage::Limits& limits,
        platform::BackgroundWork* line)
      : made_(made),
        file_(file),
        line_(line),
        reader_(
            [this](std::uint32_t number, std::span<std::uint8_t> into) {
              return !interrupted() && file_.read(number, into);
            },
            file.pageSize(), file.usableSize(), file.pageCount(), limits.maxRecordBytes,
            limits.maxFailures) {}

  // False when the new file failed.
  bool run(const std::vector<Salvage::Table>& appTables) {
    for (const auto& table : schemaTables()) {
      if (stopped()) break;
      if (!createTable(made_, table.name, table.sql)) continue;
      auto columns = columnsOf(made_, table.name);
      if (!columns) {
        exec("drop table " + identifier(table.name));
        continue;
      }
      targets_.push_back(std::make_unique<Target>(made_, table.name, *columns));
      if (!targets_.back()->usable()) continue;
      Target& target = *targets_.back();
      reader_.walk(table.root, [&](std::uint32_t number, std::span<const std::uint8_t> page) {
        writeRows(number, page, [&](std::int64_t, const Record&) { return &target; });
      });
    }
    if (counterRoot_)
      reader_.walk(*counterRoot_, [this](std::uint32_t number, std::span<const std::uint8_t> page) {
        writeRows(number, page, [](std::int64_t, const Record&) -> Target* { return nullptr; });
      });
    for (const auto root : passedOver_) reader_.walk(root, [](auto, auto) {});
    makeAppTables(appTables);
    reader_.freePages(file_.freeListTrunk());
    // The leaves no walk reached: each row goes where its shape says.
    std::vector<std::uint8_t> page;
    for (std::uint32_t number = 1; number <= reader_.pageCount() && !stopped(); ++number) {
      if (reader_.taken(number) || !reader_.read(number, page) ||
          !PageReader::isTableLeaf(number, page))
        continue;
      writeRows(number, page, [this](std::int64_t rowid, const Record& record) {
        return shapeOf(rowid, record);
      });
    }
    carryCounters();
    return !writeFailed_;
  }

  long long failures() const { return reader_.failures(); }

 private:
  struct SchemaTable {
    std::string name, sql;
    std::uint32_t root;
  };

  bool interrupted() const { return line_ && line_->interrupted(); }
  bool stopped() const { return reader_.stopped() || writeFailed_ || interrupted(); }
  bool exec(const std::string& sql) {
    return sqlite3_exec(made_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  // A text of the damaged file, in UTF-8.
  std::string text(const Value& value) {
    if (file_.encoding() == SQLITE_UTF8)
      return std::string(reinterpret_cast<const char*>(value.bytes.data()), value.bytes.size());
    Statement convert(made_, "select ?1");
    if (!convert) return {};
    bindValue(convert.get(), 1, value, file_.encoding());
    return convert.step() == SQLITE_ROW ? convert.text(0) : std::string();
  }

  // The tables the damaged file's schema names, as far as it reads. The roots of SQLite's own
  // tables and of the check's verdicts are kept too: the counters are carried apart, the others
  // walked past, so that no leaf of theirs is taken for one of the app's.
  std::vector<SchemaTable> schemaTables() {
    std::vector<SchemaTable> tables;
    reader_.walk(1, [&](std::uint32_t number, std::span<const std::uint8_t> page) {
      reader_.rows(number, page, [&](std::int64_t, const Record& entry) {
        if (entry.size() < 5 || entry[0].type != Value::Type::Text ||
            entry[1].type != Value::Type::Text || entry[3].type != Value::Type::Integer ||
            entry[3].integer < 1 || entry[3].integer > reader_.pageCount() ||
            text(entry[0]) != "table")
          return;
        const auto root = static_cast<std::uint32_t>(entry[3].integer);
        const std::string name = text(entry[1]);
        if (name == "sqlite_sequence") {
          counterRoot_ = root;
        } else if (name.rfind("sqlite_", 0) == 0 || name == IntegrityCheck::kRecordTable) {
          passedOver_.push_back(root);
        } else if (entry[4].type == Value::Type::Text &&
                   entry[4].bytes.size() <= kMaxCreateLength && tables.size() < kMaxTables) {
          tables.push_back({name, text(entry[4]), root});
        }
      });
    });
    return tables;
  }

  // Where a table of the app's is missing from the new file, it is made from the app's own
  // statement; each is known by its shape, as is the check's table, which is not carried.
  void makeAppTables(const std::vector<Salvage::Table>& appTables) {
    Connection shapes;
    if (!shapes.open(":memory:", SQLITE_OPEN_READWRITE)) return;
    for (const auto& table : appTables) {
      if (!shapes.exec(table.create) || !makeIfMissing(table)) continue;
      auto columns = columnsOf(shapes.get(), table.name);
      if (!columns) continue;
      auto target = std::make_unique<Target>(made_, table.name, *columns);
      if (target->usable()) shapes_.push_back({target.get(), std::move(*columns), {}});
      targets_.push_back(std::move(target));
    }
    const std::string record = IntegrityCheck::kRecordTable;
    if (shapes.exec(IntegrityCheck::recordTableStatement()))
      if (auto columns = columnsOf(shapes.get(), record))
        shapes_.push_back({nullptr, std::move(*columns), 1});
  }

  bool makeIfMissing(const Salvage::Table& table) {
    Statement exists(made_, "select 1 from sqlite_master where type = 'table' and name = ?1");
    if (!exists) return false;
    sqlite3_bind_text(exists.get(), 1, table.name.c_str(), static_cast<int>(table.name.size()),
                      SQLITE_STATIC);
    if (exists.step() == SQLITE_ROW) return true;
    return exec(table.create);
  }

  // The one table of the app's whose shape the row has; none when it has none or several.
  Target* shapeOf(std::int64_t rowid, const Record& record) {
    const Shape* found = nullptr;
    for (const auto& shape : shapes_) {
      if (!shape.fits(rowid, record)) continue;
      if (found) return nullptr;
      found = &shape;
    }
    return found ? found->target : nullptr;
  }

  // Writes the rows of a leaf where `where` says; counters are kept for the end.
  template <typename Where>
  void writeRows(std::uint32_t number, std::span<const std::uint8_t> page, Where where) {
    reader_.rows(number, page, [&](std::int64_t rowid, const Record& record) {
      if (stopped()) return;
      if (Target* target = where(rowid, record)) {
        if (!target->write(rowid, record, file_.encoding())) {
          writeFailed_ = true;
          reader_.stop();
        }
      } else if (isCounter(record)) {
        auto& seq = counters_[text(record[0])];
        seq = std::max(seq, record[1].integer);
      }
    });
  }

  // New rows never take the id of a row that was in the damaged file, read or not.
  void carryCounters() {
    Statement raise(made_, "update sqlite_sequence set seq = ?2 where name = ?1 and seq < ?2");
    Statement add(made_,
                  "insert into sqlite_sequence (name, seq) select ?1, ?2 where exists (select 1 "
                  "from sqlite_master where type = 'table' and name = ?1) and not exists "
                  "(select 1 from sqlite_sequence where name = ?1)");
    if (!raise || !add) return;
    for (const auto& [name, seq] : counters_) {
      for (Statement* write : {&raise, &add}) {
        write->reset();
        sqlite3_bind_text(write->get(), 1, name.c_str(), static_cast<int>(name.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(write->get(), 2, seq);
        write->step();
      }
    }
  }

  sqlite3* made_;
  const PagedFile& file_;
  platform::BackgroundWork* line_;
  PageReader reader_;
  std::vector<std::unique_ptr<Target>> targets_;
  std::vector<Shape> shapes_;
  std::optional<std::uint32_t> counterRoot_;
  std::vector<std::uint32_t> passedOver_;
  std::map<std::string, std::int64_t> counters_;
  bool writeFailed_ = false;
};

}  // namespace

SalvageReport Salvage::run(const fs::path& damaged, const fs::path& made, const Limits& limits,
                           const std::vector<Table>& appTables, platform::BackgroundWork* line) {
  SalvageReport report;
  Salvage::discard(made);
  // The new file goes however this ends, unless it was made.
  struct Cleanup {
    const fs::path& made;
    const SalvageReport& report;
    ~Cleanup() {
      if (!report.made) Salvage::discard(made);
    }
  } cleanup{made, report};

  PagedFile file;
  if (!file.open(damaged, limits.maxBytes)) return report;
  Connection to;
  if (!platform::createPrivateFile(made) ||
      !to.open(made, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
    return report;
  // A scratch file until it is synced and put in place: no journal.
  to.exec("PRAGMA journal_mode = OFF");
  to.exec("PRAGMA synchronous = OFF");
  bool written = to.exec("BEGIN");
  if (written) {
    if (line) line->setInterrupt([&to] { sqlite3_interrupt(to.get()); });
    Carry carry(to.get(), file, limits, line);
    written = carry.run(appTables);
    report.failures = carry.failures();
    if (line) line->setInterrupt({});
  }
  if (written) {
    Statement tables(to.get(),
                     "select name from sqlite_master where type = 'table' and name != "
                     "'sqlite_sequence'");
    while (tables && tables.step() == SQLITE_ROW) {
      const std::string name = tables.text(0);
      Statement count(to.get(), "select count(*) from " + identifier(name));
      if (count && count.step() == SQLITE_ROW)
        report.rows[name] = sqlite3_column_int64(count.get(), 0);
    }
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
