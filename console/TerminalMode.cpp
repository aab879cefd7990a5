/*
 * Runs the interactive prompt loop. A LineEditor reads keys from fd, with completion and history
 * rules supplied by the Console. Between keys, the main run loop keeps the app going, and new
 * overlays and screen changes are printed above the line being typed. A blank line reprints the
 * screen; anything else is executed.
 */
#include "console/TerminalMode.h"

#include <optional>
#include <string>

#include "console/Console.h"
#include "console/LineEditor.h"
#include "console/ScreenReport.h"
#include "console/Signals.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"

namespace console {

namespace {

constexpr const char* kPrompt = "> ";
constexpr const char* kHistoryFile = "varsk-box_history";

}  // namespace

int readTerminal(Console& console, int fd) {
  std::ostream& out = console.out();
  auto& report = console.report();
  LineEditor editor(
      fd, platform::Sandbox::library() / kHistoryFile,
      [&console](const std::string& before, const std::string& word) {
        return console.completions(before, word);
      },
      [&console](const std::string& line) {
        if (console.carriesSecret(line)) return LineEditor::Kept::Never;
        return console.isCommand(line) ? LineEditor::Kept::InFile : LineEditor::Kept::ForSession;
      });
  auto& loop = platform::RunLoop::main();
  report.takeAsShown();
  while (!console.quitting() && !endRequested()) {
    out << std::flush;
    // Drops a Ctrl-C left from the previous command, so it cannot cancel the new line.
    forgetInterrupt();
    editor.prompt(kPrompt);
    std::optional<std::string> line;
    while (!(line = editor.next()) && !editor.atEnd() && !endRequested()) {
      // The run loop runs in slices of 0.25, so Ctrl-C, resizes and screen changes are handled
      // even while no key comes. Ctrl-C drops the line being typed rather than ending the console.
      loop.runUntil([&] { return editor.hasLine() || editor.atEnd() || stopWaiting(); }, 0.25);
      if (takeInterrupt()) editor.cancelLine();
      editor.followResize();
      if (auto toasts = report.newOverlays(); !toasts.empty()) editor.printAbove(toasts);
      if (auto changed = report.changedScreen()) editor.printAbove(*changed);
    }
    if (!line) break;
    if (platform::trim(*line).empty()) {
      report.printScreen();
      out << std::flush;
    } else {
      console.execute(*line);
    }
  }
  if (endRequested()) editor.leaveLine();
  return 0;
}

}  // namespace console
