#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The bounds a page process lives under: it holds itself to the first ones, the app holds it
// to the wall deadline and to the size of what it sends.
struct PageLimits {
  // How many times slower this build runs than a plain one: the sanitizers' is far slower.
#if defined(__SANITIZE_ADDRESS__)
  static constexpr double kSlowdown = 4;
#else
  static constexpr double kSlowdown = 1;
#endif
  // CPU time for each update of a page: a second and a half, and as much again for each
  // megabyte of the page and its style sheets (a long article takes its time to parse).
  static double cpuSecondsFor(std::size_t pageBytes) {
    return kSlowdown * (1.5 + 1.5 * pageBytes / 1e6);
  }
  // How long the app waits for the answer to an update before it ends the process: a page
  // that works passes its CPU time first, unless the process is stuck without working or the
  // machine is far too busy to run it.
  static double wallSecondsFor(std::size_t pageBytes) { return 2 * cpuSecondsFor(pageBytes) + 4; }
  // How soon a page process starts once asked for, its launcher's start with it; a launcher
  // that starts none in this time is replaced.
  static constexpr double kStartSeconds = 5 * kSlowdown;
  // CPU time over the process's whole life.
  static constexpr int kCpuSecondsInAll = 60;
  // What a page may take beyond what the program holds before it starts on it.
  static constexpr std::size_t kAddressSpaceBytes = std::size_t{512} << 20;
  static constexpr std::size_t kStackBytes = std::size_t{8} << 20;
  // Descriptors it may hold once its fonts are loaded.
  static constexpr int kOpenFiles = 16;
  // The largest update the app sends and the largest answer it reads.
  static constexpr std::size_t kMaxUpdateBytes = std::size_t{16} << 20;
  static constexpr std::size_t kMaxAnswerBytes = std::size_t{64} << 20;
  // The exit status of a process that ran out of memory, and of one that could not hold itself
  // to the calls a page needs (a system without a filter of system calls): it reads no page.
  static constexpr int kOutOfMemoryExit = 3;
  static constexpr int kNoFilterExit = 4;
};

// Why a page process gave up, as it says in its last message.
enum class PageFailure : std::uint8_t { Memory = 1, TooLarge = 2, Other = 3 };

}  // namespace platform
