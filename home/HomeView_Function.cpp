/*
 * Builds a grid of six round image tiles, three per row, each with a caption, from a fixed table.
 * The skin chosen at build time picks between a coloured tile with a centred icon and a clear tile
 * with a stretched festival image. Each tile carries a tag; a tap turns that tag into a 1-based
 * number for the delegate.
 */
#include "home/HomeView_Function.h"

#include <array>

#include "app/kit/Skin.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace varsk {

namespace {

// `color` and `image` serve the normal skin. `festivalImage` serves the other skin, over a clear
// background.
struct Tile {
  const char* title;
  platform::Color color;
  const char* image;
  const char* festivalImage;
};

// A function-local static, built once on first use and shared by every grid.
const std::array<Tile, 6>& tiles() {
  static const std::array<Tile, 6> all = {{
      {"扫码登录", platform::Color::rgb(0, 157, 217), "fun_1.png", "fun_year1.png"},
      {"账号充值", platform::Color::rgb(255, 153, 0), "fun_2.png", "fun_year2.png"},
      {"战绩详情", platform::Color::rgb(0, 204, 0), "fun_7.png", "fun_year3.png"},
      {"线下活动", platform::Color::rgb(255, 204, 2), "fun_4.png", "fun_year4.png"},
      {"积分商城", platform::Color::rgb(27, 206, 141), "fun_3.png", "fun_year5.png"},
      {"福利领取", platform::Color::rgb(250, 97, 99), "fun_6.png", "fun_year6.png"},
  }};
  return all;
}

}  // namespace

HomeView_Function::HomeView_Function(const platform::Rect& frame, const std::string&)
    : View(frame) {
  setBackgroundColor(platform::Color::whiteColor());
  setClipsToBounds(true);
  addSubViews();
}

void HomeView_Function::addSubViews() {
  // The look is fixed when the grid is built.
  const bool normal = Skin::isNormal();
  for (int i = 0; i < static_cast<int>(tiles().size()); ++i) {
    const Tile& tile = tiles()[static_cast<std::size_t>(i)];
    // Three columns, 97 points apart. For i = 4: column 1 gives x = 126, row 1 gives y = 115, and
    // the caption sits at y = 215.
    double x = (i % 3) * 97 + 29;
    auto image = platform::make<platform::ImageView>(platform::Rect(x, (i / 3) * 100 + 15, 68, 68));
    // Half of the 68-point side, so the tile is a circle.
    image->layer().setCornerRadius(34);
    image->setClipsToBounds(true);
    image->setUserInteractionEnabled(true);
    image->setTag(kFirstTileTag + i);
    image->setBackgroundColor(normal ? tile.color : platform::Color::clear());
    image->setImage(platform::Image::named(normal ? tile.image : tile.festivalImage));
    image->setContentMode(normal ? platform::ContentMode::Center
                                 : platform::ContentMode::ScaleToFill);
    // The grid is the tile's superview for as long as the tile can be tapped.
    image->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
        [](platform::TapGestureRecognizer& recognizer) {
          // The handler captures nothing. It finds the grid through the tile's superview, so a
          // tile that no longer sits in a grid does nothing.
          auto* tileView = recognizer.view();
          if (auto* grid =
                  tileView ? dynamic_cast<HomeView_Function*>(tileView->superview()) : nullptr)
            grid->imgFuncClickTap(recognizer);
        }));
    addSubview(image);

    auto label = platform::make<platform::Label>(platform::Rect(x, (i / 3) * 100 + 88, 68, 20));
    ToolForCoding::initWihtLabel(*label, platform::Color::black(), 15, 1,
                                 platform::TextAlignment::Center);
    label->setText(tile.title);
    addSubview(label);
  }
}

void HomeView_Function::imgFuncClickTap(platform::TapGestureRecognizer& recognizer) {
  auto* tile = recognizer.view();
  if (!tile) return;
  // Subtracting 8599 gives 1-based numbers: tag 8600 gives 1 and tag 8605 gives 6. With no live
  // delegate, the tap is dropped.
  if (auto d = delegate_.lock()) d->optionActionWithNum(tile->tag() - (kFirstTileTag - 1));
}

}  // namespace varsk
