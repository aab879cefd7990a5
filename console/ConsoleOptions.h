#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/CommandLine.h"
#include "shared/Config.h"

namespace console {

// maker-sim binds every service on this address.
inline constexpr const char* kSimHost = "127.0.0.1";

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
  // maker-sim's ports by service key ("service", "login"...), from its ready line.
  std::vector<std::pair<std::string, int>> simPorts;
  // The options above that point the app at its services, as given: the peer gets them too.
  std::vector<std::string> serviceArguments;
  // Runs the console's peer player on standard input and output instead of the app.
  bool imPeer = false;
  bool help = false;
};

Parsed<ConsoleOptions> parseOptions(int argc, char** argv);
std::string usage();

// The app's settings from the options, over the settings file and the environment.
void applySettings(const ConsoleOptions& options);

}  // namespace console
