#pragma once

namespace console {

class Console;

// The console on a terminal: the line edited as in a shell, with history and completion, and
// what changes on the screen while the player is at the prompt shown above the line being
// typed. Takes commands until "quit", Ctrl-D or an ending signal.
int readTerminal(Console& console, int fd);

}  // namespace console
