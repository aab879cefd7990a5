#pragma once

#include <filesystem>
#include <ostream>

namespace console {

class Console;

// The console without a terminal: commands from a script or a pipe, each echoed after "> "
// (a password as ********) before what came of it.

// Runs the commands of a file. Returns 0 when every command was done (or "quit" came), 1 at
// the first one that could not be, which is reported on `err` with its line number, and 2
// when the file cannot be read.
int runScript(Console& console, const std::filesystem::path& file, std::ostream& err);
// Takes commands from a pipe or a file until "quit" or its end, while the app keeps running;
// what comes and goes on screen between two lines is printed as it shows, and a blank line
// shows the screen again.
int readPipe(Console& console, int fd);

}  // namespace console
