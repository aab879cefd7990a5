#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// The page program as the app starts it once: it loads its fonts, then starts a page process
// for each page the app asks for by forking itself (a process of one thread, with its fonts
// already loaded, so a page process costs little to start), ends those the app asks it to end,
// reaps them and tells the app how each ended. `control` is its packet socket to the app; when
// the app goes, it ends its page processes and itself.
int runPageLauncher(int control);

// What a page process never does, it may not do from here on: reach the network, change or
// make a file, start a program (a filter of system calls). False where the system has no such
// filter for this machine.
bool holdAwayFromNetworkAndFiles();

// Holds itself away as a page process is, then tries each thing it may not do, and one it may
// (read a file), saying how each went; 0 when all went as they should. `folder` is where it
// tries to write.
int checkPageSandbox(const std::string& folder);

// A page process's own start, in the forked child: its limits, then it serves its page on
// `socket` until the app closes it. Never returns.
[[noreturn]] void becomePageProcess(int socket, bool fromLauncher);

// What every page program does first, launcher or page: it holds itself to no core dump, a
// bounded stack and an end with its parent, leaves the folder it was started in, loads the
// fonts pages start with, and then may open only a few more files. False when the parent
// (pid `parent`, 0 for any) is gone already.
bool startPageProgram(pid_t parent);

}  // namespace platform
