// varsk-box: the app in the device console.
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>

#include "app/shell/AppEntry.h"
#include "console/ConsoleProgram.h"
#include "console/Signals.h"
#include "console/WholeOutput.h"

int main(int argc, char** argv) {
  // The console's peer player is this program again, in a process of its own.
  std::error_code ignored;
  console::setPeerProgram(std::filesystem::read_symlink("/proc/self/exe", ignored));
  int status = 0;
  {
    // Whole however slowly the terminal reads, and never by making it non-blocking.
    console::WholeOutput out(STDOUT_FILENO);
    try {
      status = console::runProgram(
          argc, argv, [] { return varsk::makeAppDelegate(); }, out, std::cerr);
    } catch (const std::exception& e) {
      // Caught so that the way out unwinds: the terminal gets its modes back.
      out << std::flush;
      std::cerr << "varsk-box: stopped by an error: " << e.what() << "\n";
      status = 70;
    }
  }
  console::endBySignal();
  return status;
}
