#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using SystemSoundID = std::uint32_t;
// Playing it vibrates the phone.
inline constexpr SystemSoundID kSystemSoundVibrate = 4095;

// Short system sounds: made from a sound file (a WAV or CAF file, such as one of the
// application's resources, or one of the phone's own sounds under
// /System/Library/Audio/UISounds/), played, disposed of. Nothing sounds here: each play is
// recorded.
class SystemSounds {
 public:
  static constexpr const char* kService = "sound";
  static constexpr const char* kSystemSoundsFolder = "/System/Library/Audio/UISounds/";

  struct Played {
    std::string sound;  // file name; empty for the vibration
    bool vibration = false;
  };

  // Nothing when the file is missing or holds no sound.
  static std::optional<SystemSoundID> createSystemSound(const std::filesystem::path& file);
  static void disposeSystemSound(SystemSoundID id);
  static void play(SystemSoundID id);

  static const std::vector<Played>& played();
  // Forgets what was played. Sounds made stay made: their ids may be kept for the process.
  static void forgetPlayed();
};

}  // namespace platform
