#pragma once

// SQLite on a file system with no space left, while a FullDisk lives: databases opened from
// then on fail every write with SQLITE_FULL and cannot size their shared-memory index (an I/O
// error with ENOSPC), as the unix file layer reports them on a full disk. Reads of what is
// there still work. Connections opened before keep the real file system.
#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "im/IMFMDBTool.h"

namespace imtest {

// A full disk for a store already open: its file is capped at the pages it has, and `send` adds
// a message until the store holds one in memory. makeRoom lifts the cap.
inline void fillTheDisk(varsk::IMFMDBTool& store, const std::function<void()>& send) {
  auto* connection = store.connection();
  const long long pages = connection->selectInteger("pragma page_count").value_or(0);
  connection->selectInteger("pragma max_page_count = " + std::to_string(pages));
  for (int i = 0; store.unsavedCount() == 0; ++i) {
    ASSERT_LT(i, 400) << "the capped file kept taking messages";
    send();
  }
}
inline void makeRoom(varsk::IMFMDBTool& store) {
  store.connection()->selectInteger("pragma max_page_count = 1000000");
}

class FullDisk {
 public:
  FullDisk() { sqlite3_vfs_register(&vfs().shim, 1); }
  ~FullDisk() { sqlite3_vfs_register(vfs().real, 1); }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  // Lives as long as the program: connections may outlive the object.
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
    shim.zName = "full-disk";
    shim.xOpen = open;
    shim.xGetLastError = lastError;
    return shim;
  }

  static int lastError(sqlite3_vfs*, int, char*) { return ENOSPC; }
  static int write(sqlite3_file*, const void*, int, sqlite3_int64) {
    errno = ENOSPC;
    return SQLITE_FULL;
  }
  static int truncate(sqlite3_file*, sqlite3_int64) {
    errno = ENOSPC;
    return SQLITE_FULL;
  }
  static int shmMap(sqlite3_file*, int, int, int, void volatile**) {
    errno = ENOSPC;
    return SQLITE_IOERR_SHMSIZE;
  }

  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                  int* outFlags) {
    sqlite3_vfs* real = vfs().real;
    const int rc = real->xOpen(real, name, file, flags, outFlags);
    if (rc == SQLITE_OK && file->pMethods) {
      auto [it, added] = vfs().methods.try_emplace(file->pMethods, *file->pMethods);
      if (added) {
        it->second.xWrite = write;
        it->second.xTruncate = truncate;
        if (it->second.iVersion >= 2) it->second.xShmMap = shmMap;
      }
      file->pMethods = &it->second;
    }
    return rc;
  }
};

}  // namespace imtest
