#include "platform/foundation/Sandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Takes group and other access away from everything under `root` that an older version, or a
// copy, left looser: folders become 0700, files lose every group and other bit (0644 -> 0600).
// Links are not followed, neither into folders nor to their targets.
void tightenTree(const fs::path& root) {
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      if ((info.st_mode & 07777) != kPrivateFolderMode)
        ::chmod(it->path().c_str(), kPrivateFolderMode);
    } else if (S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
      // Opened without following a link that took the file's place since the look.
      int fd =
          ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      struct stat opened {};
      if (fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode))
        ::fchmod(fd, opened.st_mode & 07700);
      else if (fd < 0 && errno == EACCES)  // one its owner may not read
        ::chmod(it->path().c_str(), info.st_mode & 07700);
      if (fd >= 0) ::close(fd);
    }
  }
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
  tightenTree(homeSlot());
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
