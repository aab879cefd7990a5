#include "activities/welfare/WelfarePictures.h"

#include "platform/foundation/Device.h"

namespace varsk {

namespace {
constexpr double kDropDuration = 1.0, kSettleDuration = 0.3;
}  // namespace

std::shared_ptr<platform::ImageView> WelfarePictures::droppingPicture(platform::View& page) {
  const double height = platform::Device::screenHeight();
  const float y = static_cast<float>(height - 64 - 200);
  auto picture = platform::make<platform::ImageView>(platform::Rect(60, y, 200, 178));
  picture->setImage(platform::Image::named("welfare_2.png"));
  picture->setBackgroundColor(platform::Color::clear());
  page.addSubview(picture);
  picture->setCenter({160, -178});
  platform::View::animate(
      kDropDuration,
      [picture, height] {
        picture->setCenter({160, height - 64 - 89});
      },
      [picture, y](bool) {
        platform::View::animate(kSettleDuration, [picture, y] {
          picture->setCenter({160, y + 89.0});
        });
      });
  return picture;
}

}  // namespace varsk
