// varsk-page: lays out the web pages of the app's web views out of the app's process. The app
// starts it once as the page launcher, with a packet socket as descriptor 3; the launcher starts
// a process for each page (PageLauncher.h). Started with --serve, it serves one page on the
// stream socket at descriptor 3. With --check-sandbox, it says whether a page process is held
// away from the network and files here.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/web/page/PageLauncher.h"

int main(int argc, char** argv) {
  constexpr int kSocket = 3;
  const std::string role = argc >= 2 ? argv[1] : "";
  if (role == "--check-sandbox") {
    // Ended at once, as a page process ends: nothing may run after the filter that it refuses.
    const int held = platform::checkPageSandbox(argc >= 3 ? argv[2] : "/tmp");
    std::fflush(stdout);
    ::_exit(held);
  }
  if (role != "--launch" && role != "--serve") {
    std::fprintf(stderr, "varsk-page lays out the app's web pages; the app starts it.\n");
    return 2;
  }
  // The app (or the launcher) that started it may be gone already.
  if (!platform::startPageProgram(argc >= 3 ? static_cast<pid_t>(std::atol(argv[2])) : 0)) return 0;
  if (role == "--serve") platform::becomePageProcess(kSocket, false);
  return platform::runPageLauncher(kSocket);
}
