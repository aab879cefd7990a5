// varsk-box: the app in the device console.
#include <iostream>

#include "app/shell/AppEntry.h"
#include "console/ConsoleProgram.h"

int main(int argc, char** argv) {
  return console::runProgram(
      argc, argv, [] { return varsk::makeAppDelegate(); }, std::cout, std::cerr);
}
