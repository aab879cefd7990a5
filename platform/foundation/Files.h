#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The sandbox is the app's own: its files are read and written by the app's user only, whatever
// the process umask says.
inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateFolderMode = 0700;

// Writes the whole file or nothing: a temp file beside it, fsync, rename, fsync of the folder.
// The file gets exactly `mode`; missing folders above it are made private.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& bytes,
                         unsigned mode = kPrivateFileMode);
// Appends to a file, making it (and missing folders above it) private first.
bool appendToFile(const std::filesystem::path& path, const std::string& bytes);
// Makes the missing folders of a path, each 0700.
bool createPrivateFolders(const std::filesystem::path& folder);
// Makes a regular file 0600 where none is (missing folders above it private); an existing regular
// file is kept and made 0600. False for anything else at the path.
bool createPrivateFile(const std::filesystem::path& path);
// Writes the whole of `bytes` to the descriptor (a file, a pipe); false once it fails or is
// closed.
bool writeAll(int fd, std::string_view bytes);
// The most readFile takes by default: more than any picture, store or data file of the app.
inline constexpr std::size_t kMaxReadBytes = 64 * 1024 * 1024;
// The bytes of a regular file (a link to one is followed) of at most `maxBytes`; nothing for
// anything else at the path (a FIFO, a device, a folder), which is never waited on.
std::optional<std::string> readFile(const std::filesystem::path& path,
                                    std::size_t maxBytes = kMaxReadBytes);

}  // namespace platform
