#pragma once

// SQLite's syncs counted, and skipped at will, for a benchmark to set the real thing beside its
// floor on the same connection: while a SyncsOff lives, databases opened from then on use the
// default file system through a layer that counts every sync of a database file (the end of a
// checkpoint, with write-ahead logging) and of its log, and makes them no-ops while skip(true)
// holds (what a program run under eatmydata sees). Connections opened before keep their syncs.
#include <sqlite3.h>

#include <atomic>
#include <cstdint>

#include "tests/support/SqliteShimVfs.h"

namespace bench {

class SyncsOff {
 public:
  SyncsOff() { Shim::install(); }
  ~SyncsOff() {
    skip(false);
    Shim::uninstall();
  }
  SyncsOff(const SyncsOff&) = delete;
  SyncsOff& operator=(const SyncsOff&) = delete;

  static void skip(bool off) { counts().skipping = off; }
  // Syncs asked for since the program began, whether done or skipped.
  static std::uint64_t databaseSyncs() { return counts().databaseSyncs; }
  static std::uint64_t logSyncs() { return counts().logSyncs; }

 private:
  struct Layer {
    // What the layer keeps beside the real file's own state.
    struct Extra {
      bool database = false;
      bool log = false;
    };
    static constexpr const char* kName = "counted-syncs";
    static void patch(sqlite3_io_methods& methods) { methods.xSync = sync; }
    static void adjust(sqlite3_vfs& shim) { shim.xDelete = remove; }
    static Extra opened(sqlite3_filename, int flags) {
      return {(flags & SQLITE_OPEN_MAIN_DB) != 0, (flags & SQLITE_OPEN_WAL) != 0};
    }
  };
  using Shim = testsupport::SqliteShimVfs<Layer>;

  // Lives as long as the program, as the layer does.
  struct Counts {
    std::atomic<bool> skipping{false};
    std::atomic<std::uint64_t> databaseSyncs{0};
    std::atomic<std::uint64_t> logSyncs{0};
  };
  static Counts& counts() {
    static Counts* counts = new Counts;
    return *counts;
  }

  static int sync(sqlite3_file* file, int flags) {
    const auto& extra = Shim::extraOf(file);
    if (extra.database) ++counts().databaseSyncs;
    if (extra.log) ++counts().logSyncs;
    if (counts().skipping) return SQLITE_OK;
    return Shim::realMethods(file).xSync(file, flags);
  }

  // Nor is the folder synced after a journal is deleted while syncs are skipped.
  static int remove(sqlite3_vfs*, const char* name, int syncDir) {
    sqlite3_vfs* real = Shim::real();
    return real->xDelete(real, name, counts().skipping ? 0 : syncDir);
  }
};

}  // namespace bench
