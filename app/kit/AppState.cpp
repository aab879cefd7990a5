/*
 * Holds the single AppState, created on first use as a function-local static, and posts the two
 * logout notifications in a fixed order.
 */
#include "app/kit/AppState.h"

#include "app/kit/Notifications.h"
#include "platform/foundation/NotificationCenter.h"

namespace varsk {

AppState& AppState::shared() {
  static AppState state;
  return state;
}

namespace notifications {

void postLoginOut() {
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(kLoginOutFirst);
  center.post(kLoginOutFourth);
}

}  // namespace notifications

}  // namespace varsk
