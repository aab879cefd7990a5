#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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
  // Reads that failed on the way: each a cell, or a page a table's interior page names, that did
  // not read, with whatever rows it held.
  long long failures = 0;
};

// Carries the rows on every page that still reads of a damaged database file into a new one.
// It reads the file's pages itself (PageReader), each page once, so that a damaged page costs
// its own rows and no others: first the leaves each table's root leads to, where the file's
// schema reads (through the interior pages that read), their rows into that table; then every
// other leaf of a table, each row into the one of the app's own tables whose shape it has (a row
// that fits none, or more than one, is left out). Rows keep their ids; a row found twice (a page
// and a stale copy of it) is taken once, from the page its table leads to. A page that a
// committed frame of the write-ahead log holds is read from the log; the pages of the free list
// are passed over.
//
// The damaged file is only read, never written. Each table of its schema is made in the new
// file from its own create statement, allowed to create that table alone and call no function;
// one that does more is left out, with its rows. The app's own tables are then made where they
// are missing, so that they are there after any salvage. Autoincrement counters are carried,
// so that new rows never take the ids of lost ones. The verdict table of the whole-file check
// is not carried: it spoke of the damaged file. Runs off the main thread, with a connection of
// its own to the new file.
class Salvage {
 public:
  struct Limits {
    // Of the damaged file, and of its log, at most this much is read.
    std::uintmax_t maxBytes = std::uintmax_t{256} << 20;
    // After this many failed reads the rest of the file is given up.
    long long maxFailures = 100000;
    // A row longer than this is left out: none of the app's comes near it.
    std::size_t maxRecordBytes = std::size_t{16} << 20;
  };

  // One of the app's own tables, by its create statement.
  struct Table {
    std::string name;
    std::string create;
  };

  // The new file, beside the database.
  static constexpr const char* kMadeSuffix = ".salvage";

  // Writes the new file at `made` (replacing what is there) from the file at `damaged`, and
  // syncs it. `appTables` are the app's own tables of the file. `line`, when given, stops it
  // early when the program ends: then nothing is made. Nothing is made either when there is
  // no file at `damaged`.
  static SalvageReport run(const std::filesystem::path& damaged, const std::filesystem::path& made,
                           const Limits& limits, const std::vector<Table>& appTables = {},
                           platform::BackgroundWork* line = nullptr);

  // Removes the file and its journals, where they are.
  static void discard(const std::filesystem::path& file);
};

}  // namespace varsk
