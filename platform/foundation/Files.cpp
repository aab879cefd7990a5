#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>

namespace platform {

namespace {
bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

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

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace platform
