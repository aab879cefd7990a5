#pragma once

namespace varsk {

// The notifications screens and services post to one another, by their names.
namespace notifications {

// Posted by every logout (forced or chosen), for the home and Mine tabs.
inline constexpr const char* kLoginOutFirst = "loginOutNotification_first";
inline constexpr const char* kLoginOutFourth = "loginOutNotification_fourth";
// Posted when a session ends (SessionRecords::endSession, endImSession): the IM client logs out.
inline constexpr const char* kSessionEnded = "sessionEndedNotification";
// Object: {"maxidkey": newest personal-message id, "countkey": unread count}.
inline constexpr const char* kPersonMsg = "PersionMsgNotification";
// Object: a push payload.
inline constexpr const char* kNews = "NewsNotification";
// Object: an operation waiting for the player's confirmation.
inline constexpr const char* kEmergency = "EmergencyNotification";
inline constexpr const char* kMedia = "MediaNotification";
inline constexpr const char* kCitySelected = "Notification_citySelected";
// Object: the payment app's result dictionary, after a return through the URL scheme.
inline constexpr const char* kAlipay = "AlipayNotification";
inline constexpr const char* kAlipay2 = "AlipayNotification2";

// Posted when a damaged store was set aside and what still read of it put in a new file.
// Object: {"file": the file's name, "rows": {table: rows carried}}.
inline constexpr const char* kStoreSalvaged = "StoreSalvagedNotification";

// Both logout notifications, home tab's first.
void postLoginOut();

}  // namespace notifications

}  // namespace varsk
