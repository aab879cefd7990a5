#include "app/database/IntegrityCheck.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace varsk {

namespace {

using FileId = std::pair<std::uintmax_t, std::uintmax_t>;  // device, inode

bool sameFile(const std::filesystem::path& path, const FileId& id) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && FileId(st.st_dev, st.st_ino) == id;
}

// Set once the checker is gone at the program's end, when a late call finds nothing to ask.
std::atomic<bool> checkerGone{false};

class Checker {
 public:
  ~Checker() {
    checkerGone = true;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      if (current_) sqlite3_interrupt(current_);
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void schedule(const std::filesystem::path& path, const FileId& id) {
    std::lock_guard lock(mutex_);
    if (stopping_ || !seen_.insert(id).second) return;
    queue_.push_back({path, id, std::chrono::steady_clock::now() + IntegrityCheck::kDelay});
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    wake_.notify_all();
  }

  std::optional<std::string> takeDamage(const FileId& id) {
    if (!anyDamage_.load(std::memory_order_acquire)) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = damaged_.find(id);
    if (it == damaged_.end()) return std::nullopt;
    std::string found = std::move(it->second);
    damaged_.erase(it);
    anyDamage_.store(!damaged_.empty(), std::memory_order_release);
    return found;
  }

  void finishAll() {
    std::unique_lock lock(mutex_);
    ++hurry_;
    wake_.notify_all();
    done_.wait(lock, [&] { return stopping_ || (queue_.empty() && !busy_); });
    --hurry_;
  }

 private:
  struct Job {
    std::filesystem::path path;
    FileId id;
    std::chrono::steady_clock::time_point due;
  };

  void run() {
    // Below everything else the app does: the player never waits for it.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stopping_) return;
      if (queue_.empty()) {
        wake_.wait(lock);
        continue;
      }
      if (hurry_ == 0 && std::chrono::steady_clock::now() < queue_.front().due) {
        wake_.wait_until(lock, queue_.front().due);
        continue;
      }
      Job job = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      auto found = check(job);
      lock.lock();
      busy_ = false;
      if (found) {
        damaged_[job.id] = std::move(*found);
        anyDamage_.store(true, std::memory_order_release);
      }
      done_.notify_all();
    }
  }

  // The check's own read-only connection, so that the app's connections go on meanwhile.
  std::optional<std::string> check(const Job& job) {
    if (!sameFile(job.path, job.id)) return std::nullopt;  // replaced since: nothing to say
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(job.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return std::nullopt;
    }
    sqlite3_busy_timeout(db, 1000);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        sqlite3_close(db);
        return std::nullopt;
      }
      current_ = db;
    }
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
    {
      std::lock_guard lock(mutex_);
      current_ = nullptr;
    }
    sqlite3_close(db);
    // A verdict about a file put in its place meanwhile would be misread.
    if (found && !sameFile(job.path, job.id)) found.reset();
    return found;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::thread thread_;
  std::deque<Job> queue_;
  std::set<FileId> seen_;
  std::map<FileId, std::string> damaged_;
  std::atomic<bool> anyDamage_{false};
  sqlite3* current_ = nullptr;
  int hurry_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
};

Checker& checker() {
  static Checker instance;
  return instance;
}

}  // namespace

void IntegrityCheck::schedule(const std::filesystem::path& path, std::uintmax_t device,
                              std::uintmax_t inode) {
  if (!checkerGone) checker().schedule(path, {device, inode});
}

std::optional<std::string> IntegrityCheck::takeDamage(std::uintmax_t device, std::uintmax_t inode) {
  if (checkerGone) return std::nullopt;
  return checker().takeDamage({device, inode});
}

void IntegrityCheck::finishAll() {
  if (!checkerGone) checker().finishAll();
}

}  // namespace varsk
