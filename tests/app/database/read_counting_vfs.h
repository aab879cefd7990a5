#pragma once

// SQLite's reads of one database file counted: while a ReadCount lives, connections opened from
// then on, on any thread, go through a layer that counts each read of the file at the path given
// and of its journals (a page, or a header, a read). Connections opened before keep the plain file
// system.
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace dbtest {

class ReadCount {
 public:
  explicit ReadCount(const std::filesystem::path& file) {
    {
      std::lock_guard lock(vfs().mutex);
      // As SQLite names it: absolute, links resolved.
      vfs().watched = std::filesystem::weakly_canonical(file).string();
    }
    vfs().reads = 0;
    sqlite3_vfs_register(&vfs().shim, 1);
  }
  ~ReadCount() { sqlite3_vfs_register(vfs().real, 1); }
  ReadCount(const ReadCount&) = delete;
  ReadCount& operator=(const ReadCount&) = delete;

  long long reads() const { return vfs().reads; }
  void reset() { vfs().reads = 0; }

 private:
  struct Extra {
    bool watched = false;
  };
  // Lives as long as the program: connections may outlive the object.
  struct Vfs {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    sqlite3_vfs shim = shimOf(real);
    std::mutex mutex;
    std::map<const sqlite3_io_methods*, sqlite3_io_methods> methods;
    std::map<const sqlite3_io_methods*, const sqlite3_io_methods*> realOf;
    std::string watched;
    std::atomic<long long> reads{0};
  };
  static Vfs& vfs() {
    static Vfs* vfs = new Vfs;
    return *vfs;
  }

  static int extraOffset(const sqlite3_vfs* real) { return (real->szOsFile + 7) / 8 * 8; }
  static Extra& extraOf(sqlite3_file* file) {
    return *reinterpret_cast<Extra*>(reinterpret_cast<char*>(file) + extraOffset(vfs().real));
  }

  static sqlite3_vfs shimOf(const sqlite3_vfs* real) {
    sqlite3_vfs shim = *real;
    shim.zName = "counted-reads";
    shim.szOsFile = extraOffset(real) + static_cast<int>(sizeof(Extra));
    shim.xOpen = open;
    return shim;
  }

  static int read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (extraOf(file).watched) ++vfs().reads;
    const sqlite3_io_methods* real;
    {
      std::lock_guard lock(vfs().mutex);
      real = vfs().realOf.at(file->pMethods);
    }
    return real->xRead(file, buffer, amount, offset);
  }

  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                  int* outFlags) {
    sqlite3_vfs* real = vfs().real;
    const int rc = real->xOpen(real, name, file, flags, outFlags);
    if (rc == SQLITE_OK && file->pMethods) {
      std::lock_guard lock(vfs().mutex);
      auto [it, added] = vfs().methods.try_emplace(file->pMethods, *file->pMethods);
      if (added) {
        vfs().realOf[&it->second] = file->pMethods;
        it->second.xRead = read;
      }
      file->pMethods = &it->second;
      const bool watched = name && std::string(name).rfind(vfs().watched, 0) == 0;
      new (&extraOf(file)) Extra{watched};
    }
    return rc;
  }
};

}  // namespace dbtest
