#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/web/LaidOutPage.h"
#include "platform/web/PageUpdate.h"

namespace platform {

// A page process: the page program (varsk-page) started for one page of a web view, which it
// lays out under the page limits (PageLimits.h). The app starts the program once as a launcher,
// which starts each page process and hands the app its pidfd; the app sends a page process
// updates and the main loop hears its answers on a socket, never waiting for them, and reads
// only the answer to the update it sent. A process that dies, passes a limit, misses the wall
// deadline or answers what it was not asked is ended (by its pidfd, never by a pid) and reaped,
// and the failure is told. Ending the object ends the process, whatever it is doing.
class PageProcess {
 public:
  // How a process that gave no answer ended: not started (the launcher could not start one),
  // crashed, killed by a signal from outside, past its CPU time (as the time it used says), its
  // memory or the wall deadline, misbehaving (an answer that does not read or was not asked
  // for), or a page too large to hand over.
  enum class Ending {
    NotStarted,
    Crashed,
    Killed,
    CpuLimit,
    MemoryLimit,
    Deadline,
    BadAnswer,
    TooLarge
  };
  struct Failure {
    Ending ending = Ending::Crashed;
    std::string detail;
    // In words, for the console and the log: "page process: CPU time limit".
    std::string describe() const;
    // Whether the page passed one of the limits a page is held to (the player is told the page
    // is too complex), rather than failing otherwise (it could not be opened).
    bool pastALimit() const;
  };
  using AnswerHandler = std::function<void(std::shared_ptr<const LaidOutPage>)>;
  using FailureHandler = std::function<void(const Failure&)>;

  // Starts the process. The handlers run on the main loop, never inline, and never once this is
  // gone.
  PageProcess(AnswerHandler answered, FailureHandler failed);
  ~PageProcess();
  PageProcess(const PageProcess&) = delete;
  PageProcess& operator=(const PageProcess&) = delete;

  // Sends an update; its answer comes through the handler. One update waits at a time.
  void send(const PageUpdate& update);
  bool awaiting() const;
  bool alive() const;
  pid_t pid() const;

  // Where the page program is: $VARSK_PAGE_PROGRAM, else beside the running program, else
  // where the build put it.
  static std::string program();
  // The page launcher: the page program the app starts once, which starts each page process
  // (a child of its own, reaped by it). -1 while there is none.
  static pid_t launcher();
  // Ends the launcher and with it every page process (the app's end, a test's), within a second
  // and a half whatever the launcher does.
  static void endAll();

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace platform
