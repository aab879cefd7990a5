#include "tests/support/AddedPeak.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {

namespace {

// A size field of /proc/self/status ("VmRSS", "VmHWM"), in MiB; 0 when it is not there.
double statusMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0)
      return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024;
  return 0;
}

}  // namespace

AddedPeak::AddedPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5" << std::flush;
  measures_ = static_cast<bool>(clear);
  before_ = statusMiB("VmHWM");
}

double AddedPeak::mib() const { return statusMiB("VmHWM") - before_; }

}  // namespace testsupport
