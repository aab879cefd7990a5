#include "app/kit/PageShare.h"

#include "platform/services/share/ShareRequest.h"

namespace varsk {

const char* const kBoxShareText =
    "Kelmor专属盒子助手\n随时随地查看最新最热游戏视频、新闻\n了解武将和道具信息\n领取每日福利\n"
    "一键扫码登录\n安全快捷的账号管理体系\n更多充值优惠\n尽在Varsk盒子";

const std::vector<std::string>& pageSharePlatforms() {
  static const std::vector<std::string> platforms = {platform::kShareWeChatSession,
                                                     platform::kShareWeChatTimeline,
                                                     platform::kShareQQ, platform::kShareQzone};
  return platforms;
}

}  // namespace varsk
