#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/services/share/ShareRequest.h"

namespace platform {
class View;
}  // namespace platform

namespace varsk {

// The text a shared page picture carries, and the platforms the share sheet of a page offers.
extern const char* const kBoxShareText;
const std::vector<std::string>& pageSharePlatforms();

// What `view` draws into a bitmap of `size` points at `scale`; null when nothing was drawn.
platform::ImagePtr pagePicture(const platform::View& view, platform::Size size, double scale,
                               bool opaque = false);

// The share sheet of a page: `text` and `picture` under the app key `appKey` on the page platforms,
// each with `title` and `link`; QQ takes the default kind and WeChat the web page, Qzone keeps
// its own. Null when the sheet does not show.
std::shared_ptr<platform::ShareRequest> presentPageShare(
    const std::string& appKey, const std::string& text, platform::ImagePtr picture,
    const std::string& title, const std::string& link, platform::ShareRequest::Completion done);

}  // namespace varsk
