#pragma once

#include "shared/Config.h"

namespace varsk {

// What the application registers with the outside services at launch. All of it is kept out
// of logs and the console's settings display; the service stand-ins record it hidden.

// The first analytics service's app key; also the share sheet's and the first push service's.
inline constexpr Setting kFirstAnalyticsAppKey{"first_analytics_app_key",
                                               "a7e3b09d41c6f82e5d0b9c17", true};
inline constexpr Setting kSecondAnalyticsToken{"second_analytics_token", "b8f20a4c7e91d35b6f0a",
                                               true};
inline constexpr Setting kSecondPushAppKey{"second_push_app_key", "4b1e0c6a2f9d3e7b5a8c0f2d", true};
inline constexpr Setting kSecondPushChannel{"second_push_channel", "Appstore_drav", true};
inline constexpr Setting kQQAppId{"qq_app_id", "1207395846", true};
inline constexpr Setting kQQAppKey{"qq_app_key", "Vk7pQ2mX9aL4cT8e", true};
inline constexpr Setting kWeChatAppId{"wechat_app_id", "wx3e0a7d6b2c41e9f5", true};
inline constexpr Setting kWeChatAppSecret{"wechat_app_secret", "7ab0e1f28c93d46e05fa1b7c2e8d9034",
                                          true};
// The game's web site, handed to the QQ and WeChat share handlers.
inline constexpr Setting kShareLink{"share_link", "https://www.varsk.example/", true};

}  // namespace varsk
