#pragma once

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/services/share/ShareRequest.h"
#include "platform/ui/View.h"

namespace varsk {

// What the two skin pages share: the picture of the page for the share sheet and the sheet
// itself, with the player's name in the title.

// The page's view drawn at scale 2 into the screen's width and its height less 64 points, then
// cut to `pixelRect` (pixels of that drawing). Nothing when no picture results.
platform::ImagePtr skinPagePicture(const platform::View& page, const platform::Rect& pixelRect);
// The pixel rectangle cut out of the image's bitmap, as an image of scale 1.
platform::ImagePtr skinSubImage(const platform::Image& image, const platform::Rect& pixelRect);
// The view hierarchy at the view's own size, opaque, at the screen's scale.
platform::ImagePtr skinSnapshot(const platform::View& view);
// The share sheet with the box text and the picture for WeChat chats and moments, QQ and
// Qzone, each titled "<account name>Kelmor-我的皮肤"; pictures go as image messages, Qzone
// keeps its default kind; no link.
std::shared_ptr<platform::ShareRequest> presentSkinShare(platform::ImagePtr picture,
                                                         platform::ShareRequest::Completion done);

}  // namespace varsk
