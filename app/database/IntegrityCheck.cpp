#include "app/database/IntegrityCheck.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include "platform/foundation/BackgroundQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

namespace varsk {

namespace {

using FileId = std::pair<std::uintmax_t, std::uintmax_t>;  // device, inode

bool sameFile(const std::filesystem::path& path, const FileId& id) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && FileId(st.st_dev, st.st_ino) == id;
}

// Runs on the background queue, with a read-only connection of its own, so that the app's
// connections go on meanwhile.
std::optional<std::string> checkFile(const std::filesystem::path& path, const FileId& id,
                                     platform::BackgroundWork& line) {
  if (!sameFile(path, id)) return std::nullopt;  // replaced since: nothing to say
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return std::nullopt;
  }
  sqlite3_busy_timeout(db, 1000);
  // A check still going when the program ends is cut short.
  line.setInterrupt([db] { sqlite3_interrupt(db); });
  std::optional<std::string> found;
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    std::string verdict = text ? text : "";
    // One line for the log.
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');
    if (verdict != "ok") found = verdict;
  } else if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB) {
    found = sqlite3_errmsg(db);
  }
  sqlite3_finalize(statement);
  line.setInterrupt({});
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
  ~Checks() { checksGone = true; }

  void schedule(const std::filesystem::path& path, const FileId& id) {
    if (!seen_.insert(id).second) return;
    auto delay = platform::ScopedTimer::scheduled(
        static_cast<double>(IntegrityCheck::kDelay.count()), false,
        [this, id](platform::Timer&) { start(id); });
    // Nothing the player does waits for it.
    delay->setHousekeeping(true);
    waiting_.push_back({path, id, std::move(delay)});
  }

  std::optional<std::string> takeDamage(const FileId& id) {
    auto it = damaged_.find(id);
    if (it == damaged_.end()) return std::nullopt;
    std::string found = std::move(it->second);
    damaged_.erase(it);
    return found;
  }

  void finishAll() {
    while (!waiting_.empty()) start(waiting_.front().id);
    platform::finishBackground();
  }

 private:
  struct Waiting {
    std::filesystem::path path;
    FileId id;
    platform::ScopedTimer delay;
  };

  // Hands the file's check to the background queue, its delay over or cut short.
  void start(FileId id) {
    auto it = std::find_if(waiting_.begin(), waiting_.end(),
                           [&](const Waiting& file) { return file.id == id; });
    if (it == waiting_.end()) return;
    const std::filesystem::path path = std::move(it->path);
    waiting_.erase(it);
    platform::dispatchBackground(
        [path, id](platform::BackgroundWork& line) { return checkFile(path, id, line); },
        [this, id](std::optional<std::string> found) {
          if (found) damaged_[id] = std::move(*found);
        });
  }

  std::set<FileId> seen_;
  std::deque<Waiting> waiting_;
  std::map<FileId, std::string> damaged_;
};

Checks& checks() {
  // Made first, the main loop outlives the delays' timers at the program's end.
  platform::RunLoop::main();
  static Checks instance;
  return instance;
}

}  // namespace

void IntegrityCheck::schedule(const std::filesystem::path& path, std::uintmax_t device,
                              std::uintmax_t inode) {
  if (!checksGone) checks().schedule(path, {device, inode});
}

std::optional<std::string> IntegrityCheck::takeDamage(std::uintmax_t device, std::uintmax_t inode) {
  if (checksGone) return std::nullopt;
  return checks().takeDamage({device, inode});
}

void IntegrityCheck::finishAll() {
  if (!checksGone) checks().finishAll();
}

}  // namespace varsk
