#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace varsk {

// Whole-file damage checks of database files, run on the background queue (its one worker, at
// the lowest priority) some seconds after a file is first opened, so that no start waits for a
// read of every page. Each file (device and inode) is checked once per run; a check still going
// when the program ends is interrupted. The verdicts come back to the main loop; connections
// ask for them before each call and set a damaged file aside as they do when a statement finds
// damage. Main thread only.
class IntegrityCheck {
 public:
  // Long enough to be past the first screen, on the platform clock; a run that ends sooner
  // checks nothing.
  static constexpr std::chrono::seconds kDelay{3};

  // Queues the file unless it was queued before in this run.
  static void schedule(const std::filesystem::path& path, std::uintmax_t device,
                       std::uintmax_t inode);
  // What a finished check found wrong with the file, if anything; said once, to the connection
  // that sets the file aside (the others then find it replaced).
  static std::optional<std::string> takeDamage(std::uintmax_t device, std::uintmax_t inode);
  // Runs the queued checks now, without their delay, and returns once they are done and their
  // verdicts are in (tests and benchmarks).
  static void finishAll();
};

}  // namespace varsk
