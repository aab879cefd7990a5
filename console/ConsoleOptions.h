#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/CommandLine.h"
#include "shared/Config.h"

namespace console {

// What varsk-box is started with.
struct ConsoleOptions {
  std::optional<std::filesystem::path> home;
  std::optional<std::filesystem::path> script;
  // The most the app runs after a command to become idle.
  double settleSeconds = 10;
  // The app's debug lines on standard error, not in the sandbox's log file.
  bool verbose = false;
  // The app's clock moves on at once over time it only waits for itself (a toast, a delay, a
  // wait command) and keeps to real time only for what is to come from outside.
  bool fastClock = false;
  // App settings pointing at the simulated services, in the order given.
  std::vector<std::pair<const varsk::Setting*, std::string>> settings;
  bool help = false;
};

Parsed<ConsoleOptions> parseOptions(int argc, char** argv);
std::string usage();

// The app's settings from the options, over the settings file and the environment.
void applySettings(const ConsoleOptions& options);

}  // namespace console
