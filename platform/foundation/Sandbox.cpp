#include "platform/foundation/Sandbox.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/foundation/Files.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
fs::path& homeSlot() {
  static fs::path home;
  return home;
}
unsigned& generationSlot() {
  static unsigned generation = 0;
  return generation;
}
fs::path& resourcesSlot() {
  static fs::path dir;
  return dir;
}
}  // namespace

fs::path Sandbox::defaultHome() {
  if (const char* env = std::getenv("VARSK_HOME"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return fs::path(xdg) / "varsk-box";
  if (const char* h = std::getenv("HOME"); h && *h)
    return fs::path(h) / ".local" / "share" / "varsk-box";
  return fs::temp_directory_path() / "varsk-box";
}

fs::path Sandbox::home() {
  if (homeSlot().empty()) setHome(defaultHome());
  return homeSlot();
}

void Sandbox::setHome(const fs::path& home) {
  homeSlot() = fs::absolute(home);
  ++generationSlot();
  // The home may be given and already there: its folders are made private all the same.
  for (const auto& dir : {homeSlot(), documents(), tmp(), library(), caches(), preferences()}) {
    createPrivateFolders(dir);
    ::chmod(dir.c_str(), kPrivateFolderMode);
  }
}

unsigned Sandbox::homeGeneration() { return generationSlot(); }

void Sandbox::setUpFromArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc) {
      setHome(argv[i + 1]);
      return;
    }
    if (std::strncmp(argv[i], "--home=", 7) == 0) {
      setHome(argv[i] + 7);
      return;
    }
  }
  setHome(defaultHome());
}

fs::path Sandbox::documents() { return home() / "Documents"; }
fs::path Sandbox::tmp() { return home() / "tmp"; }
fs::path Sandbox::library() { return home() / "Library"; }
fs::path Sandbox::caches() { return library() / "Caches"; }
fs::path Sandbox::preferences() { return library() / "Preferences"; }

fs::path Sandbox::resources() {
  if (!resourcesSlot().empty()) return resourcesSlot();
  if (const char* env = std::getenv("VARSK_RESOURCES"); env && *env) return env;
  return VARSK_DEFAULT_RESOURCES;
}

void Sandbox::setResources(const fs::path& dir) { resourcesSlot() = dir; }

fs::path Sandbox::resource(const std::string& name) { return resources() / name; }

}  // namespace platform
