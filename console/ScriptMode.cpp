/*
 * Drives the console without a terminal in two ways. runScript reads a file line by line and stops
 * at the first command that fails. readPipe reads a descriptor through LineReader and keeps the
 * main run loop turning between lines, so the app goes on and new overlays print as they appear.
 * Both echo each command after the prompt through Console::echoed before executing it. Both stop
 * once the console is quitting or an ending signal has been noted.
 */
#include "console/ScriptMode.h"

#include <fstream>
#include <optional>
#include <string>

#include "console/CommandLine.h"
#include "console/Console.h"
#include "console/LineReader.h"
#include "console/ScreenReport.h"
#include "console/Signals.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"

namespace console {

namespace {

constexpr const char* kPrompt = "> ";

}  // namespace

int runScript(Console& console, const std::filesystem::path& file, std::ostream& err) {
  std::ostream& out = console.out();
  std::ifstream in(file);
  if (!in) {
    err << "varsk-box: cannot read the script " << file.string() << "\n";
    return 2;
  }
  std::string line;
  // number counts every line read, blank and comment lines included, so the number reported on err
  // is the file's own line.
  for (int number = 1; std::getline(in, line); ++number) {
    auto text = platform::trim(line);
    // Blank lines and lines starting with # are skipped without being echoed.
    if (text.empty() || text.front() == '#') continue;
    auto shown = console.echoed(text);
    out << kPrompt << shown << "\n";
    auto result = console.execute(text);
    if (!result) {
      err << file.string() << ":" << number << ": " << shortenedTyped(shown) << ": "
          << withQuotesShortened(result.error) << "\n";
      return 1;
    }
    if (console.quitting() || endRequested()) break;
  }
  return 0;
}

int readPipe(Console& console, int fd) {
  std::ostream& out = console.out();
  auto& report = console.report();
  LineReader reader(fd);
  auto& loop = platform::RunLoop::main();
  while (!console.quitting() && !endRequested()) {
    std::optional<std::string> line;
    // Until a whole line is buffered, the run loop runs in bounded waits, printing new overlays at
    // each check, so an ending signal or the pipe's end is seen between waits.
    while (!(line = reader.next()) && !reader.atEnd() && !endRequested())
      loop.runUntil(
          [&] {
            out << report.newOverlays() << std::flush;
            return reader.hasLine() || reader.atEnd() || endRequested();
          },
          60);
    if (!line) break;
    out << kPrompt << console.echoed(platform::trim(*line)) << "\n";
    // A blank line reprints the screen, and a command that fails does not end the pipe as it ends
    // a script.
    if (platform::trim(*line).empty()) {
      report.printScreen();
      out << std::flush;
    } else {
      console.execute(*line);
    }
  }
  return 0;
}

}  // namespace console
