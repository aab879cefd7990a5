#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

namespace platform {

bool writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

// Opens (creating) a file for writing and gives it exactly `mode`, which open alone would leave
// to the umask. Non-blocking so that a pipe in the file's place is refused, not waited on.
int openWithMode(const std::filesystem::path& path, int flags, unsigned mode) {
  int fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fchmod(fd, mode) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

bool createPrivateFolders(const std::filesystem::path& folder) {
  if (folder.empty()) return true;
  std::filesystem::path walked;
  for (const auto& part : folder) {
    walked /= part;
    if (::mkdir(walked.c_str(), kPrivateFolderMode) == 0) {
      ::chmod(walked.c_str(), kPrivateFolderMode);
    } else if (errno != EEXIST) {
      return false;
    }
  }
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec);
}

bool createPrivateFile(const std::filesystem::path& path) {
  if (!createPrivateFolders(path.parent_path())) return false;
  int fd = openWithMode(path, 0, kPrivateFileMode);
  if (fd < 0) return false;
  return ::close(fd) == 0;
}

bool appendToFile(const std::filesystem::path& path, const std::string& bytes) {
  if (!createPrivateFolders(path.parent_path())) return false;
  int fd = openWithMode(path, O_APPEND, kPrivateFileMode);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes);
  return (::close(fd) == 0) && ok;
}

bool writeFileAtomically(const std::filesystem::path& path, const std::string& bytes,
                         unsigned mode) {
  if (!createPrivateFolders(path.parent_path())) return false;
  std::random_device rd;
  auto temp = path;
  temp += ".tmp-" + std::to_string(rd());
  int fd = openWithMode(temp, O_EXCL, mode);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes) {
  // Looked at before it is opened: opening a device can do things of its own.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // Non-blocking: what was swapped in between is refused below, never waited on.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<unsigned long long>(info.st_size) <= maxBytes) {
    std::string out;
    out.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    bool ok = true;
    // A file that grows after the look is read up to the bound, and refused beyond it.
    for (;;) {
      if (done == out.size()) {
        if (out.size() > maxBytes) break;
        out.resize(std::min(maxBytes + 1, out.size() + 64 * 1024));
      }
      ssize_t n = ::read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (ok && done <= maxBytes) {
      out.resize(done);
      bytes = std::move(out);
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace platform
