#pragma once

// SQLite's reads of one database file counted: while a ReadCount lives, connections opened from
// then on, on any thread, go through a layer that counts each read of the file at the path given
// and of its journals (a page, or a header, a read). Connections opened before keep the plain file
// system.
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

#include "tests/support/SqliteShimVfs.h"

namespace dbtest {

class ReadCount {
 public:
  explicit ReadCount(const std::filesystem::path& file) {
    {
      std::lock_guard lock(watch().mutex);
      // As SQLite names it: absolute, links resolved.
      watch().path = std::filesystem::weakly_canonical(file).string();
    }
    watch().reads = 0;
    Shim::install();
  }
  ~ReadCount() { Shim::uninstall(); }
  ReadCount(const ReadCount&) = delete;
  ReadCount& operator=(const ReadCount&) = delete;

  long long reads() const { return watch().reads; }
  void reset() { watch().reads = 0; }

 private:
  struct Layer {
    struct Extra {
      bool watched = false;
    };
    static constexpr const char* kName = "counted-reads";
    static void patch(sqlite3_io_methods& methods) { methods.xRead = read; }
    static Extra opened(sqlite3_filename name, int) {
      std::lock_guard lock(watch().mutex);
      return {name && std::string(name).rfind(watch().path, 0) == 0};
    }
  };
  using Shim = testsupport::SqliteShimVfs<Layer>;

  // Lives as long as the program, as the layer does.
  struct Watch {
    std::mutex mutex;
    std::string path;
    std::atomic<long long> reads{0};
  };
  static Watch& watch() {
    static Watch* watch = new Watch;
    return *watch;
  }

  static int read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (Shim::extraOf(file).watched) ++watch().reads;
    return Shim::realMethods(file).xRead(file, buffer, amount, offset);
  }
};

}  // namespace dbtest
