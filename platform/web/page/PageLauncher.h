#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// The page program as the app starts it once: it loads its fonts, then starts a page process
// for each page the app asks for by forking itself (a process of one thread, with its fonts
// already loaded, so a page process costs little to start), hands the app a pidfd of each (the
// app signals a page by it alone), reaps them and tells the app how each ended. `control` is
// its packet socket to the app; when the app goes, it ends its page processes and itself.
int runPageLauncher(int control);

// From here on the process may make only the calls a page needs: read and map what it holds,
// take and give back memory, tell the time, wait on futexes, send and receive on `socket` (and
// write to standard error), and end. Every other call fails, or ends the process (a call of
// another ABI). False, and why, where the system has no filter of system calls.
bool holdToPageCalls(int socket, std::string& why);

// Sets up as a page process is set up, then tries, each in a process of its own, every class of
// call an escape would use, and a few a page makes, saying line by line how each went; what
// this machine cannot do at all (a call of another ABI, confining files) it finds out first and
// says so. 0 when every one went as it should, 77 when the system has no filter of system
// calls. What it tries to change lies in `folder`.
int checkPageSandbox(const std::string& folder);

// A page process's own start, in the forked child: its limits, the files it may open and its
// calls, then it serves its page on `socket` until the app closes it. Never returns.
[[noreturn]] void becomePageProcess(int socket, bool fromLauncher);

// What every page program does first, launcher or page: it holds itself to no core dump, a
// bounded stack and an end with its parent, leaves the folder it was started in, loads the
// fonts pages start with, finds the folders of the files a page may still open, and then may
// open only a few more files; started as root, it gives up root and every capability for good.
// False when the parent (pid `parent`, 0 for any) is gone already, or its privileges could not
// be given up.
bool startPageProgram(pid_t parent);

}  // namespace platform
