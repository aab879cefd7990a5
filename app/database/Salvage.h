#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace platform {
class BackgroundWork;
}  // namespace platform

namespace varsk {

// What a salvage carried from a damaged database file into a new one.
struct SalvageReport {
  // The new file was written; otherwise nothing could be made and there is no new file.
  bool made = false;
  // Rows carried, by table.
  std::map<std::string, long long> rows;
  // Reads that failed on the way: each a row or a stretch of rows left behind.
  long long failures = 0;
};

// Carries what still reads in a damaged database file into a new one: every table of the
// file's schema, row by row in rowid order, past rows and pages that no longer read. The
// library at hand has no recovery of its own, so this reads through SQL alone: rows under a
// damaged interior page, or in a damaged page lying between two others, cannot be reached.
//
// It works on a copy of the file (and of its write-ahead log), never on the file itself, which
// is kept as it is. In the copy, the header fields SQLite trusts before it reads a page are set
// right: a damaged header is rebuilt with its page size found from the first page, and the
// page count is always cleared, so that SQLite takes the size the file really has rather than
// what the header claims. Each table is made in the new file from its own create statement in
// the damaged file, allowed to create that table alone and call no function; one that does
// more is left out. Autoincrement counters are carried, so that new rows never take the ids of
// lost ones. The verdict table of the whole-file check is not carried: it spoke of the damaged
// file. Runs off the main thread, with connections of its own.
class Salvage {
 public:
  struct Limits {
    // Of the damaged file, and of its log, at most this much is read.
    std::uintmax_t maxBytes = std::uintmax_t{256} << 20;
    // After this many failed reads the rest of the file is given up.
    long long maxFailures = 100000;
  };

  // The copy of the damaged file read from, and the new file, beside the database.
  static constexpr const char* kCopySuffix = ".salvage-source";
  static constexpr const char* kMadeSuffix = ".salvage";

  // Writes the new file at `made` (replacing what is there) from the file at `damaged`, and
  // syncs it. `line`, when given, stops it early when the program ends: then nothing is made.
  static SalvageReport run(const std::filesystem::path& damaged, const std::filesystem::path& made,
                           const Limits& limits, platform::BackgroundWork* line = nullptr);

  // Removes the file and its journals, where they are.
  static void discard(const std::filesystem::path& file);
};

}  // namespace varsk
