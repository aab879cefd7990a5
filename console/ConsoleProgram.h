#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>

namespace platform {
class ApplicationDelegate;
}

namespace console {

using DelegateFactory = std::function<std::shared_ptr<platform::ApplicationDelegate>()>;

// varsk-box: the sandbox and the app's settings from the options, the main loop on the system
// clock, the app launched with the delegate; then the commands of the script or the terminal.
// Returns the exit status: 0, 1 when a script command could not be done, 2 for bad options or
// an unreadable script.
// Where the app's debug lines go unless --verbose: a file in the sandbox.
std::filesystem::path logFile();

int runProgram(int argc, char** argv, const DelegateFactory& makeDelegate, std::ostream& out,
               std::ostream& err);

// The program that runs the console's peer player (varsk-box itself, with --im-peer); a
// console without one has no peer.
void setPeerProgram(std::filesystem::path program);

}  // namespace console
