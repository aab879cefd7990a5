#include "platform/foundation/Log.h"

#include <cstdio>
#include <mutex>

#include "platform/foundation/Files.h"

namespace platform {

namespace {

// The HTTP worker may log too: lines stay whole and the sink does not change under one.
std::mutex& sinkMutex() {
  static std::mutex mutex;
  return mutex;
}

std::FILE*& sink() {
  static std::FILE* file = nullptr;
  return file;
}

}  // namespace

void log(std::string_view line) {
  std::lock_guard lock(sinkMutex());
  std::FILE* out = sink() ? sink() : stderr;
  std::fprintf(out, "%.*s\n", static_cast<int>(line.size()), line.data());
  if (out != stderr) std::fflush(out);
}

bool logToFile(const std::filesystem::path& file) {
  std::FILE* opened = nullptr;
  // The file is made private before anything is written to it.
  if (!file.empty() && (!createPrivateFile(file) || !(opened = std::fopen(file.c_str(), "a"))))
    return false;
  std::lock_guard lock(sinkMutex());
  if (sink()) std::fclose(sink());
  sink() = opened;
  return true;
}

}  // namespace platform
