#include "platform/foundation/Log.h"

#include <cstdint>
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

std::string loggable(std::string_view text) {
  std::string out;
  std::size_t characters = 0;
  auto put = [&](std::string_view piece) {
    out += piece;
    ++characters;
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    if (characters >= kMaxLoggedCharacters) {
      out += "…";
      break;
    }
    const unsigned char c = bytes[i];
    char escaped[8];
    if (c == '\\') {
      put("\\\\");
    } else if (c == '\n') {
      put("\\n");
    } else if (c == '\r') {
      put("\\r");
    } else if (c == '\t') {
      put("\\t");
    } else if (c >= 0x20 && c < 0x7f) {
      put(std::string_view(text.data() + i, 1));
    } else {
      // A whole UTF-8 sequence of a printable character passes; anything else is escaped.
      std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
      if (length > 1 && c < 0xf5 && i + length <= text.size()) {
        std::uint32_t code = c & (0x7f >> length);
        bool valid = true;
        for (std::size_t k = 1; k < length && valid; ++k) {
          valid = (bytes[i + k] & 0xc0) == 0x80;
          code = (code << 6) | (bytes[i + k] & 0x3f);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= smallest[length] && code <= 0x10ffff &&
                !(code >= 0xd800 && code <= 0xdfff) && !(code >= 0x80 && code <= 0x9f) &&
                code != 0x2028 && code != 0x2029;
        if (valid) {
          put(text.substr(i, length));
          i += length;
          continue;
        }
      }
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      put(escaped);
    }
    ++i;
  }
  return out;
}

}  // namespace platform
