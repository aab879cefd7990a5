#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Plain debug lines, as the phone's system log would take them: to standard error, or to the
// file a program chose with logToFile. Never pass passwords, digests, tickets or keys.
void log(std::string_view line);

// From now on debug lines are appended to `file`, which only its owner may read; an empty
// path sends them to standard error again. False (and standard error kept) when the file
// cannot be opened.
bool logToFile(const std::filesystem::path& file);

}  // namespace platform
