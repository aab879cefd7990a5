#include "app/database/IntegrityCheck.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include "platform/foundation/BackgroundQueue.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

namespace varsk {

namespace {

using FileId = std::pair<std::uintmax_t, std::uintmax_t>;  // device, inode

bool sameFile(const std::filesystem::path& path, const FileId& id) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && FileId(st.st_dev, st.st_ino) == id;
}

// When and by which version the file was last found whole, as the connection reads it.
struct Record {
  double checkedAt = 0;
  std::string version;
};

std::optional<Record> readRecord(sqlite3* db) {
  const std::string sql = std::string("select checkedat, appversion from ") +
                          IntegrityCheck::kRecordTable + " where id = 1";
  sqlite3_stmt* statement = nullptr;
  std::optional<Record> record;
  // No table: never checked.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    const auto* version = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    record = Record{sqlite3_column_double(statement, 0), version ? version : ""};
  }
  sqlite3_finalize(statement);
  return record;
}

bool checkDue(sqlite3* db, double now) {
  const auto record = readRecord(db);
  if (!record || record->version != platform::Device::appShortVersion()) return true;
  const double maxAge = static_cast<double>(std::chrono::seconds(IntegrityCheck::kMaxAge).count());
  // A clock set far back would otherwise keep a verdict dated ahead of it forever.
  return std::abs(now - record->checkedAt) > maxAge;
}

// After a clean verdict; a failure leaves the file to be checked again at the next start.
void keepRecord(sqlite3* db, double checkedAt) {
  if (sqlite3_exec(db, IntegrityCheck::recordTableStatement().c_str(), nullptr, nullptr, nullptr) !=
      SQLITE_OK)
    return;
  const std::string sql = std::string("insert or replace into ") + IntegrityCheck::kRecordTable +
                          " (id, checkedat, appversion) values (1, ?, ?)";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
    const std::string version = platform::Device::appShortVersion();
    sqlite3_bind_double(statement, 1, checkedAt);
    sqlite3_bind_text(statement, 2, version.data(), static_cast<int>(version.size()),
                      SQLITE_TRANSIENT);
    sqlite3_step(statement);
  }
  sqlite3_finalize(statement);
}

// Runs on the background queue, with a connection of its own, so that the app's connections go
// on meanwhile. It writes only the verdict's record, and closes the file as the app's
// connections do, so that a run whose check closed the file last still leaves no log behind.
std::optional<std::string> checkFile(const std::filesystem::path& path, const FileId& id,
                                     double now, platform::BackgroundWork& line) {
  if (!sameFile(path, id)) return std::nullopt;  // replaced since: nothing to say
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return std::nullopt;
  }
  sqlite3_busy_timeout(db, 1000);
  // A check still going when the program ends is cut short.
  line.setInterrupt([db] { sqlite3_interrupt(db); });
  std::optional<std::string> found;
  bool whole = false;
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    std::string verdict = text ? text : "";
    // One line for the log.
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');
    if (verdict != "ok")
      found = verdict;
    else
      whole = true;
  } else if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) {
    found = sqlite3_errmsg(db);
  }
  sqlite3_finalize(statement);
  line.setInterrupt({});
  if (whole && !line.interrupted() && sameFile(path, id)) keepRecord(db, now);
  sqlite3_close(db);
  // A verdict about a file put in its place meanwhile would be misread.
  if (found && !sameFile(path, id)) found.reset();
  return found;
}

// Set once the checks' state is gone at the program's end, when a late call finds nothing.
bool checksGone = false;

// Main thread only.
class Checks {
 public:
  // By path too: a file made later in the run may have the inode of one deleted before it.
  using RunFile = std::pair<std::string, FileId>;

  ~Checks() { checksGone = true; }

  std::function<void(const std::filesystem::path&, std::uintmax_t, std::uintmax_t)> damageHandler;

  void opened(sqlite3* db, const std::filesystem::path& path, const FileId& id, bool fresh,
              bool leftBehind) {
    const RunFile file{path.string(), id};
    const bool firstOpen = opened_.insert(file).second;
    if (fresh || queued_.count(file)) return;
    const double now = platform::RunLoop::main().now();
    if (!(firstOpen && leftBehind) && !checkDue(db, now)) return;
    queued_.insert(file);
    auto delay =
        platform::ScopedTimer::scheduled(static_cast<double>(IntegrityCheck::kDelay.count()), false,
                                         [this, file](platform::Timer&) { start(file); });
    // Nothing the player does waits for it.
    delay->setHousekeeping(true);
    waiting_.push_back({path, id, std::move(delay)});
  }

  std::optional<std::string> takeDamage(const RunFile& file) {
    auto it = damaged_.find(file);
    if (it == damaged_.end()) return std::nullopt;
    std::string found = std::move(it->second);
    damaged_.erase(it);
    return found;
  }

  void finishAll() {
    while (!waiting_.empty()) start({waiting_.front().path.string(), waiting_.front().id});
    platform::finishBackground();
  }

 private:
  struct Waiting {
    std::filesystem::path path;
    FileId id;
    platform::ScopedTimer delay;
  };

  // Hands the file's check to the background queue, its delay over or cut short.
  void start(const RunFile& file) {
    const FileId id = file.second;
    auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& waiting) {
      return waiting.id == id && waiting.path.string() == file.first;
    });
    if (it == waiting_.end()) return;
    const std::filesystem::path path = std::move(it->path);
    waiting_.erase(it);
    const double now = platform::RunLoop::main().now();
    platform::dispatchBackground(
        [path, id, now](platform::BackgroundWork& line) { return checkFile(path, id, now, line); },
        [this, path, id](std::optional<std::string> found) {
          if (!found) return;
          damaged_[{path.string(), id}] = std::move(*found);
          if (damageHandler) damageHandler(path, id.first, id.second);
        });
  }

  std::set<RunFile> opened_;  // in this run
  std::set<RunFile> queued_;  // in this run
  std::deque<Waiting> waiting_;
  std::map<RunFile, std::string> damaged_;
};

Checks& checks() {
  // Made first, the main loop outlives the delays' timers at the program's end.
  platform::RunLoop::main();
  static Checks instance;
  return instance;
}

}  // namespace

std::string IntegrityCheck::recordTableStatement() {
  return std::string("create table if not exists ") + kRecordTable +
         "(id integer primary key, checkedat real not null, appversion text not null)";
}

void IntegrityCheck::opened(sqlite3* db, const std::filesystem::path& path, std::uintmax_t device,
                            std::uintmax_t inode, bool fresh, bool leftBehind) {
  if (!checksGone) checks().opened(db, path, {device, inode}, fresh, leftBehind);
}

std::optional<std::string> IntegrityCheck::takeDamage(const std::filesystem::path& path,
                                                      std::uintmax_t device, std::uintmax_t inode) {
  if (checksGone) return std::nullopt;
  return checks().takeDamage({path.string(), {device, inode}});
}

void IntegrityCheck::onDamage(
    std::function<void(const std::filesystem::path&, std::uintmax_t, std::uintmax_t)> handler) {
  if (!checksGone) checks().damageHandler = std::move(handler);
}

void IntegrityCheck::finishAll() {
  if (!checksGone) checks().finishAll();
}

}  // namespace varsk
