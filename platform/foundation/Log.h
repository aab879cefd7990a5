#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Plain debug lines, as the phone's system log would take them: to standard error, or to the
// file a program chose with logToFile. Never pass passwords, digests, tickets or keys.
void log(std::string_view line);

// From now on debug lines are appended to `file`, which only its owner may read; an empty
// path sends them to standard error again. False (and standard error kept) when the file
// cannot be opened.
bool logToFile(const std::filesystem::path& file);

// Text from outside (read from a damaged file, an error quoting it) as a log line may quote it:
// valid UTF-8 with every other byte, control character and backslash escaped, on one line, cut
// to kMaxLoggedCharacters characters.
std::string loggable(std::string_view text);
inline constexpr std::size_t kMaxLoggedCharacters = 200;

}  // namespace platform
