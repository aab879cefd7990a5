#pragma once

namespace console {

// SIGTERM and SIGHUP end the console as quit does, where their default would kill it on the
// spot: the terminal gets its modes back, the peer's sandbox goes, the history is kept. The
// handler only notes the signal; the console's waits and loops look at it and wind down.
void catchEndSignals();
// Whether an ending signal came (safe anywhere), and which one (0 when none).
bool endRequested();
int endSignal();
// Once the console has wound down: the program ends by the signal that asked it to, as the
// process that sent it expects.
void endBySignal();

// Ctrl-C: a wait or an expect in progress ends early, or the line being typed is dropped. Safe
// in a signal handler.
void noteInterrupt();
// Whether Ctrl-C came since it was last taken; taking it forgets it.
bool takeInterrupt();
void forgetInterrupt();
// Whether a wait ends now: Ctrl-C, or a signal that ends the console.
bool stopWaiting();

// The terminal's size changes (SIGWINCH) are noted from now on, or no longer: the line editor
// takes the new size before it draws again. Readline hears of them itself only inside its own
// calls, which the console makes only when a key comes.
void catchResizes(bool catching);
// Whether the terminal was resized since this was last asked; asking forgets it.
bool takeResize();

}  // namespace console
