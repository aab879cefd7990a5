// varsk-box: the app in the device console.
#include <filesystem>
#include <iostream>

#include "app/shell/AppEntry.h"
#include "console/ConsoleProgram.h"

int main(int argc, char** argv) {
  // The console's peer player is this program again, in a process of its own.
  std::error_code ignored;
  console::setPeerProgram(std::filesystem::read_symlink("/proc/self/exe", ignored));
  return console::runProgram(
      argc, argv, [] { return varsk::makeAppDelegate(); }, std::cout, std::cerr);
}
