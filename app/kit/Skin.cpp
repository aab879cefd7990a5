/*
 * Answers skin questions by comparing the stored skin value in user defaults with the normal
 * skin's value.
 */
#include "app/kit/Skin.h"

#include "platform/foundation/UserDefaults.h"

namespace varsk {

bool Skin::isNormal() { return platform::UserDefaults::standard().string(kKey) == kNormal; }

platform::Color Skin::accent(bool normal) {
  // Only accent and bar differ between skins; the festival skin paints both with the same red.
  return normal ? platform::Color::rgb(67, 191, 40) : platform::Color::rgb(232, 72, 49);
}

platform::Color Skin::bar(bool normal) {
  return normal ? platform::Color::rgb(53, 58, 64) : platform::Color::rgb(232, 72, 49);
}

}  // namespace varsk
