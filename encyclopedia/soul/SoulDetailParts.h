#pragma once

#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/JsonFwd.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace varsk {

// What the soul-item and material detail pages share: the header with the picture, the name
// band and the quality, and the grey caption bands over their blocks.

// Height of the header at the top of a detail page.
inline constexpr double kSoulHeaderHeight = 106;

// How both detail pages open: a white page titled with the record's `name`, the back and
// back-to-root buttons, and a vertical scroll view over the visible page, returned.
std::shared_ptr<platform::ScrollView> setUpSoulDetailPage(BaseNavigationViewController& page,
                                                          const platform::Json& record);

// The colour of a quality name: the first of "普通", "精良", "珍稀"/"优秀", "传世"/"传说" that
// it contains decides; white for none.
platform::Color qualityColor(const std::string& qualname);

// The header of `record` (`icon`, `name`, `typename`, `qualname`) at the top of `into`: the
// picture over the "hunqi.png" backdrop and the dark band with the name. With `withType` the
// type follows the name's line and the quality the type; without, the quality takes the
// type's place. No quality label for an empty quality name.
void addSoulHeader(platform::View& into, const platform::Json& record, bool withType);

// A caption band: the grey strip across `frame` with the red bar and the bold red title.
std::shared_ptr<platform::View> addCaptionBand(platform::View& into, const platform::Rect& frame,
                                               const platform::Rect& bar,
                                               const platform::Rect& title,
                                               const std::string& text);

// A label set up by the toolbox (clear, colour, system font of `fontSize`, lines, alignment).
std::shared_ptr<platform::Label> makeDetailLabel(const platform::Rect& frame,
                                                 const platform::Color& color, double fontSize,
                                                 int lines, platform::TextAlignment alignment,
                                                 const std::string& text);

}  // namespace varsk
