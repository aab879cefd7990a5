#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct sqlite3;

namespace varsk {

// Whole-file damage checks of database files, run on the background queue (its one worker, at
// the lowest priority) some seconds after a file is opened, and only once in a while: a read of
// every page costs as much as the player's history is long, so a start pays it only when damage
// may have come in unseen. A file is checked when it was never checked (made by an earlier
// version), when another version of the app checked it last, when its last check is more than
// kMaxAge old, or when its last run ended without closing it (its journal was left behind);
// otherwise damage is found when a statement meets it. A clean verdict is kept in the file
// itself (table kRecordTable), so that the file carries it wherever it goes. Each file (device
// and inode) is checked at most once per run; a check still going when the program ends is
// interrupted. The verdicts come back to the main loop; connections ask for them before each
// call and set a damaged file aside as they do when a statement finds damage. Main thread only.
class IntegrityCheck {
 public:
  // Long enough to be past the first screen, on the platform clock; a run that ends sooner
  // checks nothing.
  static constexpr std::chrono::seconds kDelay{3};
  // How old a clean verdict may grow before the file is checked again.
  static constexpr std::chrono::hours kMaxAge{24 * 7};
  // One row: when (platform clock) and by which version of the app the file was last found
  // whole.
  static constexpr const char* kRecordTable = "integritycheck";
  static std::string recordTableStatement();

  // A connection `db` opened the file at `path`. Unless the open made it (`fresh`), queues its
  // check when one is due and it was not queued before in this run. `leftBehind`: the file's
  // journal or write-ahead log was there before the open, as the end of a run that did not close
  // it leaves it; it counts at the first open of the file in a run only, as the run's own
  // connections leave theirs while they are open.
  static void opened(sqlite3* db, const std::filesystem::path& path, std::uintmax_t device,
                     std::uintmax_t inode, bool fresh, bool leftBehind);
  // What a finished check found wrong with the file, if anything; said once, to the connection
  // that sets the file aside (the others then find it replaced).
  static std::optional<std::string> takeDamage(const std::filesystem::path& path,
                                               std::uintmax_t device, std::uintmax_t inode);
  // Told of each file a check found damaged as the verdict comes in, so that the file is dealt
  // with at once rather than at the next call.
  static void onDamage(std::function<void(const std::filesystem::path& path, std::uintmax_t device,
                                          std::uintmax_t inode)>
                           handler);
  // Runs the queued checks now, without their delay, and returns once they are done and their
  // verdicts are in (tests and benchmarks).
  static void finishAll();
};

}  // namespace varsk
