#include "console/Signals.h"

#include <atomic>
#include <csignal>

namespace console {

namespace {

std::atomic<int> ending{0};
std::atomic<bool> interrupted{false};
std::atomic<bool> resized{false};

void noteEnd(int signal) { ending.store(signal); }

void noteResize(int) { resized.store(true); }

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

void catchResizes(bool catching) {
  struct sigaction action {};
  action.sa_handler = catching ? &noteResize : SIG_DFL;
  sigemptyset(&action.sa_mask);
  // A write or a read cut short by a resize goes on.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &action, nullptr);
  resized.store(false);
}

bool takeResize() { return resized.exchange(false); }

}  // namespace console
