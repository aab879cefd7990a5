#pragma once

// SQLite's syncs counted, and skipped at will, for a benchmark to set the real thing beside its
// floor on the same connection: while a SyncsOff lives, databases opened from then on use the
// default file system through a layer that counts every sync of a database file (the end of a
// checkpoint, with write-ahead logging) and of its log, and makes them no-ops while skip(true)
// holds (what a program run under eatmydata sees). Connections opened before keep their syncs.
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>

namespace bench {

class SyncsOff {
 public:
  SyncsOff() { sqlite3_vfs_register(&vfs().shim, 1); }
  ~SyncsOff() {
    skip(false);
    sqlite3_vfs_register(vfs().real, 1);
  }
  SyncsOff(const SyncsOff&) = delete;
  SyncsOff& operator=(const SyncsOff&) = delete;

  static void skip(bool off) { vfs().skipping = off; }
  // Syncs asked for since the program began, whether done or skipped.
  static std::uint64_t databaseSyncs() { return vfs().databaseSyncs; }
  static std::uint64_t logSyncs() { return vfs().logSyncs; }

 private:
  // What the layer keeps beside the real file's own state.
  struct Extra {
    bool database = false;
    bool log = false;
  };
  // Lives as long as the program: open connections may still use it.
  struct Vfs {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    sqlite3_vfs shim = shimOf(real);
    std::map<const sqlite3_io_methods*, sqlite3_io_methods> methods;
    std::map<const sqlite3_io_methods*, const sqlite3_io_methods*> realOf;
    std::mutex mutex;  // the integrity check opens files on a thread of its own
    std::atomic<bool> skipping{false};
    std::atomic<std::uint64_t> databaseSyncs{0};
    std::atomic<std::uint64_t> logSyncs{0};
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
    shim.zName = "counted-syncs";
    shim.szOsFile = extraOffset(real) + static_cast<int>(sizeof(Extra));
    shim.xOpen = open;
    shim.xDelete = remove;
    return shim;
  }

  static int sync(sqlite3_file* file, int flags) {
    const Extra& extra = extraOf(file);
    if (extra.database) ++vfs().databaseSyncs;
    if (extra.log) ++vfs().logSyncs;
    if (vfs().skipping) return SQLITE_OK;
    const sqlite3_io_methods* real;
    {
      std::lock_guard lock(vfs().mutex);
      real = vfs().realOf.at(file->pMethods);
    }
    return real->xSync(file, flags);
  }

  // The real file, with its methods swapped for a copy whose sync goes through the layer.
  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                  int* outFlags) {
    sqlite3_vfs* real = vfs().real;
    const int rc = real->xOpen(real, name, file, flags, outFlags);
    if (rc == SQLITE_OK && file->pMethods) {
      std::lock_guard lock(vfs().mutex);
      auto [it, added] = vfs().methods.try_emplace(file->pMethods, *file->pMethods);
      if (added) {
        vfs().realOf[&it->second] = file->pMethods;
        it->second.xSync = sync;
      }
      file->pMethods = &it->second;
      new (&extraOf(file))
          Extra{(flags & SQLITE_OPEN_MAIN_DB) != 0, (flags & SQLITE_OPEN_WAL) != 0};
    }
    return rc;
  }

  // Nor is the folder synced after a journal is deleted while syncs are skipped.
  static int remove(sqlite3_vfs*, const char* name, int syncDir) {
    return vfs().real->xDelete(vfs().real, name, vfs().skipping ? 0 : syncDir);
  }
};

}  // namespace bench
