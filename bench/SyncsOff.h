#pragma once

// SQLite with its syncs off, for a benchmark to set beside the real thing: while a SyncsOff
// lives, databases opened from then on use the default file system with every sync a no-op
// (what a program run under eatmydata sees); they keep it for as long as they stay open.
// Connections opened before keep their syncs.
#include <sqlite3.h>

#include <map>

namespace bench {

class SyncsOff {
 public:
  SyncsOff() { sqlite3_vfs_register(&vfs().shim, 1); }
  ~SyncsOff() { sqlite3_vfs_register(vfs().real, 1); }
  SyncsOff(const SyncsOff&) = delete;
  SyncsOff& operator=(const SyncsOff&) = delete;

 private:
  // Lives as long as the program: open connections may still use it.
  struct Vfs {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    sqlite3_vfs shim = shimOf(real);
    std::map<const sqlite3_io_methods*, sqlite3_io_methods> methods;
  };
  static Vfs& vfs() {
    static Vfs* vfs = new Vfs;
    return *vfs;
  }

  static sqlite3_vfs shimOf(const sqlite3_vfs* real) {
    sqlite3_vfs shim = *real;
    shim.zName = "nosync";
    shim.xOpen = open;
    shim.xDelete = remove;
    return shim;
  }

  static int noSync(sqlite3_file*, int) { return SQLITE_OK; }

  // The real file, with its methods swapped for a copy whose sync does nothing.
  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                  int* outFlags) {
    sqlite3_vfs* real = vfs().real;
    const int rc = real->xOpen(real, name, file, flags, outFlags);
    if (rc == SQLITE_OK && file->pMethods) {
      auto [it, added] = vfs().methods.try_emplace(file->pMethods, *file->pMethods);
      if (added) it->second.xSync = noSync;
      file->pMethods = &it->second;
    }
    return rc;
  }

  // Nor is the folder synced after a journal is deleted.
  static int remove(sqlite3_vfs*, const char* name, int) {
    return vfs().real->xDelete(vfs().real, name, 0);
  }
};

}  // namespace bench
