#pragma once

// Damage done to a file in place, as a failing disk or a cut copy would.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// Writes `bytes` over the file at `offset`.
inline void overwrite(const std::filesystem::path& file, std::uintmax_t offset,
                      const std::string& bytes) {
  std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
  io.seekp(static_cast<std::streamoff>(offset));
  io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Inverts `count` bytes of the file from `offset` on.
inline void flipBytes(const std::filesystem::path& file, std::uintmax_t offset, std::size_t count) {
  std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes(count, '\0');
  io.seekg(static_cast<std::streamoff>(offset));
  io.read(bytes.data(), static_cast<std::streamsize>(count));
  for (char& c : bytes) c = static_cast<char>(~c);
  io.seekp(static_cast<std::streamoff>(offset));
  io.write(bytes.data(), static_cast<std::streamsize>(count));
}

}  // namespace testsupport
