/*
 * Turns a skin page into a picture and opens the share sheet for it. skinPagePicture draws the
 * page at twice its point size, over the screen's width and its height less 64 points, then cuts
 * the pixel rectangle out with skinSubImage. presentSkinShare builds the title from the stored
 * account record, then switches the message kind of each platform except Qzone to image.
 */
#include "encyclopedia/skin/SkinPagePicture.h"

#include <string>
#include <vector>

#include "app/kit/AppSettings.h"
#include "app/kit/PageShare.h"
#include "app/login/SessionRecords.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/BitmapContext.h"
#include "shared/Config.h"

namespace varsk {

namespace {

constexpr double kPictureScale = 2;
constexpr double kNavigationHeight = 64;
constexpr const char* kTitleSuffix = "Kelmor-我的皮肤";
}  // namespace

platform::ImagePtr skinPagePicture(const platform::View& page, const platform::Rect& pixelRect) {
  auto drawn = pagePicture(
      page, {platform::Device::screenWidth(), platform::Device::screenHeight() - kNavigationHeight},
      kPictureScale);
  // A failed drawing, or a cut that comes out empty, gives null, and the share button then shares
  // nothing.
  if (!drawn) return nullptr;
  return skinSubImage(*drawn, pixelRect);
}

platform::ImagePtr skinSubImage(const platform::Image& image, const platform::Rect& pixelRect) {
  auto cut = image.cropped(pixelRect);
  if (!cut || cut->isEmpty()) return nullptr;
  return cut;
}

platform::ImagePtr skinSnapshot(const platform::View& view) {
  platform::BitmapContext context(view.bounds().size, platform::Device::screenScale(), true);
  view.renderInContext(context);
  return context.makeImage();
}

std::shared_ptr<platform::ShareRequest> presentSkinShare(platform::ImagePtr picture,
                                                         platform::ShareRequest::Completion done) {
  // The name is the "UserName" entry of the base-info dictionary kept in the standard user
  // defaults.
  const std::string title =
      platform::jsonText(platform::UserDefaults::standard().dictionary(SessionRecords::kBaseInfo),
                         "UserName") +
      kTitleSuffix;
  // A picture without a link: Qzone keeps its default kind, the others share the image.
  auto request = presentPageShare(Config::shared().string(kFirstAnalyticsAppKey), kBoxShareText,
                                  std::move(picture), title, std::string(), std::move(done));
  // When no request was made there is nothing to adjust, so the null is returned as it is.
  if (!request) return request;
  for (const auto& id : pageSharePlatforms())
    if (id != platform::kShareQzone)
      request->content(id).messageKind = platform::kShareMessageImage;
  return request;
}

}  // namespace varsk
