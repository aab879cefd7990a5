#include "console/Signals.h"

#include <atomic>
#include <csignal>

namespace console {

namespace {

std::atomic<int> ending{0};
std::atomic<bool> interrupted{false};

void noteEnd(int signal) { ending.store(signal); }

}  // namespace

void catchEndSignals() {
  struct sigaction action {};
  action.sa_handler = &noteEnd;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a write held up by a stopped terminal returns, so that the console can end.
  action.sa_flags = 0;
  for (int signal : {SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool endRequested() { return ending.load() != 0; }

int endSignal() { return ending.load(); }

void endBySignal() {
  const int signal = ending.load();
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void noteInterrupt() { interrupted.store(true); }

bool takeInterrupt() { return interrupted.exchange(false); }

void forgetInterrupt() { interrupted.store(false); }

bool stopWaiting() { return interrupted.load() || endRequested(); }

}  // namespace console
