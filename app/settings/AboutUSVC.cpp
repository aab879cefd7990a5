/*
 * Builds the about page once its view loads, with a picture, a centred version label and a
 * left-aligned paragraph, laid out in a 320-point-wide frame.
 */
#include "app/settings/AboutUSVC.h"

#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace varsk {

void AboutUSVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle("关于我们");
  setLeftBtnWithImgName("back.png");

  // An x of 115 and a width of 90 centre the picture in 320 points, because 115 + 45 = 160.
  auto picture = platform::make<platform::ImageView>(platform::Rect(115, 30, 90, 90));
  picture->setImage(platform::Image::named("aboutUs.png"));
  view()->addSubview(picture);

  auto version = platform::make<platform::Label>(platform::Rect(0, 130, 320, 30));
  ToolForCoding::initWihtLabel(*version, platform::Color::darkGray(), 16, 1,
                               platform::TextAlignment::Center);
  // The short version string is passed to the format as a C string and fills its single %s.
  version->setText(
      platform::formatString(kVersionFormat, platform::Device::appShortVersion().c_str()));
  view()->addSubview(version);

  auto about = platform::make<platform::Label>(platform::Rect(15, 170, 290, 150));
  ToolForCoding::initWihtLabel(*about, platform::Color::darkGray(), 16, 8,
                               platform::TextAlignment::Left);
  about->setText(kAboutText);
  view()->addSubview(about);
}

}  // namespace varsk
