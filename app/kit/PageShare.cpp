/*
 * Shares a page as a picture. pagePicture renders a view into an off-screen bitmap, and
 * presentPageShare opens the share sheet on four platforms. It then gives each platform the same
 * title and link, and sets the message kind for QQ and the two WeChat targets.
 */
#include "app/kit/PageShare.h"

#include <utility>

#include "platform/graphics/BitmapContext.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/ui/View.h"

namespace varsk {

// The multi-line promotional text sent with a shared picture.
const char* const kBoxShareText =
    "Kelmor专属盒子助手\n随时随地查看最新最热游戏视频、新闻\n了解武将和道具信息\n领取每日福利\n"
    "一键扫码登录\n安全快捷的账号管理体系\n更多充值优惠\n尽在Varsk盒子";

const std::vector<std::string>& pageSharePlatforms() {
  // Built once on first use; this order is the order the sheet receives.
  static const std::vector<std::string> platforms = {platform::kShareWeChatSession,
                                                     platform::kShareWeChatTimeline,
                                                     platform::kShareQQ, platform::kShareQzone};
  return platforms;
}

platform::ImagePtr pagePicture(const platform::View& view, platform::Size size, double scale,
                               bool opaque) {
  platform::ImagePtr image;
  {
    // The context lives only inside this block, so it is gone before the image is checked and
    // returned.
    platform::BitmapContext context(size, scale, opaque);
    view.renderInContext(context);
    image = context.makeImage();
  }
  // A missing image and an empty one are both reported as null.
  if (!image || image->isEmpty()) return nullptr;
  return image;
}

std::shared_ptr<platform::ShareRequest> presentPageShare(
    const std::string& appKey, const std::string& text, platform::ImagePtr picture,
    const std::string& title, const std::string& link, platform::ShareRequest::Completion done) {
  auto request = platform::ShareSheet::shared().present(appKey, text, std::move(picture),
                                                        pageSharePlatforms(), std::move(done));
  // Returns the null request untouched when the sheet did not show.
  if (!request) return request;
  for (const auto& id : pageSharePlatforms()) {
    auto& content = request->content(id);
    content.title = title;
    content.url = link;
  }
  // Qzone's message kind is not set, so it keeps the sheet's own default.
  request->content(platform::kShareQQ).messageKind = platform::kShareMessageDefault;
  request->content(platform::kShareWeChatSession).messageKind = platform::kShareMessageWebPage;
  request->content(platform::kShareWeChatTimeline).messageKind = platform::kShareMessageWebPage;
  return request;
}

}  // namespace varsk
