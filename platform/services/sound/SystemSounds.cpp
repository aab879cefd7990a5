/*
 * Keeps process-wide sound state: createSystemSound checks the file and hands out an id mapped to
 * the file name, play looks the id up and appends to the played list, and the vibration id plays
 * without being created.
 */
#include "platform/services/sound/SystemSounds.h"

#include <fstream>
#include <map>

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/services/ServiceRecorder.h"

namespace platform {

namespace {
struct SoundState {
  std::map<SystemSoundID, std::string> sounds;
  // Ids start just above the vibration id and only grow, so no made sound takes that id and a
  // disposed id is never handed out again.
  SystemSoundID nextId = kSystemSoundVibrate + 1;
  std::vector<SystemSounds::Played> played;
};

SoundState& state() {
  static SoundState s;
  return s;
}

// Only the first 12 bytes are read: a WAV header or a CAF header; a missing file or one shorter
// than 12 bytes fails the read and counts as no sound.
bool holdsSound(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[12] = {};
  if (!in.read(head, sizeof head)) return false;
  std::string_view bytes(head, sizeof head);
  bool wave = bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
  bool caf = bytes.substr(0, 4) == "caff";
  return wave || caf;
}
}  // namespace

std::optional<SystemSoundID> SystemSounds::createSystemSound(const std::filesystem::path& file) {
  // The phone's own sounds are part of the system, not of this machine's file system.
  bool systemSound = startsWith(file.string(), kSystemSoundsFolder);
  // Paths under the system folder pass without reading the disk.
  bool ok = systemSound || holdsSound(file);
  ServiceRecorder::shared().record(kService, "createSystemSound",
                                   {{"file", file.string()}, {"ok", ok}});
  if (!ok) return std::nullopt;
  auto& s = state();
  SystemSoundID id = s.nextId++;
  // Only the file name is kept; it is what play records.
  s.sounds[id] = file.filename().string();
  return id;
}

// An unknown id is ignored; playing a disposed id afterwards logs and records nothing.
void SystemSounds::disposeSystemSound(SystemSoundID id) { state().sounds.erase(id); }

void SystemSounds::play(SystemSoundID id) {
  auto& s = state();
  // The vibration id is answered before any lookup, so it plays without being created and records
  // an empty name.
  if (id == kSystemSoundVibrate) {
    s.played.push_back({"", true});
    ServiceRecorder::shared().record(kService, "vibrate");
    return;
  }
  auto it = s.sounds.find(id);
  if (it == s.sounds.end()) {
    log("sound: no system sound " + std::to_string(id));
    return;
  }
  s.played.push_back({it->second, false});
  ServiceRecorder::shared().record(kService, "play", {{"sound", it->second}});
}

const std::vector<SystemSounds::Played>& SystemSounds::played() { return state().played; }

void SystemSounds::forgetPlayed() { state().played.clear(); }

}  // namespace platform
