#pragma once

// A layer over SQLite's default file system, for tests and benchmarks that watch what SQLite
// does with its files. A file opened through it keeps the real file's state and methods, the
// methods swapped for a copy that `Layer::patch` adjusts, and beside them room of the layer's
// own (`Layer::Extra`, made by `Layer::opened`). `Layer` also names the layer (`kName`) and may
// adjust the layer's own entry points (`Layer::adjust`). The layer lives as long as the
// program: connections may outlive whoever put it in place.
#include <sqlite3.h>

#include <map>
#include <mutex>
#include <new>

namespace testsupport {

template <class Layer>
class SqliteShimVfs {
 public:
  using Extra = typename Layer::Extra;

  // Files opened from now on, on any thread, go through the layer; those open keep theirs.
  static void install() { sqlite3_vfs_register(&state().shim, 1); }
  static void uninstall() { sqlite3_vfs_register(state().real, 1); }

  static sqlite3_vfs* real() { return state().real; }
  static Extra& extraOf(sqlite3_file* file) {
    return *reinterpret_cast<Extra*>(reinterpret_cast<char*>(file) + extraOffset(state().real));
  }
  // The real file's methods, behind the copy a file of the layer uses.
  static const sqlite3_io_methods& realMethods(sqlite3_file* file) {
    std::lock_guard lock(state().mutex);
    return *state().realOf.at(file->pMethods);
  }

 private:
  struct State {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    sqlite3_vfs shim = shimOf(real);
    std::mutex mutex;  // files are opened on any thread
    std::map<const sqlite3_io_methods*, sqlite3_io_methods> copies;
    std::map<const sqlite3_io_methods*, const sqlite3_io_methods*> realOf;
  };
  static State& state() {
    static State* state = new State;
    return *state;
  }

  static int extraOffset(const sqlite3_vfs* real) { return (real->szOsFile + 7) / 8 * 8; }

  static sqlite3_vfs shimOf(const sqlite3_vfs* real) {
    sqlite3_vfs shim = *real;
    shim.zName = Layer::kName;
    shim.szOsFile = extraOffset(real) + static_cast<int>(sizeof(Extra));
    shim.xOpen = open;
    if constexpr (requires { Layer::adjust(shim); }) Layer::adjust(shim);
    return shim;
  }

  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                  int* outFlags) {
    sqlite3_vfs* real = state().real;
    const int rc = real->xOpen(real, name, file, flags, outFlags);
    if (rc == SQLITE_OK && file->pMethods) {
      {
        std::lock_guard lock(state().mutex);
        auto [it, added] = state().copies.try_emplace(file->pMethods, *file->pMethods);
        if (added) {
          state().realOf[&it->second] = file->pMethods;
          Layer::patch(it->second);
        }
        file->pMethods = &it->second;
      }
      new (&extraOf(file)) Extra(Layer::opened(name, flags));
    }
    return rc;
  }
};

}  // namespace testsupport
